/*
 * Keeps the settings for a button's caption, glyph and drop-down arrow, and turns them into
 * positions and drawing. The layout routine measures the text, joins text, glyph and arrow room
 * into one block, aligns that block in the given rectangle, adds the offsets and then draws, so a
 * measuring call follows the same path as a drawing one. The bitmap variant only prepares canvases
 * and a colour key for it. The registration describes the same settings as stored properties, and
 * the button layout's constructor triggers it.
 */
#include "widgets/text_glyph.h"

#include <algorithm>
#include <cstdlib>

#include "widgets/bitmap_draw.h"
#include "widgets/stored_props.h"

namespace korvane::widgets {

using vcl::TPersistent;

// ---- TSknButtonLayout

TSknButtonLayout::TSknButtonLayout() {
  // Called for each new layout but does its work once. The registration must not construct a
  // button layout itself, as that would re-enter the static initialiser while it is still running.
  SknRegisterButtonLayoutClasses();
  // Must agree with the Stored test of Alignment, which compares a button layout with agCenter.
  SetAlignment(agCenter);
}

void TSknButtonLayout::SetArrow(bool Value) {
  if (Value == arrow_) return;
  arrow_ = Value;
  Change();
}

void TSknButtonLayout::SetArrowColor(TColor Value) {
  if (Value == arrowColor_) return;
  arrowColor_ = Value;
  Change();
}

void TSknButtonLayout::SetArrowValue(int Index, int Value) {
  if (Index == 0) {
    if (Value == arrowIndent_) return;
    arrowIndent_ = Value;
  }
  Change();
}

void TSknButtonLayout::SetArrowPosition(TSknArrowPosition Value) {
  if (Value == arrowPosition_) return;
  arrowPosition_ = Value;
  Change();
}

void TSknButtonLayout::SetArrowSize(TSknDDArrowSize Value) {
  // A size outside 2..10 is ignored without an error and the old one stays. The registered range
  // of ArrowSize uses the same bounds.
  if (Value < 2 || Value > 10 || Value == arrowSize_) return;
  arrowSize_ = Value;
  Change();
}

void TSknButtonLayout::Assign(TPersistent* Source) {
  // A null Source fails the cast as well, so it also goes to the base class.
  auto* other = dynamic_cast<TSknButtonLayout*>(Source);
  if (!other) {
    TSknGlyphTextLayout::Assign(Source);
    return;
  }
  BeginUpdate();
  SetAlignment(other->Alignment());
  SetAlignText2Glyph(other->AlignText2Glyph());
  SetOffsetX(other->OffsetX());
  SetOffsetY(other->OffsetY());
  SetSpacing(other->Spacing());
  // The arrow fields are copied past their setters, so none of them calls Change; the closing
  // EndUpdate has to report them.
  arrow_ = other->arrow_;
  arrowColor_ = other->arrowColor_;
  arrowIndent_ = other->arrowIndent_;
  arrowPosition_ = other->arrowPosition_;
  arrowSize_ = other->arrowSize_;
  EndUpdate(true);
}

// ---- Layout

TSknGlyphTextRects SknDrawTextAndGlyph(TCanvas* Canvas, const std::string& Text,
                                       TSkn3DCaption* Caption, const TRect& Rect,
                                       TCanvas* GlyphCanvas, TRect& GlyphRect,
                                       TCanvas* MaskCanvas, TColor TranspColor,
                                       TSknGlyphTextLayout* Layout, bool WordWrap,
                                       bool ShowAccelChar, bool TransparentGlyph, Word Flags,
                                       UINT DrawTextFlags) {
  TSknGlyphTextRects result;
  // Without a canvas GlyphRect keeps its old value, unlike on the normal path, where it is
  // overwritten at the end.
  if (!Canvas) return result;
  TSknGlyphTextLayout defaultLayout;
  if (!Layout) Layout = &defaultLayout;
  if (Flags & sglMeasureOnly) Flags |= sglFocusBoth;
  TRect T, G, F = Rect;

  const bool hasGlyph = !GlyphRect.IsEmpty() && (GlyphCanvas || (Flags & sglCountGlyph));
  const bool hasText = !Text.empty();
  // A lone text or a lone glyph has nothing to be kept apart from, so its spacing is 0.
  const int S = hasText == hasGlyph ? Layout->Spacing() : 0;
  if (hasGlyph) G = TRect(0, 0, GlyphRect.Width(), GlyphRect.Height());
  if (hasText) {
    // A glyph wider than the area leaves the absolute value of the remainder for the text.
    T.Right = std::abs(std::abs(Rect.Width()) - S - G.Right);
    // T goes in with the width left for the text and comes out as its measured size. In a Rect 100
    // wide with a 16 wide glyph and spacing 4, the text starts with 80.
    SknGetCaptionRect(Text, Caption, DrawTextFlags, 0, ShowAccelChar, WordWrap, Canvas->Font(), T);
  }

  // A plain glyph-text layout is allowed here too; it fails the cast and gets no arrow.
  auto* buttonLayout = dynamic_cast<TSknButtonLayout*>(Layout);
  const bool arrow = buttonLayout && buttonLayout->Arrow();
  int A = 0, indent = 0, arrowSize = 0;
  TSknArrowPosition arrowPos = apRightText;
  if (arrow) {
    arrowSize = buttonLayout->ArrowSize();
    // Width of the arrow in pixels: size 3 gives 5.
    A = 2 * arrowSize - 1;
    indent = buttonLayout->ArrowIndent();
    arrowPos = buttonLayout->ArrowPosition();
    // The part that carries the arrow is widened before the block is formed, so alignment counts
    // the arrow as well. With the defaults, size 3 and indent 3, that adds 5 + 3 = 8 pixels.
    if (arrowPos == apRightText || arrowPos == apLeftText) T.Right += A + indent;
    else G.Right += A + indent;
  }

  // The block of text and glyph, and where each stands in it.
  const int TW = T.Right, TH = T.Bottom, GW = G.Right, GH = G.Bottom;
  const TSknTextArrange arrange = Layout->AlignText2Glyph();
  const bool sideBySide = arrange == taLeft || arrange == taLeftTop || arrange == taRight ||
                          arrange == taRightTop;
  // t and g centre the smaller part across the direction of the arrangement, and at most one of
  // them is not 0. Side by side, a text 13 high and a glyph 16 high give m = 16, t = 1 and g = 0.
  int t = 0, g = 0;
  TRect block;
  if (sideBySide) {
    const int m = std::max(TH, GH);
    if (m > TH) t = (m - TH) / 2;
    else g = (m - GH) / 2;
    block = TRect(0, 0, TW + S + GW, m);
  } else {
    const int m = std::max(TW, GW);
    if (m > TW) t = (m - TW) / 2;
    else g = (m - GW) / 2;
    block = TRect(0, 0, m, TH + S + GH);
  }
  // The arrangement names the side on which the text stands. The variants with a second word pin
  // the glyph to the block's top or left edge, while the text keeps its centring offset.
  switch (arrange) {
    case taLeft: vcl::OffsetRect(T, 0, t); vcl::OffsetRect(G, TW + S, g); break;
    case taLeftTop: vcl::OffsetRect(T, 0, t); vcl::OffsetRect(G, TW + S, 0); break;
    case taRight: vcl::OffsetRect(T, GW + S, t); vcl::OffsetRect(G, 0, g); break;
    case taRightTop: vcl::OffsetRect(T, GW + S, t); vcl::OffsetRect(G, 0, 1); break;
    case taTop: vcl::OffsetRect(T, t, 0); vcl::OffsetRect(G, g, TH + S); break;
    case taTopLeft: vcl::OffsetRect(T, t, 0); vcl::OffsetRect(G, 0, TH + S); break;
    case taBottom: vcl::OffsetRect(T, t, GH + S); vcl::OffsetRect(G, g, 0); break;
    // The glyph already lies at the block's origin, so only the text moves.
    case taBottomLeft: vcl::OffsetRect(T, t, GH + S); break;
  }

  if (!(Flags & sglAtOrigin)) {
    // Up to here T and G are relative to the block. Both move by the same placement, except that
    // the text stands one pixel further right and down.
    const TRect placed = SknAlignRect(Layout->Alignment(), block, Rect);
    vcl::OffsetRect(T, placed.Left + 1, placed.Top + 1);
    vcl::OffsetRect(G, placed.Left, placed.Top);
  }
  // Frees the strip at the text's left for the arrow, which is later drawn at T.Left - indent - A,
  // where the text began before this shift.
  if (arrow && arrowPos == apLeftText) vcl::OffsetRect(T, indent + A, 0);

  // A clear brush keeps the text output from filling its background. The style is not put back
  // here, so the caller's canvas changes, even on a measuring call.
  Canvas->Brush()->SetStyle(vcl::bsClear);
  DrawTextFlags |= vcl::DT_EXPANDTABS;
  if (WordWrap) {
    static const UINT kRows[] = {vcl::DT_TOP, vcl::DT_VCENTER, vcl::DT_BOTTOM};
    static const UINT kCols[] = {vcl::DT_LEFT, vcl::DT_CENTER, vcl::DT_RIGHT};
    // The alignments count row by row, three to a row: agCenterRight is 5, so 5 / 3 = 1 picks
    // DT_VCENTER and 5 % 3 = 2 picks DT_RIGHT. The cap at agBottomRight keeps both indexes within
    // their tables.
    const int a = std::min(int(Layout->Alignment()), int(agBottomRight));
    DrawTextFlags |= vcl::DT_WORDBREAK | kRows[a / 3] | kCols[a % 3];
  }
  vcl::OffsetRect(T, Layout->OffsetX(), Layout->OffsetY());
  vcl::OffsetRect(G, Layout->OffsetX(), Layout->OffsetY());
  // Comes after the offsets so that it limits the final position. The returned text rectangle and
  // an arrow at the text's right follow the limited edge.
  if (Flags & sglKeepInside) {
    T.Right = std::min(T.Right, Rect.Right);
    T.Bottom = std::min(T.Bottom, Rect.Bottom);
  }

  const bool draw = !(Flags & sglMeasureOnly);
  if (draw) SknDraw3DText(Canvas, Text, Caption, nullptr, Flags, DrawTextFlags, T);
  result.Text = T;
  if (Flags & sglFocusText) {
    F = T;
    vcl::InflateRect(F, 1, 1);
  }

  if (arrow && (arrowPos == apRightText || arrowPos == apLeftText) && draw) {
    // Centres the arrow on the text's height: top 10, bottom 23 and size 3 give 10 + 6 - 1 = 15.
    const int y = T.Top + (T.Bottom - T.Top) / 2 - (arrowSize >> 1);
    const int x = arrowPos == apLeftText ? T.Left - indent - A
                  : WordWrap             ? T.Right - arrowSize - 1
                                         : T.Right - A - 1;
    SknDrawArrow(Canvas, x, y, Flags & sglEnabled, true, buttonLayout->ArrowColor(), arrowSize);
  }
  if (arrow && arrowPos == apLeftGlyph) vcl::OffsetRect(G, indent + A, 0);

  if (hasGlyph) {
    if (draw && GlyphCanvas) {
      Word glyphFlags = 0;
      vcl::TObject* extra = nullptr;
      // A mask matters only for a transparent glyph; otherwise it is ignored and the flags stay 0.
      if (TransparentGlyph && !MaskCanvas) {
        glyphFlags = sdfTransparent;
      } else if (TransparentGlyph) {
        glyphFlags = sdfMasked;
        extra = MaskCanvas;
      }
      TRect drawn;
      // GlyphRect still holds the source area in GlyphCanvas here, which is why the focus
      // rectangle is collected in F and stored only at the end.
      SknDrawGlyph(Canvas, G, GlyphCanvas, drawn, extra, nullptr, TranspColor, glyphFlags,
                   GlyphRect);
    }
    if (Flags & sglFocusGlyph) F = G;
  }
  result.Glyph = G;
  vcl::UnionRect(result.Bounds, G, T);
  // The focus flags are tested in the order text, glyph, both, and a later one overwrites F, so
  // the last one that applies wins.
  if (Flags & sglFocusBoth) {
    F = result.Bounds;
    vcl::InflateRect(F, 1, 1);
  }

  if (arrow && (arrowPos == apRightGlyph || arrowPos == apLeftGlyph) && draw) {
    const int y = G.Top + (G.Bottom - G.Top) / 2 - (arrowSize >> 1);
    const int x = arrowPos == apRightGlyph ? G.Right - A : G.Left - indent - A;
    SknDrawArrow(Canvas, x, y, Flags & sglEnabled, true, buttonLayout->ArrowColor(), arrowSize);
  }

  // With no focus flag F is still Rect, and the focus rectangle lies one pixel inside it: 0, 0,
  // 100, 30 becomes 1, 1, 99, 29.
  if (!(Flags & (sglFocusText | sglFocusGlyph | sglFocusBoth))) vcl::InflateRect(F, -1, -1);
  // Measuring has already grown the union by 1 through sglFocusBoth, so its result is 2 larger on
  // each side.
  if (Flags & sglMeasureOnly) vcl::InflateRect(F, 1, 1);
  GlyphRect = F;
  return result;
}

void SknDrawTextAndGlyphBitmap(TCanvas* Canvas, const std::string& Text, TSkn3DCaption* Caption,
                               const TRect& Rect, TBitmap* Glyph, TBitmap* Mask,
                               TSknGlyphTextLayout* Layout, bool WordWrap, bool ShowAccelChar,
                               bool TransparentGlyph, Word Flags, UINT DrawTextFlags) {
  TCanvas* glyphCanvas = nullptr;
  TRect glyphRect;
  TColor key = vcl::clNone;
  // A missing or empty bitmap leaves glyphRect empty, so no glyph is counted even with
  // sglCountGlyph set.
  if (Glyph && !Glyph->Empty()) {
    glyphCanvas = Glyph->Canvas();
    glyphRect = TRect(0, 0, Glyph->Width(), Glyph->Height());
    key = Glyph->TransparentColor();
  }
  TCanvas* maskCanvas = Mask && !Mask->Empty() ? Mask->Canvas() : nullptr;
  // The focus rectangle lands in the local glyphRect and the returned rectangles are dropped; a
  // caller who needs them has to use SknDrawTextAndGlyph.
  SknDrawTextAndGlyph(Canvas, Text, Caption, Rect, glyphCanvas, glyphRect, maskCanvas, key,
                      Layout, WordWrap, ShowAccelChar, TransparentGlyph, Flags, DrawTextFlags);
}

// ---- Stored properties

void SknRegisterButtonLayoutClasses() {
  static const bool done = [] {
    using L = TSknGlyphTextLayout;
    using B = TSknButtonLayout;
    using stored::Color;
    using stored::Enum;
    using stored::Ordinal;
    // A button layout's Alignment starts at agCenter, a plain layout's at agTopLeft: each is
    // written when it differs from its own class's default.
    vcl::TPropInfo alignment = Enum<L>(
        "Alignment", agTopLeft,
        {"agTopLeft", "agTopCenter", "agTopRight", "agCenterLeft", "agCenter", "agCenterRight",
         "agBottomLeft", "agBottomCenter", "agBottomRight"},
        [](L* l) -> long long { return l->Alignment(); },
        [](L* l, long long v) { l->SetAlignment(TSknAlignment(v)); });
    // One default cannot serve both classes, so it is switched off and the Stored test below
    // decides alone.
    alignment.HasDefault = false;
    alignment.Stored = [](vcl::TObject* o) {
      auto* l = static_cast<L*>(o);
      return l->Alignment() != (dynamic_cast<B*>(l) ? agCenter : agTopLeft);
    };
    const long long intMin = -2147483648LL, intMax = 2147483647LL;
    vcl::RegisterClass(
        "TSknGlyphTextLayout", "", nullptr,
        {alignment,
         Enum<L>("AlignText2Glyph", taRight,
                 {"taLeft", "taLeftTop", "taRight", "taRightTop", "taTop", "taTopLeft", "taBottom",
                  "taBottomLeft"},
                 [](L* l) -> long long { return l->AlignText2Glyph(); },
                 [](L* l, long long v) { l->SetAlignText2Glyph(TSknTextArrange(v)); }),
         Ordinal<L>("OffsetX", vcl::pkInteger, 0, intMin, intMax,
                    [](L* l) -> long long { return l->OffsetX(); },
                    [](L* l, long long v) { l->SetOffsetX(int(v)); }),
         Ordinal<L>("OffsetY", vcl::pkInteger, 0, intMin, intMax,
                    [](L* l) -> long long { return l->OffsetY(); },
                    [](L* l, long long v) { l->SetOffsetY(int(v)); }),
         Ordinal<L>("Spacing", vcl::pkInteger, 2, intMin, intMax,
                    [](L* l) -> long long { return l->Spacing(); },
                    [](L* l, long long v) { l->SetSpacing(int(v)); })});
    // Names TSknGlyphTextLayout as its parent, which is registered just before. The defaults here
    // repeat the initial values of the fields; change them together, or an untouched value no
    // longer matches its stored-form default.
    vcl::RegisterClass(
        "TSknButtonLayout", "TSknGlyphTextLayout", nullptr,
        {Ordinal<B>("Arrow", vcl::pkBoolean, 0, 0, 1, [](B* b) -> long long { return b->Arrow(); },
                    [](B* b, long long v) { b->SetArrow(v != 0); }),
         Color<B>("ArrowColor", vcl::clBlack, [](B* b) -> long long { return b->ArrowColor(); },
                  [](B* b, long long v) { b->SetArrowColor(TColor(v)); }),
         Ordinal<B>("ArrowIndent", vcl::pkInteger, 3, intMin, intMax,
                    [](B* b) -> long long { return b->ArrowIndent(); },
                    [](B* b, long long v) { b->SetArrowIndent(int(v)); }),
         Enum<B>("ArrowPosition", apRightText,
                 {"apRightText", "apLeftText", "apRightGlyph", "apLeftGlyph"},
                 [](B* b) -> long long { return b->ArrowPosition(); },
                 [](B* b, long long v) { b->SetArrowPosition(TSknArrowPosition(v)); }),
         Ordinal<B>("ArrowSize", vcl::pkInteger, 3, 2, 10,
                    [](B* b) -> long long { return b->ArrowSize(); },
                    [](B* b, long long v) { b->SetArrowSize(TSknDDArrowSize(v)); })});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
