/*
 * Two caption labels: one whose click can open a target through the desktop, and one that shows an
 * image-list picture with its text. Their helper objects report changes through OnChange,
 * AdjustSize measures the content and sets the bounds, and Paint draws it. The link label keeps
 * its look in the ordinary Font, so link colours and underline overwrite what was set there. Its
 * jump mode chooses the action of a click, and an older form's stored switch is turned into a mode
 * once loading ends.
 */
#include "widgets/simple_labels.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/filer.h"
#include "widgets/procs.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

namespace {
std::string Trimmed(const std::string& s) {
  // A blank string must return before the substr, because b would be npos. For " ab " b is 1 and
  // the last kept index 2, so 2 characters are copied.
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

// ---- TSknCustomSimpleLabel

TSknCustomSimpleLabel::TSknCustomSimpleLabel(TComponent* AOwner)
    : TSknBaseLabel(AOwner), font3D_(new TSkn3DCaption) {
  font3D_->OnChange = [this](TObject* s) { FontChanged(s); };
}

TSknCustomSimpleLabel::~TSknCustomSimpleLabel() {
  // Detached first, so that nothing the caption does while being deleted can call back into a
  // label already being destroyed.
  font3D_->OnChange = nullptr;
  delete font3D_;
}

void TSknCustomSimpleLabel::SetInActiveColor(TColor Value) {
  inActiveColor_ = Value;
  if (legacyJump_) Font()->SetColor(Value);
}

void TSknCustomSimpleLabel::SetJumpUnderline(bool Value) {
  jumpUnderline_ = Value;
  if (legacyJump_ && Value) {
    vcl::TFontStyles st = Font()->Style();
    Font()->SetStyle(st << vcl::fsUnderline);
  }
}

void TSknCustomSimpleLabel::ApplyLinkLook() {
  Font()->SetColor(inActiveColor_);
  if (jumpUnderline_) {
    vcl::TFontStyles st = Font()->Style();
    Font()->SetStyle(st << vcl::fsUnderline);
  }
}

void TSknCustomSimpleLabel::SetJumpMode(TSknJumpModes Value) {
  if (jumpMode_ == Value) return;
  jumpMode_ = Value;
  // While a form loads, jmNone is stored but the font is left alone; the reset below would replace
  // its colour with black and could remove its underline.
  if (IsLoading() && Value == jmNone) return;
  if (Value != jmNone) {
    // Every mode but jmNone takes the link look, jmCustom included, although Click treats jmCustom
    // as an ordinary click.
    ApplyLinkLook();
    if (!IsDesigning()) SetCursor(vcl::crHandPoint);
    return;
  }
  if (!IsDesigning()) SetCursor(vcl::crDefault);
  Font()->SetColor(vcl::clBlack);
  if (jumpUnderline_) {
    vcl::TFontStyles st = Font()->Style();
    Font()->SetStyle(st >> vcl::fsUnderline);
  }
}

int TSknCustomSimpleLabel::OpenTarget(const std::string& Target) {
  // One argument to the desktop's handler; nothing is built into a command line.
  return vcl::ShellExecute(Target) ? 33 : 2;
}

std::string TSknCustomSimpleLabel::JumpTarget() {
  // Trimming only decides whether the target is blank; the target itself is handed on with its
  // spaces.
  if (!Trimmed(jump_).empty()) return jump_;
  return Caption();
}

void TSknCustomSimpleLabel::Click() {
  switch (jumpMode_) {
    case jmInternet: {
      std::string target = JumpTarget();
      // The caption counts as a mail address only when no jump target is set, so an '@' inside an
      // explicit target never adds the prefix.
      if (Trimmed(jump_).empty() && Caption().find('@') != std::string::npos)
        target = "mailto:" + Caption();
      // A refused target ends the link: the mode drops to jmNone and the label is disabled. Link
      // clicks return without reaching the inherited Click.
      if (OpenTarget(target) <= 32) {
        jumpMode_ = jmNone;
        SetEnabled(false);
      }
      return;
    }
    case jmApplication:
      OpenTarget(JumpTarget());
      return;
    default:
      TSknBaseLabel::Click();
  }
}

void TSknCustomSimpleLabel::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                      int Y) {
  if (Button == vcl::mbLeft && jumpMode_ != jmNone) Font()->SetColor(activeColor_);
  TSknBaseLabel::MouseDown(Button, Shift, X, Y);
}

void TSknCustomSimpleLabel::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                    int Y) {
  if (Button == vcl::mbLeft && legacyJump_) Font()->SetColor(inActiveColor_);
  TSknBaseLabel::MouseUp(Button, Shift, X, Y);
}

void TSknCustomSimpleLabel::DefineProperties(vcl::TFiler* Filer) {
  TSknBaseLabel::DefineProperties(Filer);
  // Older forms stored the link switch as a Boolean; it is read, never written.
  Filer->DefineProperty(
      "UseAsJump", [this](vcl::TReader* Reader) { legacyJump_ = Reader->ReadBoolean(); }, nullptr,
      false);
}

void TSknCustomSimpleLabel::Loaded() {
  TSknBaseLabel::Loaded();
  // Set directly rather than through SetJumpMode, so the font and cursor stay as loaded.
  if (legacyJump_) jumpMode_ = jmInternet;
}

void TSknCustomSimpleLabel::AdjustSize() {
  // An aligned label gets its size from its parent, and during loading the properties to measure
  // may be incomplete.
  if (Align() != vcl::alNone || !AutoSize() || IsLoading()) return;
  vcl::TRect r = ClientRect();
  SknGetCaptionRect(GetLabelText(), font3D_, OptionFlags(), 0, ShowAccelChar(), MultiLine(),
                    Font(), r);
  SetBounds(Left(), Top(), r.Right, r.Bottom);
}

void TSknCustomSimpleLabel::Paint() {
  // painting_ turns away a nested Paint, which a change made during drawing could otherwise start.
  if (painting_ || IsLoading()) return;
  if (ShowDesignFrame()) {
    if (IsDesigning()) DrawDesignFrame();
    return;
  }
  const std::string text = GetLabelText();
  painting_ = true;
  vcl::TCanvas* c = Canvas();
  if (!Transparent()) FillBackground();
  vcl::TRect r = ClientRect();
  vcl::UINT flags = 0;
  // DrawText centres or bottom-aligns vertically only for a single line, so wrapped text gets its
  // rectangle placed beforehand. The test relies on the order of the alignment values.
  if (MultiLine() && Alignment() >= agCenterLeft)
    SknGetAlignedCaptionRect(Alignment(), text, font3D_, r, flags, ShowAccelChar(), MultiLine(),
                             Font(), r);
  if (!MultiLine()) flags |= vcl::DT_SINGLELINE;
  flags |= vcl::DT_EXPANDTABS | vcl::DT_WORDBREAK | AlignmentFlags() | OptionFlags();
  if (!ShowAccelChar()) flags |= vcl::DT_NOPREFIX;
  c->Brush()->SetColor(Color());
  c->Font()->Assign(*Font());
  const Word state = Enabled() ? sctEnabled : Word(0);
  if (TextShown()) {
    // When the text is in its hidden phase, it is drawn in the twinkle colour instead, or left out
    // entirely if that is clNone.
    SknDraw3DText(c, text, font3D_, nullptr, state, flags, r);
  } else if (TwinkleColor() != vcl::clNone) {
    c->Font()->SetColor(TwinkleColor());
    SknDraw3DText(c, text, font3D_, nullptr, state, flags, r);
  }
  painting_ = false;
}

// ---- TSknCustomGlyphLabel

TSknCustomGlyphLabel::TSknCustomGlyphLabel(TComponent* AOwner)
    : TSknBaseLabel(AOwner),
      layout_(new TSknGlyphTextLayout),
      font3D_(new TSkn3DCaption),
      bevel_(new TSknBevel) {
  layout_->OnChange = [this](TObject* s) { Changed(s); };
  font3D_->OnChange = [this](TObject* s) { Changed(s); };
  bevel_->OnChange = [this](TObject* s) { Changed(s); };
}

TSknCustomGlyphLabel::~TSknCustomGlyphLabel() {
  layout_->OnChange = nullptr;
  font3D_->OnChange = nullptr;
  bevel_->OnChange = nullptr;
  delete layout_;
  delete font3D_;
  delete bevel_;
}

vcl::HPALETTE TSknCustomGlyphLabel::GetPalette() {
  return ImageMissing() ? nullptr : ImageList()->GetPalette(ListIndex());
}

void TSknCustomGlyphLabel::AdjustSize() {
  if (Align() != vcl::alNone || !AutoSize() || IsLoading()) return;
  vcl::TRect t = ClientRect();
  SknGetCaptionRect(GetLabelText(), font3D_, OptionFlags(), bevel_->BevelWidth(),
                    ShowAccelChar(), MultiLine(), Font(), t);
  t.Right += StatusBarIndent();
  vcl::TRect g(0, 0, 0, 0);
  if (!ImageMissing()) ImageList()->GetImageRect(ListIndex(), ImageIndex(), g);
  // Side by side, widths add and the taller part sets the height; stacked, heights add and the
  // wider part sets the width. With text 60 x 13, a 16 x 16 picture, Spacing 4 and no indent or
  // offsets, that gives 80 x 16 or 60 x 33.
  switch (layout_->AlignText2Glyph()) {
    case taLeft:
    case taLeftTop:
    case taRight:
    case taRightTop:
      t.Right += g.Width() + layout_->Spacing();
      t.Bottom = std::max(t.Bottom, t.Top + g.Bottom);
      break;
    default:
      t.Bottom += layout_->Spacing() + g.Bottom;
      t.Right = std::max(t.Right, t.Left + g.Right);
  }
  SetBounds(Left(), Top(), t.Right + layout_->OffsetX(), t.Bottom + layout_->OffsetY());
}

void TSknCustomGlyphLabel::Paint() {
  if (IsLoading()) return;
  // A bevel counts as content, so the design frame replaces the drawing only when the bevel has no
  // width.
  if (ShowDesignFrame() && bevel_->BevelWidth() == 0) {
    if (IsDesigning()) DrawDesignFrame();
    return;
  }
  const std::string text = GetLabelText();
  vcl::TCanvas* c = Canvas();
  if (!Transparent()) FillBackground();
  vcl::TRect r = ClientRect();
  r.Left += StatusBarIndent();
  if (bevel_->BevelWidth() > 0) {
    vcl::TRect inner;
    bevel_->PaintBevel(c, r, inner, bevel_->BorderColor() == Color() || Transparent());
    // Picture and text are laid out inside the bevel, so it must be painted before them.
    r = inner;
  }
  // The picture is fetched into a temporary bitmap at each paint; without one, a null pointer is
  // passed on.
  std::unique_ptr<vcl::TBitmap> glyph;
  if (!ImageMissing()) {
    glyph = std::make_unique<vcl::TBitmap>();
    ImageList()->GetBitmap(ListIndex(), ImageIndex(), glyph.get());
  }
  c->Brush()->SetColor(Color());
  c->Font()->Assign(*Font());
  const Word state = Enabled() ? sctEnabled : Word(0);
  SknDrawTextAndGlyphBitmap(c, text, font3D_, r, glyph.get(), nullptr, layout_, MultiLine(),
                            ShowAccelChar(), Transparent(), state, 0);
}

}  // namespace korvane::widgets
