/*
 * Implements a focusable control that shows a caption beside a state glyph, and a three-state
 * check box built on it. A paint runs DrawContent, which fills the glyph cache on demand, lays out
 * and draws text and glyph, and stores the resulting rectangles. A state or hover change redraws
 * just the glyph through DrawGlyph, which needs those stored rectangles. Many setters end in
 * Changed, which refits an auto-sized control and invalidates it. The cache is one bitmap strip of
 * equal cells; GlyphIndex picks the cell, and a null cache makes the next draw rebuild it.
 */
#include "widgets/check_box.h"

#include "platform/vcl/system_pictures.h"
#include "widgets/bitmap_draw.h"
#include "widgets/labels.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

using namespace vcl;

// ---- TSknButtonControl

TSknButtonControl::TSknButtonControl(TComponent* AOwner)
    : TSknCustomPanel(AOwner), alignment_(new TSknGlyphTextLayout), font3D_(new TSkn3DCaption) {
  // Without csDoubleClicks a quick second click arrives as an ordinary click, so a check box
  // toggles twice.
  ControlStyle = (ControlStyle & ~(csAcceptsControls | csDoubleClicks)) | csSetCaption | csOpaque;
  SetParentColor(true);
  SetBounds(Left(), Top(), 105, 17);
  alignment_->SetSpacing(4);
  // The handlers are attached after SetSpacing, so setting the initial spacing does not call
  // Changed on a half-built control.
  alignment_->OnChange = [this](TObject* s) { Changed(s); };
  font3D_->OnChange = [this](TObject* s) { Changed(s); };
}

TSknButtonControl::~TSknButtonControl() {
  // Both handlers capture this, so they are detached before the helpers go and nothing can call
  // Changed during teardown.
  alignment_->OnChange = nullptr;
  font3D_->OnChange = nullptr;
  delete alignment_;
  delete font3D_;
  FreeGlyphCache();
}

void TSknButtonControl::SetBoolean(int Index, bool Value) {
  switch (Index) {
    case 0:
      if (Value == autoSize_) return;
      autoSize_ = Value;
      // Does nothing once AutoSize is off, so switching it off leaves the control at its current
      // size.
      AdjustAutoSize();
      break;
    case 1:
      if (Value == glyphTransparent_) return;
      glyphTransparent_ = Value;
      Invalidate();
      break;
    case 2:
      if (Value == glyphFlat_) return;
      glyphFlat_ = Value;
      // The flat look is baked into the cells drawn by BuildGlyphCache; pictures from an image
      // list do not depend on it.
      if (ImageMissing()) {
        RecreateGlyphCache();
        Changed(nullptr);
      }
      break;
    default: break;
  }
}

void TSknButtonControl::SetFocusStyle(TSknGlyphTextFocusStyle Value) {
  if (Value == focusStyle_) return;
  focusStyle_ = Value;
  // The focus mark is drawn just while the control has the focus, so otherwise there is nothing to
  // refresh.
  if (Focused()) Changed(nullptr);
}

void TSknButtonControl::SetFocusColor(TColor Value) {
  if (Value == focusColor_) return;
  focusColor_ = Value;
  if (Focused()) Changed(nullptr);
}

void TSknButtonControl::SetUseFocusColor(bool Value) {
  if (Value == useFocusColor_) return;
  useFocusColor_ = Value;
  if (Focused()) Changed(nullptr);
}

void TSknButtonControl::SetMultiLine(bool Value) {
  if (Value == multiLine_) return;
  multiLine_ = Value;
  Changed(nullptr);
}

void TSknButtonControl::SetGlyphSize(Byte Value) {
  if (Value == glyphSize_) return;
  glyphSize_ = Value;
  if (ImageMissing()) {
    RecreateGlyphCache();
    Changed(nullptr);
  }
}

void TSknButtonControl::SetGlyphTransparentColor(TColor Value) {
  if (Value == glyphTransparentColor_) return;
  glyphTransparentColor_ = Value;
  Changed(nullptr);
}

// The rectangles come from the last DrawContent and are stale or empty until one has run.
void TSknButtonControl::GetFocusRect(TRect& Rect) {
  switch (focusStyle_) {
    case fcText: Rect = textRect_; break;
    case fcGlyph: Rect = glyphRect_; break;
    default: Rect = contentRect_; break;
  }
}

void TSknButtonControl::ClearGlyphArea(TCanvas* Canvas, const TRect& Rect) {
  // PaintBackground reports whether it painted; on false the area is filled with the control's own
  // colour instead.
  if (UsesParentBackground() && PaintBackground(Canvas, Rect, TPoint(0, 0))) return;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(Color());
  Canvas->FillRect(Rect);
}

void TSknButtonControl::DrawFocus(TCanvas* Canvas, const TRect& Rect) {
  if (!useFocusColor_) {
    // DrawFocusRect inverts pixels, so a second call on the same rectangle removes the mark.
    // Callers draw it over freshly painted content.
    Canvas->DrawFocusRect(Rect);
    return;
  }
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Pen()->SetColor(focusColor_);
  // GDI draws dotted lines only with a pen of width 1; a wider pen would come out solid.
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psDot);
  Canvas->Rectangle(Rect);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsSolid);
}

// Leaves the pointer null, which DrawContent and DrawGlyph take as the signal to rebuild.
void TSknButtonControl::FreeGlyphCache() {
  delete glyphCache_;
  glyphCache_ = nullptr;
  cellHeight_ = 0;
}

void TSknButtonControl::RecreateGlyphCache() {
  FreeGlyphCache();
  glyphCache_ = new TBitmap;
  BuildGlyphCache();
}

// Measures with DrawContent in its measuring mode and resizes to the result. With top-left
// alignment the content starts at the origin, so its Right and Bottom serve directly as width and
// height.
void TSknButtonControl::AdjustAutoSize() {
  if (!autoSize_ || IsLoading()) return;
  auto notify = alignment_->OnChange;
  // With the handler in place, SetAlignment would call Changed, which calls this method again. The
  // handler goes back after the old alignment is restored, so neither change is reported.
  alignment_->OnChange = nullptr;
  const TSknAlignment old = alignment_->Alignment();
  alignment_->SetAlignment(agTopLeft);
  TRect glyph;
  DrawContent(Canvas(), false, glyph);
  SetBounds(Left(), Top(), contentRect_.Right, contentRect_.Bottom);
  alignment_->SetAlignment(old);
  alignment_->OnChange = notify;
}

void TSknButtonControl::StoreRects(const TRect& Content, const TRect& Text, const TRect& Glyph) {
  contentRect_ = Content;
  textRect_ = Text;
  glyphRect_ = Glyph;
}

void TSknButtonControl::PaintControl() {
  TRect glyph;
  if (UseBitmap) {
    // The size is kept at 1 or more, so a collapsed control still gets a valid bitmap.
    TBitmap off(std::max(1, Width()), std::max(1, Height()), pf24bit);
    if (!UsesParentBackground() || !PaintBackground(off.Canvas(), ClientRect(), TPoint(0, 0))) {
      off.Canvas()->Brush()->SetColor(Color());
      off.Canvas()->FillRect(ClientRect());
    }
    DrawContent(off.Canvas(), true, glyph);
    Canvas()->Draw(0, 0, &off);
  } else {
    PaintControlBackground();
    DrawContent(Canvas(), true, glyph);
  }
}

void TSknButtonControl::Paint() {
  if (IsLoading()) return;
  if (Showing()) PaintControl();
}

void TSknButtonControl::Changed(TObject*) {
  if (SknQuiet(this)) return;
  AdjustAutoSize();
  Invalidate();
}

// AdjustAutoSize returns early while properties are being read, so the size is fitted here once
// they are all known.
void TSknButtonControl::Loaded() {
  TSknCustomPanel::Loaded();
  Canvas()->Font()->Assign(*Font());
  AdjustAutoSize();
}

void TSknButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Set before the inherited call, so anything it triggers already sees the pressed state through
  // GlyphIndex and FacePressed.
  mouseIsDown_ = true;
  TSknCustomPanel::MouseDown(Button, Shift, X, Y);
}

void TSknButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  mouseIsDown_ = false;
  TSknCustomPanel::MouseUp(Button, Shift, X, Y);
}

void TSknButtonControl::DoMouseEnter() {
  TSknCustomPanel::DoMouseEnter();
  // A focused flat control already uses its hot cell, so the mouse changes nothing there.
  if (Flat() && !Focused()) DrawGlyph(nullptr);
}

void TSknButtonControl::DoMouseExit() {
  TSknCustomPanel::DoMouseExit();
  if (Flat() && !Focused()) DrawGlyph(nullptr);
}

void TSknButtonControl::DoExit() {
  TSknCustomPanel::DoExit();
  Invalidate();
}

void TSknButtonControl::ThemeChanged() {
  TSknCustomPanel::ThemeChanged();
  FreeGlyphCache();
  Invalidate();
}

void TSknButtonControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TSknCustomPanel::Dispatch(Message);
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
      TSknCustomPanel::Dispatch(Message);
      Changed(nullptr);
      return;
    case CM_TEXTCHANGED:
      TSknCustomPanel::Dispatch(Message);
      // The inherited call has stored the new caption by now, so the hook and the measuring work
      // with it. This path skips Changed and with it the SknQuiet test.
      TextChangedHook();
      AdjustAutoSize();
      Invalidate();
      return;
    default:
      TSknCustomPanel::Dispatch(Message);
      return;
  }
}

void TSknButtonControl::WndProc(TMessage& Message) {
  if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && !IsDesigning() &&
      !Focused()) {
    // A CN_COMMAND that arrives while the focus moves is dropped below and does not count as a
    // click.
    ClicksDisabled = true;
    if (CanFocus()) SetFocus();
    ClicksDisabled = false;
    if (!Focused()) return;  // the press does not reach a control that could not take the focus
  }
  if (Message.Msg == CN_COMMAND && ClicksDisabled) return;
  TSknCustomPanel::WndProc(Message);
}

void TSknButtonControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  TSknCustomPanel::ActionChange(Sender, CheckDefaults);
  if (auto* action = dynamic_cast<TCustomAction*>(Sender))
    if (!CheckDefaults || !GetChecked()) SetChecked(action->Checked());
}

TControlActionLink* TSknButtonControl::CreateActionLink() { return new TSknButtonActionLink; }

// ---- TSknButtonActionLink

void TSknButtonActionLink::AssignClient(TObject* AClient) {
  TWinControlActionLink::AssignClient(AClient);
  // A client of another type gives null, and IsCheckedLinked then answers false, which keeps
  // SetChecked from using the pointer.
  button_ = dynamic_cast<TSknButtonControl*>(AClient);
}

// The link holds just while control and action agree. A control toggled on its own stops following
// the action until both have the same value again.
bool TSknButtonActionLink::IsCheckedLinked() const {
  return TWinControlActionLink::IsCheckedLinked() && button_ && CustomAction() &&
         button_->GetChecked() == CustomAction()->Checked();
}

void TSknButtonActionLink::SetChecked(bool Value) {
  if (!IsCheckedLinked()) return;
  button_->ClicksDisabled = true;
  button_->SetChecked(Value);
  button_->ClicksDisabled = false;
}

// ---- TSknCustomCheckBox

TSknCustomCheckBox::TSknCustomCheckBox(TComponent* AOwner) : TSknButtonControl(AOwner) {
  SetTabStop(true);
}

// Redraws the glyph alone, as the caption does not depend on the state. OnChange stays silent
// while loading and when the state is unchanged.
void TSknCustomCheckBox::SetState(TCheckBoxState Value) {
  if (Value == state_) return;
  state_ = Value;
  if (Showing()) DrawGlyph(nullptr);
  if (!IsLoading() && OnChange) OnChange(this);
}

// Grayed counts as not checked, so passing false to a grayed box leaves it grayed; use SetState to
// clear it.
void TSknCustomCheckBox::SetCheckedState(bool Value) {
  if (Value == Checked()) return;
  SetState(Value ? cbChecked : cbUnchecked);
}

void TSknCustomCheckBox::SetGlyphNumber(Byte Value) {
  glyphNumber_ = Value == 0 ? 1 : Value;
  ImageListChanged(nullptr);
}

// With grayed allowed the cycle is unchecked, grayed, checked, unchecked. Without it a box set to
// grayed in code still moves on to checked.
void TSknCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(AllowGrayed() ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TSknCustomCheckBox::Click() {
  // Toggles before the inherited Click, so click handlers see the new state. A read-only box still
  // clicks but keeps its state.
  if (CanToggle()) Toggle();
  TSknButtonControl::Click();
}

void TSknCustomCheckBox::DoEnter() {
  TSknButtonControl::DoEnter();
  Invalidate();
}

void TSknCustomCheckBox::Dispatch(TMessage& Message) {
  // Space toggles directly, without going through Click, and the message ends here.
  if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_SPACE && CanToggle() && Focused()) {
    Toggle();
    return;
  }
  if (Message.Msg == CM_DIALOGCHAR && SknIsAccel(unsigned(Message.WParam), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) Toggle();
    Message.Result = 1;
    return;
  }
  TSknButtonControl::Dispatch(Message);
}

void TSknCustomCheckBox::FlatChanged() {
  if (Flat()) cellWidth_ /= 2;
  else cellWidth_ *= 2;
  if (!ImageMissing()) Invalidate();
}

void TSknCustomCheckBox::ImageListChanged(TObject*) {
  RecreateGlyphCache();
  Changed(nullptr);
}

void TSknCustomCheckBox::RecreateGlyphCache() {
  FreeGlyphCache();
  if (!IsThemed() && !ImageMissing()) {
    glyphCache_ = new TBitmap;
    ImageList()->GetBitmap(ListIndex(), ImageIndex(), glyphCache_);
    cellHeight_ = glyphCache_->Height();
    // Each state has an enabled and a disabled cell. A picture 156 wide with 3 states gives 156 /
    // 6 = 26; Flat adds a second set of cells, which makes it 13. Flat with DownGlyph holds three
    // sets and divides by 3.
    cellWidth_ = glyphCache_->Width() / (std::max<int>(1, glyphNumber_) * 2);
    if (DownGlyph && Flat()) cellWidth_ /= 3;
    else if (Flat() || DownGlyph) cellWidth_ /= 2;
    return;
  }
  glyphCache_ = new TBitmap;
  BuildGlyphCache();
}

void TSknCustomCheckBox::BuildGlyphCache() {
  // Themed cells would take the theme's size here; there are no visual styles.
  cellsPerState_ = 3;
  // At size 13 the strip is 78 by 13 with 6 cells, or 156 by 13 with 12 when Flat.
  const int n = glyphSize_, cells = Flat() ? 12 : 6;
  glyphCache_->SetPixelFormat(pf24bit);
  glyphCache_->SetSize(n * cells, n);
  glyphCache_->Canvas()->Brush()->SetColor(GlyphTransparentColor());
  glyphCache_->Canvas()->FillRect(Rect(0, 0, n * cells, n));
  // The order must match GlyphIndex: state times two, plus one when disabled.
  const UINT kinds[6] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_INACTIVE,
                         DFCS_BUTTONCHECK | DFCS_CHECKED,
                         DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE,
                         DFCS_BUTTON3STATE | DFCS_CHECKED,
                         DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE};
  for (int i = 0; i < cells; ++i)
    DrawFrameControl(glyphCache_->Canvas(), Bounds(i * n, 0, n, n), DFC_BUTTON,
                     kinds[i % 6] | (GlyphFlat() ? DFCS_FLAT : 0));
  cellWidth_ = glyphCache_->Width() / cells;
  cellHeight_ = n;
}

// With 3 states a disabled checked box takes cell 1 * 2 + 1 = 3. When Flat, and neither hovered
// nor focused, it moves to the second set, cell 9.
int TSknCustomCheckBox::GlyphIndex() {
  const int perState = ImageMissing() ? cellsPerState_ : glyphNumber_;
  // A strip with fewer states shows its last one for those it lacks: with two, grayed is drawn as
  // checked.
  int s = std::min<int>(GetPaintState(), std::max(0, perState - 1));
  int index = s * 2 + (Enabled() ? 0 : 1);
  if (mouseIsDown_ && !ImageMissing() && HasDownGlyph()) index += Flat() ? 12 : 6;
  if (Flat() && !MouseOver() && !Focused()) index += 6;
  return index;
}

TRect TSknCustomCheckBox::CellRect(int Index) {
  return Bounds(Index * cellWidth_, 0, cellWidth_, cellHeight_);
}

void TSknCustomCheckBox::DrawContent(TCanvas* Canvas, bool WithFocus, TRect& GlyphRect) {
  Canvas->Brush()->SetColor(Color());
  Canvas->Font()->Assign(*Font());
  if (!glyphCache_) RecreateGlyphCache();
  Word flags = Word((Enabled() ? sglEnabled : 0x0001) | sglSunkenDisabled);
  if (WithFocus) {
    switch (FocusStyle()) {
      case fcText: flags |= sglFocusText; break;
      case fcGlyph: flags |= sglFocusGlyph; break;
      case fcGlyphText: flags |= sglFocusBoth; break;
      default: break;
    }
  } else {
    flags |= sglMeasureOnly;
  }
  // Goes in as the source cell within the strip; after the layout call it is the rectangle that
  // the focus mark uses.
  GlyphRect = CellRect(GlyphIndex());
  // Measuring uses a huge area, so the current size of the control does not limit the result.
  const TRect area = WithFocus ? Rect(1, 0, Width(), Height()) : Rect(1, 0, 32767, 32767);
  const TSknGlyphTextRects rects =
      SknDrawTextAndGlyph(Canvas, Caption(), Font3D(), area, glyphCache_->Canvas(), GlyphRect,
                          nullptr, GlyphTransparentColor(), Alignment(), MultiLine(), true,
                          GlyphTransparent(), flags, 0);
  StoreRects(rects.Bounds, rects.Text, rects.Glyph);
  if (WithFocus && Focused() && FocusStyle() != fcNone) {
    if (FocusStyle() == fcControl) DrawFocus(Canvas, ClientRect());
    else DrawFocus(Canvas, GlyphRect);
  }
  // A measuring pass keeps the cache, so the paint that follows can reuse it.
  if (FreeCacheAfterPaint && WithFocus) FreeGlyphCache();
}

void TSknCustomCheckBox::DrawGlyph(TCanvas* Canvas) {
  if (!Canvas) Canvas = this->Canvas();
  const TRect target = GlyphRect();
  if (target.IsEmpty()) return;
  // The old glyph is wiped first, or it would show through a transparent new one.
  ClearGlyphArea(Canvas, target);
  if (!glyphCache_) RecreateGlyphCache();
  TRect drawn;
  SknDrawGlyph(Canvas, target, glyphCache_->Canvas(), drawn, nullptr, nullptr,
               GlyphTransparentColor(), GlyphTransparent() ? sdfTransparent : 0,
               CellRect(GlyphIndex()));
  // Clearing the area also removed the mark around the glyph, so it is drawn again.
  if (FocusStyle() == fcGlyph && Focused()) {
    TRect r;
    GetFocusRect(r);
    DrawFocus(Canvas, r);
  }
  if (FreeCacheAfterPaint) FreeGlyphCache();
}

}  // namespace korvane::widgets
