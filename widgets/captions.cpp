/*
 * Draws and measures captions whose effect comes from painting the same text several times at
 * small offsets. TSkn3DCaption and TSknFxCaption hold the settings and notify through Change;
 * SknDraw3DText turns them into passes over the canvas, and SknMeasureCaption computes the room
 * those passes need. For rotated text the two are linked by PosX and PosY: measuring stores the
 * starting point in the caption and drawing reads it, so a rotated caption has to be measured
 * before it is drawn. The remaining functions are measuring helpers and the registration of the
 * stored properties.
 */
#include "widgets/captions.h"

#include <cmath>
#include <numbers>

#include "widgets/procs.h"
#include "widgets/stored_props.h"

namespace korvane::widgets {

using vcl::TPersistent;

namespace {

// Both tables are indexed by the numeric value of TSknThreeDStyle, so their order must follow the
// enum. These names are also registered as the values of the Style property, so renaming one
// changes the stored form, whereas kSummaryNames is display text.
const char* const kStyleNames[] = {"tdNone",         "tdSunken",       "tdRaised",
                                   "tdSunkenShadow", "tdRaisedShadow", "tdPColorSunken",
                                   "tdPColorRaised", "tdShadow",       "tdOutline",
                                   "tdExtrude",      "tdExtrudeEnh"};
const char* const kSummaryNames[] = {"Disabled",      "sunken",        "raised", "sunken shadow",
                                     "raised shadow", "PColor sunken", "PColor raised",
                                     "shadow",        "outline",       "extrude", "extrude enh"};

// The styles that use both the light and the shadow depth.
bool IsShadowStyle(TSknThreeDStyle Style) {
  return Style == tdSunkenShadow || Style == tdRaisedShadow || Style == tdPColorSunken ||
         Style == tdPColorRaised;
}

// Clipping and character extra set up for one drawing, undone on every way out.
class CaptionDrawState {
 public:
  // A null Clip means no clipping and a Tracing of 0 leaves the character extra alone; the
  // destructor undoes just what was set here.
  CaptionDrawState(TCanvas* Canvas, const TRect* Clip, int Tracing) : canvas_(Canvas) {
    if (Clip) {
      region_ = vcl::CreateRectRgn(Clip->Left, Clip->Top, Clip->Right, Clip->Bottom);
      vcl::SelectClipRgn(canvas_, region_);
    }
    if (Tracing != 0) {
      vcl::SetTextCharacterExtra(canvas_, Tracing);
      tracing_ = true;
    }
  }
  // The clip is deselected before the region is deleted. The canvas ends with no clip region and
  // an extra of 0, not with values it may have had before.
  ~CaptionDrawState() {
    if (region_) {
      vcl::SelectClipRgn(canvas_, nullptr);
      vcl::DeleteObject(region_);
    }
    if (tracing_) vcl::SetTextCharacterExtra(canvas_, 0);
  }
  // A copy would own the same region and delete it a second time.
  CaptionDrawState(const CaptionDrawState&) = delete;
  CaptionDrawState& operator=(const CaptionDrawState&) = delete;

 private:
  TCanvas* canvas_;
  vcl::HRGN region_ = nullptr;
  bool tracing_ = false;
};

// Nearest integer, halves to even.
int Nearest(double v) { return int(std::nearbyint(v)); }

}  // namespace

// ---- TSkn3DCaption

TSkn3DCaption::TSkn3DCaption() { SknRegisterCaptionClasses(); }

void TSkn3DCaption::SetDisabledStyle(TSknDisabledStyle Value) {
  if (Value == disabledStyle_) return;
  disabledStyle_ = Value;
  Change();
}

void TSkn3DCaption::SetDepth(int Index, vcl::Byte Value) {
  if (Index == 0 || Index == 1) {
    if (depth_[Index] == Value) return;
    depth_[Index] = Value;
  }
  Change();
}

void TSkn3DCaption::SetColor(int Index, TColor Value) {
  if (Index == 0 || Index == 1) {
    if (color_[Index] == Value) return;
    color_[Index] = Value;
  }
  Change();
}

void TSkn3DCaption::SetStyle(TSknThreeDStyle Value) {
  if (Value == style_) return;
  style_ = Value;
  Change();
}

void TSkn3DCaption::SetOrientation(TSknThreeDOrientation Value) {
  if (Value == orientation_) return;
  orientation_ = Value;
  Change();
}

void TSkn3DCaption::SetTracing(int Value) {
  if (Value == tracing_) return;
  tracing_ = Value;
  Change();
}

// This mirrors the largest offset SknDraw3DText uses for the light and shadow styles. With light
// depth 1 and shadow depth 2, tdRaised needs 1, tdRaisedShadow 3 and tdShadow 2.
int TSkn3DCaption::EffectExtra() const {
  switch (style_) {
    case tdSunken: case tdRaised: return depth_[0];
    case tdSunkenShadow: case tdRaisedShadow: case tdPColorSunken: case tdPColorRaised:
      return depth_[0] + depth_[1];
    case tdShadow: case tdOutline: case tdExtrude: case tdExtrudeEnh: return depth_[1];
    default: return 0;
  }
}

void TSkn3DCaption::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSkn3DCaption*>(Source);
  if (!other) {
    TSknObject::Assign(Source);
    return;
  }
  // The fields are written directly because each setter would notify on its own. A field added to
  // the class has to be added here as well.
  disabledStyle_ = other->disabledStyle_;
  depth_[0] = other->depth_[0];
  depth_[1] = other->depth_[1];
  color_[0] = other->color_[0];
  color_[1] = other->color_[1];
  style_ = other->style_;
  tracing_ = other->tracing_;
  Change();
}

std::string TSkn3DCaption::GetDisplayText() {
  const int s = int(style_);
  return std::string("{") + (s >= 0 && s <= tdExtrudeEnh ? kSummaryNames[s] : "") + "}";
}

// ---- TSknFxCaption

void TSknFxCaption::SetAngle(int Value) {
  // Out-of-range values, negative ones included, leave the angle as it was. 360 is folded to 0
  // before the comparison, so setting it on an unrotated caption changes nothing and does not
  // notify.
  if (Value < 0 || Value > 360) return;
  if (Value == 360) Value = 0;
  if (Value == angle_) return;
  angle_ = TSknAngle(Value);
  Change();
}

void TSknFxCaption::SetPos(int Index, Word Value) {
  if (Index == 0 || Index == 1) {
    if (pos_[Index] == Value) return;
    pos_[Index] = Value;
  }
  Change();
}

void TSknFxCaption::SetPosition(Word X, Word Y) {
  BeginUpdate();
  SetPosX(X);
  SetPosY(Y);
  EndUpdate(false);
}

void TSknFxCaption::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknFxCaption*>(Source);
  if (!other) {
    // A source without a rotation, such as a plain TSkn3DCaption, leaves angle and position
    // untouched.
    TSkn3DCaption::Assign(Source);
    return;
  }
  // The inherited copy stays silent under the lock (a caller's own lock is left in place).
  const bool locked = Updating();
  if (!locked) BeginUpdate();
  TSkn3DCaption::Assign(Source);
  pos_[0] = other->pos_[0];
  pos_[1] = other->pos_[1];
  angle_ = other->angle_;
  if (!locked) EndUpdate(false);
  // Comes after the local lock is released, so one notification covers the inherited fields and
  // the ones copied here.
  Change();
}

std::string TSknFxCaption::GetDisplayText() {
  std::string text = TSkn3DCaption::GetDisplayText();
  if (angle_ == 0) return text;
  // The closing brace is overwritten with a comma, so "{raised}" at 90 degrees becomes "{raised,
  // rot: 90°}". Without an effect the word is dropped, giving "{ rot: 90°}".
  if (text != "{Disabled}") text.back() = ',';
  else text = "{";
  return text + " rot: " + std::to_string(angle_) + "\u00B0}";
}

// ---- Drawing

void SknDraw3DText(TCanvas* Canvas, const std::string& Text, TSkn3DCaption* Caption,
                   const TRect* ClipRect, Word Flags, UINT DrawTextFlags, const TRect& TextRect) {
  if (!Canvas || Text.empty() || TextRect.IsEmpty()) return;
  if (!Caption) {
    TRect r = TextRect;
    vcl::DrawTextEx(Canvas, Text, r, DrawTextFlags);
    return;
  }
  auto* fx = dynamic_cast<TSknFxCaption*>(Caption);
  const bool rotated = fx && fx->Angle() != 0;
  CaptionDrawState state(Canvas, (Flags & sctClip) ? (ClipRect ? ClipRect : &TextRect) : nullptr,
                         Caption->Tracing());

  TSknThreeDStyle style = Caption->Style();
  TColor textColor;
  // The colour is fetched now because every pass overwrites the font's colour. The two PColor
  // styles paint the text itself in the brush colour, leaving its light and shadow edges to show
  // the shape.
  if ((Flags & sctEnabled) || Caption->DisabledStyle() == dsNone) {
    textColor = (style == tdPColorSunken || style == tdPColorRaised) ? Canvas->Brush()->Color()
                                                                      : Canvas->Font()->Color();
  } else {
    textColor = vcl::clGrayText;
    // A disabled caption always turns grey, but its style gives way to tdSunken just in these
    // cases; dsStandard keeps the caption's own style.
    if (Caption->DisabledStyle() == ds3d ||
        (Caption->DisabledStyle() == dsAuto && (Flags & sctSunkenDisabled)))
      style = tdSunken;
  }
  // Font orientation is given in tenths of a degree, so 45 degrees becomes 450.
  if (rotated) Canvas->Font()->SetOrientation(fx->Angle() * 10);

  TRect r = TextRect;
  // The offset applies to unrotated text too, which is why SknMeasureCaption resets it to zero for
  // that case.
  if (fx) vcl::OffsetRect(r, fx->PosX(), fx->PosY());
  const int l = Caption->LightDepth(), s = Caption->ShadowDepth();
  // With a clear brush a later pass does not fill its background over the earlier ones.
  Canvas->Brush()->SetStyle(vcl::bsClear);
  // Paints one copy of the text, shifted from r. It captures r by reference, so the changes each
  // style makes to r before its first pass count. Rotated text is placed by its starting point
  // alone, so DrawTextFlags such as alignment or word wrap do not affect it.
  auto pass = [&](int dx, int dy, TColor color) {
    TRect at = r;
    vcl::OffsetRect(at, dx, dy);
    Canvas->Font()->SetColor(color);
    if (rotated) vcl::ExtTextOut(Canvas, at.Left, at.Top, Text);
    else vcl::DrawTextEx(Canvas, Text, at, DrawTextFlags);
  };
  switch (style) {
    case tdSunken:
      // Narrowing the layout by the largest offset keeps the shifted copy of right-aligned text
      // within TextRect. The other light and shadow styles do the same with their own offsets.
      r.Right -= l;
      pass(l, l, Caption->LightColor());
      pass(0, 0, textColor);
      break;
    case tdRaised:
      r.Right -= l;
      pass(0, 0, Caption->LightColor());
      pass(l, l, textColor);
      break;
    case tdSunkenShadow: case tdPColorSunken:
      // With light depth 1 and shadow depth 2, the shadow lands at 0, the light at 3 and the text
      // at 2, so two pixels of shadow show at the top left and one of light at the bottom right.
      // The order matters, as the text has to cover both.
      r.Right -= l + s;
      pass(0, 0, Caption->ShadowColor());
      pass(l + s, l + s, Caption->LightColor());
      pass(s, s, textColor);
      break;
    case tdRaisedShadow: case tdPColorRaised:
      r.Right -= l + s;
      pass(l + s, l + s, Caption->ShadowColor());
      pass(0, 0, Caption->LightColor());
      pass(l, l, textColor);
      break;
    case tdShadow:
      r.Right -= s;
      pass(s, s, Caption->ShadowColor());
      pass(0, 0, textColor);
      break;
    case tdOutline:
      Canvas->Pen()->SetStyle(vcl::psSolid);
      vcl::BeginPath(Canvas);
      // Inside the path this pass records the letter shapes instead of painting them; StrokePath
      // then draws them with a pen s wide. Half the pen falls outside the shape, hence the shift
      // by s / 2.
      pass(s >> 1, s >> 1, textColor);
      vcl::EndPath(Canvas);
      Canvas->Pen()->SetColor(textColor);
      Canvas->Pen()->SetWidth(s);
      vcl::StrokePath(Canvas);
      break;
    case tdExtrude: case tdExtrudeEnh: {
      // The start moves to the named corner and the steps lead back from it. For toBottomLeft with
      // s = 3 the copies fall at (0,4), (1,3) and (2,2), and the text at (2,2).
      int stepX = 1, stepY = 1;
      switch (Caption->Orientation()) {
        case toBottomLeft: vcl::OffsetRect(r, 0, s + 1); stepX = 1; stepY = -1; break;
        case toBottomRight: vcl::OffsetRect(r, s + 1, s + 1); stepX = -1; stepY = -1; break;
        case toTopRight: vcl::OffsetRect(r, s + 1, 0); stepX = -1; stepY = 1; break;
        default: break;  // toTopLeft: from the start, down and right
      }
      // Copy k at k steps from the start; the text covers the last copy.
      for (int k = 0; k < s; ++k) {
        // For tdExtrudeEnh the blend weight falls with each copy: with s = 3 it is 2, 1 and then 0
        // out of 3.
        const TColor c = style == tdExtrude
                             ? Caption->ShadowColor()
                             : SknBlendColor(Caption->ShadowColor(), Caption->LightColor(),
                                             s - k - 1, s);
        pass(k * stepX, k * stepY, c);
      }
      // At depth 0 no copy is drawn, and the text stays at the start instead of going one step
      // back.
      const int last = s > 0 ? s - 1 : 0;
      pass(last * stepX, last * stepY, textColor);
      break;
    }
    default: pass(0, 0, textColor); break;
  }
}

void SknMeasureCaption(TCanvas* Canvas, const std::string& Text, TSkn3DCaption* Caption,
                       UINT DrawTextFlags, int Margin, bool ShowAccelChar, bool WordWrap,
                       TFont* Font, TRect& Rect) {
  if (!Canvas) return;
  if (Font) Canvas->Font()->Assign(*Font);
  const int savedExtra = vcl::GetTextCharacterExtra(Canvas);
  // Puts back the character extra on return, since both branches below may replace it with the
  // caption's tracing. The font assigned above stays on the canvas.
  struct RestoreExtra {
    TCanvas* c;
    int v;
    ~RestoreExtra() { vcl::SetTextCharacterExtra(c, v); }
  } restore{Canvas, savedExtra};
  auto* fx = dynamic_cast<TSknFxCaption*>(Caption);
  const int extra = Caption ? Caption->EffectExtra() : 0;
  if (!fx || fx->Angle() == 0) {
    // Clears any position left from an earlier rotation, because drawing would shift the text by
    // it. SetPosition does so without notifying.
    if (fx) fx->SetPosition(0, 0);
    UINT flags = DrawTextFlags | vcl::DT_CALCRECT | vcl::DT_EXPANDTABS;
    if (WordWrap) flags |= vcl::DT_WORDBREAK;
    if (!ShowAccelChar) flags |= vcl::DT_NOPREFIX;
    // Empty text, or a lone "&" that is just an accelerator prefix, is measured as a space so the
    // result still has the height of a line.
    const std::string text = Text.empty() || (Text == "&" && ShowAccelChar) ? " " : Text;
    if (Caption) vcl::SetTextCharacterExtra(Canvas, Caption->Tracing());
    vcl::DrawTextEx(Canvas, text, Rect, flags);
    Rect.Right += extra;
    Rect.Bottom += extra;
  } else {
    vcl::SetTextCharacterExtra(Canvas, fx->Tracing());
    const int w = Canvas->TextWidth(Text), h = Canvas->TextHeight(Text);
    // The incoming rectangle is not used for rotated text: no wrapping limit applies and the
    // measurement starts at 0, 0.
    Rect = TRect(0, 0, w + extra, h + extra);
    SknRotatedBounds(Rect, fx->Angle());
    int q = 0;
    const int l = fx->LightDepth(), s = fx->ShadowDepth();
    // q is about half the effect's offset, so that the group of copies, rather than the first one,
    // sits in the middle. A raised caption with light depth 4 gives 1; the default depth of 1
    // gives -1, which is raised to 0 below.
    switch (fx->Style()) {
      case tdSunken: case tdRaised: q = (l >> 1) - 1; break;
      case tdSunkenShadow: case tdRaisedShadow: case tdPColorSunken: case tdPColorRaised:
        q = ((l + s) >> 1) - 1;
        break;
      case tdShadow: case tdExtrude: case tdExtrudeEnh: q = (s >> 1) - 1; break;
      default: break;
    }
    if (q < 0) q = 0;
    const int cx = Rect.Left + (Rect.Right - Rect.Left) / 2;
    const int cy = Rect.Top + (Rect.Bottom - Rect.Top) / 2;
    const int hw = w / 2, hh = h / 2;
    const double a = fx->Angle() * std::numbers::pi / 180;
    // Turns the corner of the text box about the centre of the bounds to find where the text
    // starts. The y axis points down, so at 90 degrees with w = 40 and h = 10 the start is 5 left
    // of the centre and 20 below it, and the text reads upwards.
    const int px = Nearest(cx - hw * std::cos(a) - hh * std::sin(a)) - q;
    const int py = Nearest(hw * std::sin(a) + cy - hh * std::cos(a)) - q;
    fx->SetPosX(Word(px & 0xFFFF));
    fx->SetPosY(Word(py & 0xFFFF));
  }
  // Both sides' margins are added at the right and bottom, so the top left stays put: Margin 2
  // widens the rectangle by 6.
  Rect.Right += 2 * (Margin + 1);
  Rect.Bottom += 2 * (Margin + 1);
}

void SknGetCaptionRect(const std::string& Text, TSkn3DCaption* Caption, UINT DrawTextFlags,
                       int Margin, bool ShowAccelChar, bool WordWrap, TFont* Font, TRect& Rect) {
  // The canvas is temporary, but a TSknFxCaption still has its PosX and PosY updated by the call.
  TCanvas canvas;
  SknMeasureCaption(&canvas, Text, Caption, DrawTextFlags, Margin, ShowAccelChar, WordWrap, Font,
                    Rect);
}

void SknGetAlignedCaptionRect(TSknAlignment Alignment, const std::string& Text,
                              TSkn3DCaption* Caption, TRect& Result, UINT DrawTextFlags,
                              bool ShowAccelChar, bool WordWrap, TFont* Font, const TRect& Rect) {
  // Measuring works on a copy, as it overwrites its rectangle while Rect is still needed for the
  // alignment.
  TRect measured = Rect;
  measured.Right -= 1;
  SknGetCaptionRect(Text, Caption, DrawTextFlags, 0, ShowAccelChar, WordWrap, Font, measured);
  Result = SknAlignRect(Alignment, measured, Rect);
}

int SknCaptionLineHeight(TSkn3DCaption* Caption, TFont* Font) {
  TCanvas canvas;
  if (Font) canvas.Font()->Assign(*Font);
  int h = canvas.TextHeight("W");
  if (!Caption) return h;
  const TSknThreeDStyle style = Caption->Style();
  // Unlike EffectExtra, the outline and extrusion styles add nothing to the line height.
  if (style == tdSunken || style == tdRaised) h += Caption->LightDepth();
  else if (IsShadowStyle(style)) h += Caption->LightDepth() + Caption->ShadowDepth();
  else if (style == tdShadow) h += Caption->ShadowDepth();
  return h;
}

int SknFontLineHeight(TFont* Font) {
  if (!Font) return 0;
  TCanvas canvas;
  canvas.Font()->Assign(*Font);
  return canvas.TextHeight("Wq");
}

bool SknCanvasIsTrueType(TCanvas* Canvas) {
  vcl::TTextMetric tm;
  // A null canvas or a failed metrics query counts as not TrueType.
  return Canvas && vcl::GetTextMetrics(Canvas, tm) && (tm.tmPitchAndFamily & vcl::TMPF_TRUETYPE);
}

bool SknIsTrueTypeFont(TFont* Font) {
  if (!Font) return false;
  TCanvas canvas;
  canvas.Font()->Assign(*Font);
  return SknCanvasIsTrueType(&canvas);
}

// ---- Stored properties

void SknRegisterCaptionClasses() {
  // A function-local static runs the registration once, even with several threads, so each
  // constructor can call this cheaply.
  static const bool done = [] {
    using stored::Color;
    using stored::Enum;
    using stored::Ordinal;
    using C = TSkn3DCaption;
    using F = TSknFxCaption;
    std::vector<std::string> styles(std::begin(kStyleNames), std::end(kStyleNames));
    // The defaults given here repeat the member initialisers in the class. VCL streaming leaves
    // out values equal to their default, so the two must be changed together. Values are applied
    // through the setters, which keeps their checks and notifications in play.
    vcl::RegisterClass(
        "TSkn3DCaption", "", nullptr,
        {Enum<C>("DisabledStyle", dsAuto, {"dsAuto", "dsStandard", "ds3d", "dsNone"},
                 [](C* c) -> long long { return c->DisabledStyle(); },
                 [](C* c, long long v) { c->SetDisabledStyle(TSknDisabledStyle(v)); }),
         Ordinal<C>("LightDepth", vcl::pkInteger, 1, 0, 255,
                    [](C* c) -> long long { return c->LightDepth(); },
                    [](C* c, long long v) { c->SetLightDepth(vcl::Byte(v)); }),
         Ordinal<C>("ShadowDepth", vcl::pkInteger, 1, 0, 255,
                    [](C* c) -> long long { return c->ShadowDepth(); },
                    [](C* c, long long v) { c->SetShadowDepth(vcl::Byte(v)); }),
         Color<C>("LightColor", vcl::clBtnHighlight, [](C* c) -> long long { return c->LightColor(); },
                  [](C* c, long long v) { c->SetLightColor(TColor(v)); }),
         Color<C>("ShadowColor", vcl::clBtnShadow, [](C* c) -> long long { return c->ShadowColor(); },
                  [](C* c, long long v) { c->SetShadowColor(TColor(v)); }),
         Enum<C>("Style", tdNone, styles, [](C* c) -> long long { return c->Style(); },
                 [](C* c, long long v) { c->SetStyle(TSknThreeDStyle(v)); }),
         Enum<C>("Orientation", toTopLeft,
                 {"toBottomLeft", "toBottomRight", "toTopLeft", "toTopRight"},
                 [](C* c) -> long long { return c->Orientation(); },
                 [](C* c, long long v) { c->SetOrientation(TSknThreeDOrientation(v)); }),
         Ordinal<C>("Tracing", vcl::pkInteger, 0, -2147483648LL, 2147483647LL,
                    [](C* c) -> long long { return c->Tracing(); },
                    [](C* c, long long v) { c->SetTracing(int(v)); })});
    // Names TSkn3DCaption as its parent, so it is registered second and lists just its own
    // properties. An angle of 360 passes the range and is stored as 0 by SetAngle.
    vcl::RegisterClass(
        "TSknFxCaption", "TSkn3DCaption", nullptr,
        {Ordinal<F>("Angle", vcl::pkInteger, 0, 0, 360, [](F* c) -> long long { return c->Angle(); },
                    [](F* c, long long v) { c->SetAngle(int(v)); }),
         Ordinal<F>("PosX", vcl::pkInteger, 0, 0, 65535, [](F* c) -> long long { return c->PosX(); },
                    [](F* c, long long v) { c->SetPosX(Word(v)); }),
         Ordinal<F>("PosY", vcl::pkInteger, 0, 0, 65535, [](F* c) -> long long { return c->PosY(); },
                    [](F* c, long long v) { c->SetPosY(Word(v)); })});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
