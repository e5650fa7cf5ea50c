// The windowed push button.
#include "widgets/push_button.h"

#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/lists.h"

namespace korvane::widgets {

using vcl::TMessage;

namespace {
// One identifier serves both the first delay and the later interval; setting a timer again under
// the same identifier on a window replaces the running one.
constexpr vcl::UINT_PTR kRepeatTimer = 1;
}  // namespace

TSknCustomButton::TSknCustomButton(TComponent* AOwner)
    : vcl::TButton(AOwner), buttonLayout_(new TSknButtonLayout), fontFX_(new TSknFxCaption),
      glyph_(new TSknGlyph), imageLink_(new TSknChangeLink) {
  ControlStyle |= vcl::csReplicatable;
  // The link refreshes the glyph from the list, while the three objects below share one handler
  // that checks the sender to treat font effects specially.
  imageLink_->OnChange = [this](TObject* s) { ImageListChanged(s); };
  buttonLayout_->OnChange = [this](TObject* s) { FontObjectChanged(s); };
  fontFX_->OnChange = [this](TObject* s) { FontObjectChanged(s); };
  glyph_->OnChange = [this](TObject* s) { FontObjectChanged(s); };
  SetBounds(Left(), Top(), 75, 25);
}

TSknCustomButton::~TSknCustomButton() {
  // The timer is stopped first, while the window it belongs to still exists.
  StopRepeat();
  // Handlers are cleared before anything is unregistered or deleted, so that no notification
  // reaches a partly destroyed button.
  buttonLayout_->OnChange = nullptr;
  fontFX_->OnChange = nullptr;
  glyph_->OnChange = nullptr;
  imageLink_->OnChange = nullptr;
  // A link without a Sender is not registered with a list, so there is nothing to undo.
  if (imageList_ && imageLink_->Sender) imageList_->UnregisterChanges(imageLink_);
  delete imageLink_;
  if (dropDownMenu_) RemoveFreeNotification(dropDownMenu_);
  delete buttonLayout_;
  delete fontFX_;
  delete glyph_;
}

void TSknCustomButton::CreateParams(vcl::TCreateParams& Params) {
  vcl::TButton::CreateParams(Params);
  // With the owner-draw style the system asks for the drawing instead of doing it; the request
  // arrives in Dispatch as CN_DRAWITEM and goes to DrawItem.
  Params.Style |= vcl::BS_OWNERDRAW;
}

// For these looks DrawItem paints the background itself, WM_ERASEBKGND is suppressed and Redraw
// defers the painting.
bool TSknCustomButton::TransparentStyle() const {
  return buttonStyle_ == ubsExplorer || buttonStyle_ == ubsExplorerColored ||
         buttonStyle_ == ubsOfficeTransp || IsThemed();
}

vcl::TPoint TSknCustomButton::MapToBackground(vcl::TPoint P) {
  vcl::TPoint r;
  SknMapToParentBackground(this, P, r);
  return r;
}

bool TSknCustomButton::PaintBackground(vcl::TCanvas* Canvas, const vcl::TRect& Rect,
                                       vcl::TPoint Offset) {
  vcl::TBitmap* bmp = GetBackgroundBitmap();
  if (!bmp) return false;
  // Only Offset is mapped, not Rect's own position: it must name the button point that belongs at
  // Rect's top-left corner. DrawItem passes the full rectangle with (0, 0).
  const vcl::TPoint p = MapToBackground(Offset);
  Canvas->CopyRect(Rect, bmp->Canvas(), vcl::Bounds(p.X, p.Y, Rect.Width(), Rect.Height()));
  return true;
}

void TSknCustomButton::GetThemeClassName(std::string& Name) {
  switch (buttonStyle_) {
    case ubsWin31: case ubsWin40: case ubsDelphi: case ubsIntegrated: case ubsWin40Ext:
      Name = "BUTTON";
      break;
    case ubsCombo: Name = "COMBOBOX"; break;
    default: Name = "TOOLBAR"; break;
  }
}

void TSknCustomButton::SetButtonStyle(TSknUserButtonStyle Value) {
  if (buttonStyle_ == Value) return;
  // The glyph style depends on the button style and is set along with it, so that the two do not
  // drift apart.
  glyph_->SetStyle(Value == ubsFlatUnColored || Value == ubsNavigator || Value == ubsExplorer ? 1 : 0);
  buttonStyle_ = Value;
  Invalidate();
}

// This overload sets only the default-button look, which DrawItem turns into an option bit and
// DropDown consults before taking the focus.
void TSknCustomButton::SetButtonStyle(bool ADefault) {
  if (ADefault == defaultLook_) return;
  defaultLook_ = ADefault;
  Invalidate();
}

void TSknCustomButton::SetMultiLine(bool Value) {
  if (multiLine_ == Value) return;
  multiLine_ = Value;
  // A null source skips the font rules and only asks for a repaint.
  FontObjectChanged(nullptr);
}

void TSknCustomButton::SetUseCaption(bool Value) {
  if (useCaption_ == Value) return;
  useCaption_ = Value;
  FontObjectChanged(nullptr);
}

void TSknCustomButton::SetRepeatedClick(bool Value) {
  if (repeatedClick_ == Value) return;
  repeatedClick_ = Value;
  // A repeat in progress must end here, because WM_LBUTTONUP stops it only while the property is
  // on.
  if (!Value) StopRepeat();
}

void TSknCustomButton::SetCtlXP(bool Value) {
  if (ctlXP_ == Value) return;
  ctlXP_ = Value;
  // The theme would be reopened here; without visual styles only the look is refreshed.
  if (Showing() && !SknQuiet(this)) Invalidate();
}

void TSknCustomButton::FontObjectChanged(TObject* Source) {
  if (IsLoading()) return;
  if (Source == Font() || Source == fontFX_) {
    SetParentFont(false);
    // An angle and a font that is not TrueType cannot go together, and the later change wins: a
    // new angle switches the font, while a new font resets the angle to 0.
    if (fontFX_->Angle() != 0 && !SknIsTrueTypeFont(Font())) {
      if (Source == fontFX_) {
        Font()->SetName("Arial");
        // The repaint is left to the FontChanged call that follows from the new font name.
        return;
      }
      fontFX_->SetAngle(0);
    }
  }
  Invalidate();
}

void TSknCustomButton::FontChanged() {
  vcl::TButton::FontChanged();
  FontObjectChanged(Font());
}

void TSknCustomButton::EnabledChanged() {
  vcl::TButton::EnabledChanged();
  Invalidate();
}

void TSknCustomButton::VisibleChanged() {
  // A hidden button may get no mouse-leave or button-up message, so hover and repeat are ended by
  // hand.
  if (!Visible()) {
    mouseOver_ = false;
    StopRepeat();
  }
  vcl::TButton::VisibleChanged();
}

void TSknCustomButton::Redraw() {
  if (TransparentStyle()) Invalidate();
  else Repaint();
}

void TSknCustomButton::StopRepeat() {
  // The flag is tested before Handle() is read, because reading it can create a window when none
  // exists, for instance during destruction.
  if (!repeating_) return;
  repeating_ = false;
  vcl::KillTimer(Handle(), kRepeatTimer);
}

void TSknCustomButton::DoRepeatClick() {
  // Replaces the first delay by the shorter or longer repeat interval. The timer is set before
  // Click, since a click handler may free the button; nothing is touched afterwards.
  vcl::SetTimer(Handle(), kRepeatTimer, vcl::UINT(repeatingInterval_));
  Click();
}

void TSknCustomButton::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TButton::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  // The pointers must be dropped before the component is gone. The list goes through its setter,
  // which also detaches the change link.
  if (AComponent == dropDownMenu_) dropDownMenu_ = nullptr;
  if (AComponent == imageList_) SetImageList(nullptr);
}

void TSknCustomButton::Loaded() {
  vcl::TButton::Loaded();
  // ImageListChanged does nothing while loading, so the glyph is fetched from the list now.
  if (imageList_) ImageListChanged(nullptr);
}

void TSknCustomButton::SetImageList(TSknCustomImageList* Value) {
  // Needs both the old and the new list, so it runs before the member is overwritten.
  SknRelink(this, imageList_, Value, imageLink_);
  imageList_ = Value;
  ImageListChanged(nullptr);
}

void TSknCustomButton::SetImageIndex(int Value) {
  // A negative index is ignored and the previous one stays.
  if (Value < 0 || Value == imageIndex_) return;
  imageIndex_ = Value;
  if (imageList_) ImageListChanged(nullptr);
}

void TSknCustomButton::SetListIndex(int Value) {
  if (Value < 0 || Value == listIndex_) return;
  listIndex_ = Value;
  if (imageList_) ImageListChanged(nullptr);
}

void TSknCustomButton::ImageListChanged(TObject*) {
  if (IsLoading()) return;
  if (!imageList_ || !imageList_->IsValidImage(listIndex_, imageIndex_)) {
    // An invalid index clears the glyph. With no list at all the glyph is left alone, so a picture
    // that was assigned directly survives.
    if (imageList_) glyph_->SetGlyph(nullptr);
  } else {
    TBitmap image;
    imageList_->GetBitmap(listIndex_, imageIndex_, &image);
    glyph_->SetGlyph(&image);
  }
  Invalidate();
}

void TSknCustomButton::Click() {
  if (dropDownMenu_ && !menuShowing_) {
    // The menu replaces the button's own click: no modal result.
    if (OnClick) OnClick(this);
    // DropDown checks the menu again, since the OnClick handler may have removed it.
    DropDown();
    return;
  }
  vcl::TButton::Click();
}

void TSknCustomButton::DropDown() {
  // menuShowing_ blocks a second menu while the first is open; in that case Click runs as an
  // ordinary click.
  if (!dropDownMenu_ || menuShowing_) return;
  if (!defaultLook_) SetFocus();
  // Shows the button pressed, and Repaint draws it at once, because the menu is about to take over
  // the message loop.
  Perform(vcl::BM_SETSTATE, 1);
  Repaint();
  menuShowing_ = true;
  if (onDropDown_) onDropDown_(this);
  // For a 75 x 25 button with indent 0, the menu opens at (75, 0) to the right or at (0, 25)
  // below, converted to screen coordinates.
  const vcl::TPoint at = dropDownRight_ ? ClientToScreen(vcl::Point(Width(), dropDownIndent_))
                                        : ClientToScreen(vcl::Point(dropDownIndent_, Height()));
  // The handle is kept in a local variable because a menu command may destroy the button. After
  // Popup, members may be used only if IsWindow confirms it, also on the exception path.
  const vcl::HWND self = Handle();
  try {
    dropDownMenu_->Popup(at.X, at.Y);
  } catch (...) {
    if (vcl::IsWindow(self)) menuShowing_ = false;
    throw;
  }
  if (!vcl::IsWindow(self)) return;  // a menu item freed the button
  // Mouse messages left over from the menu are discarded, so that the click that closed it does
  // not open it again.
  vcl::RemovePendingMessages(self, vcl::WM_MOUSEFIRST, vcl::WM_MOUSEWHEEL);
  if (vcl::HWND capture = vcl::GetCapture()) vcl::SendMessage(capture, vcl::WM_CANCELMODE, 0, 0);
  menuShowing_ = false;
  // Back to the normal state, so that the next mouse entry raises OnMouseEnter again.
  drawState_ = 0;
  Perform(vcl::BM_SETSTATE, 0);
}

void TSknCustomButton::DrawCaptionAndGlyph(TCanvas* Canvas, const TRect& Rect,
                                           vcl::UINT TextFlags) {
  const Word flags = Word((Enabled() ? sglEnabled : 0x0001) | sglSunkenDisabled);
  // Without UseCaption an empty text is passed, which leaves the glyph alone to be laid out.
  glyph_->Draw(Canvas, useCaption_ ? Caption() : std::string(), TextFlags, multiLine_, flags,
               buttonLayout_, drawState_, Rect, fontFX_);
}

void TSknCustomButton::DrawItem(const vcl::TDrawItemStruct& dis) {
  TCanvas* canvas = dis.hDC;
  TCanvas* was = drawCanvas_;
  drawCanvas_ = canvas;
  // Restores the previous canvas on every way out, including an exception, so a nested drawing
  // does not leave drawCanvas_ pointing at a finished one.
  struct Unbind {
    TCanvas*& slot;
    TCanvas* was;
    ~Unbind() { slot = was; }
  } unbind{drawCanvas_, was};
  TRect r = vcl::Rect(0, 0, Width(), Height());
  // The order sets the priority: disabled before pressed, pressed before hover. Dispatch later
  // reads the stored state.
  if (!Enabled()) drawState_ = 1;
  else if (dis.itemState & vcl::ODS_SELECTED) drawState_ = 4;
  else if (mouseOver_) drawState_ = 2;
  else drawState_ = 0;
  // The bits add up: a default button with focus under the pointer, not themed, gets 3 | 0x20 |
  // 0x40 = 0x63.
  Word options = defaultLook_ && Enabled() ? 3 : 1;
  if (dis.itemState & vcl::ODS_FOCUS) options |= 0x20;
  if (mouseOver_) options |= 0x40;
  if (IsThemed()) options |= 0x200;
  // A transparent style shows what lies behind the button, else its Color.
  if (TransparentStyle() && !(HasBackground() && PaintBackground(canvas, r, vcl::TPoint(0, 0)))) {
    canvas->Brush()->SetStyle(vcl::bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
  }
  SknDrawButtonFace(this, canvas, mouseOver_, nullptr, Color(), options, drawState_, buttonStyle_,
                    r);
  if (buttonStyle_ != ubsCombo) {
    canvas->Font()->Assign(*Font());
    DrawCaptionAndGlyph(canvas, r, 0);
  } else {
    // The combo look shows just an arrow, described by a temporary layout; caption, glyph and the
    // button's own layout are not used.
    TSknButtonLayout layout;
    layout.SetArrow(true);
    layout.SetArrowSize(4);
    layout.SetArrowIndent(-1);
    if (drawState_ == 2) layout.SetArrowColor(vcl::clHighlight);
    SknDrawTextAndGlyphBitmap(canvas, "", nullptr, r, nullptr, nullptr, &layout, false, false,
                              false, Word((Enabled() ? 0x0002 : 0x0001) | 0x0004), 0);
  }
}

void TSknCustomButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case vcl::CN_DRAWITEM:
      if (auto* dis = reinterpret_cast<vcl::TDrawItemStruct*>(m.LParam); dis && dis->hDC)
        DrawItem(*dis);
      // Reported as handled even without a canvas, so the base class does not draw as well.
      m.Result = 1;
      return;
    case vcl::CN_MEASUREITEM:
      if (auto* mis = reinterpret_cast<vcl::TMeasureItemStruct*>(m.LParam)) {
        mis->itemWidth = vcl::UINT(Width());
        mis->itemHeight = vcl::UINT(Height());
      }
      m.Result = 1;
      return;
    case vcl::WM_ERASEBKGND:
      if (TransparentStyle()) {
        m.Result = 1;  // DrawItem paints the background
        return;
      }
      break;
    case vcl::CM_MOUSEENTER:
      vcl::TButton::Dispatch(m);
      if (IsDesigning()) return;
      // The event is raised only from the normal state, so a button last drawn as disabled or
      // pressed stays silent.
      if (drawState_ == 0 && OnMouseEnter) OnMouseEnter(this);
      if (!mouseOver_) {
        mouseOver_ = true;
        Redraw();
      }
      return;
    case vcl::CM_MOUSELEAVE:
      vcl::TButton::Dispatch(m);
      if (IsDesigning()) return;
      if (OnMouseExit) OnMouseExit(this);
      if (mouseOver_) {
        mouseOver_ = false;
        // Reset by hand, because a deferred repaint would update the state only later.
        drawState_ = 0;
        Redraw();
      }
      if (hideHint_ && vcl::Application) vcl::Application->HideHint();
      return;
    case vcl::WM_LBUTTONDBLCLK:
      // Without this, every second click of a quick series would be lost as a double-click. The
      // message is changed before the base class sees it.
      m.Msg = vcl::WM_LBUTTONDOWN;  // a second press
      [[fallthrough]];
    case vcl::WM_LBUTTONDOWN:
      vcl::TButton::Dispatch(m);
      // The base handles the press first; then the timer starts with the longer or shorter initial
      // delay. The flag keeps a second press from restarting it.
      if (repeatedClick_ && !repeating_) {
        repeating_ = true;
        vcl::SetTimer(Handle(), kRepeatTimer, vcl::UINT(repeatingDelay_));
      }
      return;
    case vcl::WM_LBUTTONUP:
      vcl::TButton::Dispatch(m);
      if (repeatedClick_) StopRepeat();
      return;
    case vcl::WM_TIMER:
      if (m.WParam == kRepeatTimer) {
        // With the pointer off the button the timer keeps running without clicking, so the repeat
        // resumes when the pointer returns.
        if (repeating_ && mouseOver_) DoRepeatClick();
        return;
      }
      break;
    default: break;
  }
  vcl::TButton::Dispatch(m);
}

// A list of the global container is stored by its reference string ("Internal"). Legacy styles
// are read and never written: "Style" by its old names, "ExtStyle" as a button style
// identifier; an unknown old name changes nothing.
void TSknCustomButton::DefineProperties(vcl::TFiler* Filer) {
  vcl::TButton::DefineProperties(Filer);
  // Written only when the list belongs to the global container; the last argument decides that.
  Filer->DefineProperty(
      "Internal", [this](vcl::TReader* Reader) { SetImageList(SknReadGlobalListRef(Reader)); },
      [this](vcl::TWriter* Writer) { SknWriteGlobalListRef(Writer, imageList_); },
      imageList_ && SknIsGlobalList(imageList_));
  // A null writer and false make this entry read-only.
  Filer->DefineProperty(
      "Style",
      [this](vcl::TReader* Reader) {
        const std::string name = Reader->ReadIdent();
        // The old names map to the style values as the old library numbered them.
        if (name == "nbsAutoDetect") SetButtonStyle(ubsWin40);
        else if (name == "nbsWin31") SetButtonStyle(TSknUserButtonStyle(1));
        else if (name == "nbsWin40") SetButtonStyle(TSknUserButtonStyle(2));
      },
      nullptr, false);
  Filer->DefineProperty(
      "ExtStyle",
      [this](vcl::TReader* Reader) {
        // Both start from the current values, so whatever the reader does not set stays unchanged.
        TSknUserButtonStyle style = buttonStyle_;
        bool xp = ctlXP_;
        SknReadButtonStyle(Reader, style, xp);
        SetButtonStyle(style);
        SetCtlXP(xp);
      },
      nullptr, false);
}

TSknButton::TSknButton(TComponent* AOwner) : TSknCustomButton(AOwner) {}

void TSknButton::SetDropDownMenu(vcl::TPopupMenu* Value) {
  if (dropDownMenu_ == Value) return;
  // The old menu is released and the new one registered, so that Notification can clear the
  // pointer when the menu is destroyed.
  if (dropDownMenu_) RemoveFreeNotification(dropDownMenu_);
  dropDownMenu_ = Value;
  if (dropDownMenu_) FreeNotification(dropDownMenu_);
}

}  // namespace korvane::widgets
