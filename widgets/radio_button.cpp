#include "widgets/radio_button.h"

#include <exception>

#include "platform/vcl/forms.h"
#include "platform/vcl/system_pictures.h"
#include "widgets/bitmap_draw.h"
#include "widgets/image_list.h"
#include "widgets/labels.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

using namespace vcl;

TSknRadioButton::TSknRadioButton(TComponent* AOwner) : TSknButtonControl(AOwner) {
  ControlStyle = ControlStyle | csDoubleClicks;  // the button control's constructor took them away
  glyphSize_ = 13;
  SetGlyphTransparent(true);
  checked_ = false;
}

void TSknRadioButton::FlatChanged() {
  // The strip holds twice the glyphs with Flat: an image list's picture is cut anew, the
  // platform's cells are drawn anew.
  SetCellWidth();
  if (ImageMissing()) RecreateGlyphCache();
  else Invalidate();
}

void TSknRadioButton::RecreateGlyphCache() {
  CreateGlyphBitmap();
  Invalidate();
}

void TSknRadioButton::BuildGlyphCache() {
  // Themed glyphs would take the theme's size here; there are no visual styles.
  const int n = glyphSize_, cells = GlyphCount();
  cellWidth_ = cellHeight_ = 0;
  if (n == 0) return;
  glyphCache_->SetPixelFormat(pf24bit);
  glyphCache_->SetSize(n * cells, n);
  glyphCache_->Canvas()->Brush()->SetStyle(bsSolid);
  glyphCache_->Canvas()->Brush()->SetColor(GlyphTransparentColor());
  glyphCache_->Canvas()->FillRect(Rect(0, 0, n * cells, n));
  const UINT kinds[4] = {DFCS_BUTTONRADIO, DFCS_BUTTONRADIO | DFCS_INACTIVE,
                         DFCS_BUTTONRADIO | DFCS_CHECKED,
                         DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE};
  for (int i = 0; i < cells; ++i)
    if (!DrawFrameControl(glyphCache_->Canvas(), Bounds(i * n, 0, n, n), DFC_BUTTON,
                          kinds[i % 4] | (GlyphFlat() ? DFCS_FLAT : 0)))
      return;  // no cells: no glyph
  cellWidth_ = n;
  cellHeight_ = n;
}

void TSknRadioButton::SetChecked(bool Value) {
  if (Value == checked_) return;
  checked_ = Value;
  if (Value) {
    if (TWinControl* parent = Parent())
      for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c != this && IsGroupSibling(c))
          if (auto* sibling = dynamic_cast<TSknButtonControl*>(c)) sibling->SetChecked(false);
      }
    if (!ClicksDisabled) Click();
  } else if (CanFocus() && Focused()) {
    // Without the focus the button can be entered, and so checked, again.
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) form->SetActiveControl(nullptr);
  }
  if (Showing()) DrawGlyph(nullptr);
}

void TSknRadioButton::CreateGlyphBitmap() {
  FreeGlyphCache();
  glyphCache_ = new TBitmap;
  if (!IsThemed() && !ImageMissing()) {
    try {
      ImageList()->GetBitmap(ListIndex(), ImageIndex(), glyphCache_);
    } catch (const std::exception&) {
      glyphCache_->SetSize(0, 0);  // an unreadable picture gives no glyph
    }
    SetCellWidth();
    return;
  }
  BuildGlyphCache();
}

void TSknRadioButton::SetCellWidth() {
  if (!glyphCache_ || ImageMissing()) return;  // the platform's cells keep their size
  cellWidth_ = glyphCache_->Width() / GlyphCount();
  cellHeight_ = cellWidth_ > 0 ? glyphCache_->Height() : 0;
}

int TSknRadioButton::GlyphIndex(int State) {
  const int disabled = Enabled() ? 0 : 1;
  int index = State != 0 ? 2 * State - 2 + disabled : (checked_ ? 2 : 0) + disabled;
  // Pressed glyphs: the theme would draw them too; there are no visual styles.
  if (mouseIsDown_ && HasDownGlyph()) index += Flat() ? 8 : 4;
  else if (Flat() && !MouseOver() && !Focused()) index += 4;
  return index;
}

TRect TSknRadioButton::CellRect(int Index) const {
  if (!glyphCache_ || cellWidth_ <= 0 || cellHeight_ <= 0 || Index < 0) return {};
  // A strip holds no pressed glyphs: an index past its end takes the same glyph unpressed.
  const int glyphs = glyphCache_->Width() / cellWidth_;
  if (glyphs < GlyphCount()) return {};
  return Bounds((Index % GlyphCount()) * cellWidth_, 0, cellWidth_, cellHeight_);
}

void TSknRadioButton::DrawContent(TCanvas* Canvas, bool WithFocus, TRect& GlyphRect) {
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Color());
  Canvas->Font()->Assign(*Font());
  if (!glyphCache_) CreateGlyphBitmap();
  Word flags = Word((Enabled() ? sglEnabled : 0x0001) | sglSunkenDisabled);
  if (!WithFocus) flags |= sglMeasureOnly;
  GlyphRect = CellRect(GlyphIndex());
  // The caption layout gets the client area less one pixel at each side.
  const TRect area = WithFocus ? Rect(1, 0, Width() - 1, Height()) : Rect(1, 0, 32767, 32767);
  const TSknGlyphTextRects rects =
      SknDrawTextAndGlyph(Canvas, Caption(), Font3D(), area, glyphCache_->Canvas(), GlyphRect,
                          nullptr, GlyphTransparentColor(), Alignment(), MultiLine(), true,
                          GlyphTransparent(), flags, 0);
  StoreRects(rects.Bounds, rects.Text, rects.Glyph);
  if (!WithFocus || !Focused() || FocusStyle() == fcNone) {
    if (FreeCacheAfterPaint && WithFocus) FreeGlyphCache();
    return;
  }
  TRect focus;
  switch (FocusStyle()) {
    case fcControl: focus = ClientRect(); break;
    case fcText:
      // Around the text, reaching 2 pixels left and 1 up of it (never above the top) and one
      // past its right and bottom, so that the dots never touch the letters.
      focus = vcl::Rect(rects.Text.Left - 2, std::max(0, rects.Text.Top - 1), rects.Text.Right + 1,
                        rects.Text.Bottom + 1);
      break;
    case fcGlyph: focus = rects.Glyph; break;
    default:
      focus = rects.Bounds;
      InflateRect(focus, 1, 1);
      break;
  }
  GlyphRect = focus;
  DrawFocus(Canvas, focus);
  if (FreeCacheAfterPaint) FreeGlyphCache();
}

void TSknRadioButton::Paint() {
  if (IsLoading() || !Showing()) return;
  Canvas()->Brush()->SetColor(Color());
  Canvas()->Font()->Assign(*Font());
  PaintControl();
}

void TSknRadioButton::DrawGlyph(TCanvas* Canvas) {
  if (!Canvas) Canvas = this->Canvas();
  const TRect target = GlyphRect();
  if (target.IsEmpty()) return;
  ClearGlyphArea(Canvas, target);
  if (!glyphCache_) CreateGlyphBitmap();
  const TRect cell = CellRect(GlyphIndex());
  if (!cell.IsEmpty()) {
    TRect drawn;
    SknDrawGlyph(Canvas, target, glyphCache_->Canvas(), drawn, nullptr, nullptr,
                 GlyphTransparentColor(), GlyphTransparent() ? sdfTransparent : 0, cell);
  }
  if (FocusStyle() == fcGlyph && Focused()) DrawFocus(Canvas, target);
  if (FreeCacheAfterPaint) FreeGlyphCache();
}

bool TSknRadioButton::IsGroupSibling(TControl* Control) {
  return Control != this && dynamic_cast<TSknRadioButton*>(Control) != nullptr;
}

void TSknRadioButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR && SknIsAccel(unsigned(Message.WParam), Caption()) &&
      CanFocus()) {
    SetFocus();
    Message.Result = 1;
    return;
  }
  TSknButtonControl::Dispatch(Message);
}

void TSknRadioButton::DoEnter() {
  TSknButtonControl::DoEnter();
  if (!checked_ && !ReadOnly()) SetChecked(true);
  Invalidate();
}

void TSknRadioButton::ImageListChanged(TObject*) {
  FreeGlyphCache();
  Changed(nullptr);
}

}  // namespace korvane::widgets
