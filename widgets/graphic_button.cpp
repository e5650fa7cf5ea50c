// The windowless push button's state machine.
#include "widgets/graphic_button.h"

#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "widgets/labels.h"

namespace korvane::widgets {

namespace {

// Runs a step when the scope ends, however it ends.
template <class F> struct AtExit {
  F f;
  ~AtExit() { f(); }
};
// Lets AtExit done{lambda} work out F by itself: a closure type has no name to write, and C++17
// does not deduce one for an aggregate without such a guide.
template <class F> AtExit(F) -> AtExit<F>;

// The bytes are state constants: 0 is bsUp, 2 is bsHot and, in the next function, 3 is bsLatched.
// Both orders match, so going into the hot state and coming out of it are judged alike in
// SetState.
bool UpHotPair(vcl::Byte A, vcl::Byte B) { return (A == 0 && B == 2) || (A == 2 && B == 0); }
bool HotLatchedPair(vcl::Byte A, vcl::Byte B) { return (A == 2 && B == 3) || (A == 3 && B == 2); }

}  // namespace

TSknBaseGraphicButton::TSknBaseGraphicButton(TComponent* AOwner)
    : TSknBaseControl(AOwner),
      buttonLayout_(new TSknButtonLayout),
      fontFX_(new TSknFxCaption),
      glyph_(new TSknGlyph) {
  ControlStyle = (ControlStyle | csCaptureMouse | csOpaque | csDoubleClicks) &
                 ~unsigned(csSetCaption);
  // FontChanged receives the effect object as its source here and Font() from the other overload;
  // it relies on that difference to decide which of the two gives way.
  fontFX_->OnChange = [this](TObject* s) { FontChanged(s); };
  glyph_->OnChange = [this](TObject* s) { Changed(s); };
  buttonLayout_->OnChange = [this](TObject* s) { Changed(s); };
  SetColor(vcl::clWindow);
  SetBounds(Left(), Top(), 25, 25);
}

TSknBaseGraphicButton::~TSknBaseGraphicButton() {
  // The timers' callbacks capture this, so the timers go before the objects their handlers could
  // still reach.
  hotTimer_.reset();
  repeatTimer_.reset();
  stoppedTimers_.clear();
  // The three helpers are owned through raw pointers. Their callbacks are cut first so that no
  // change reported during teardown calls back into a button that is half destroyed.
  buttonLayout_->OnChange = nullptr;
  glyph_->OnChange = nullptr;
  fontFX_->OnChange = nullptr;
  delete buttonLayout_;
  delete glyph_;
  delete fontFX_;
}

// ---- Properties

void TSknBaseGraphicButton::SetPressed(bool Value) {
  if (groupIndex_ == 0) Value = false;
  // With allowAllUp_ off, a latched button ignores this setter. It is released by ButtonPressed
  // instead, which writes pressed_ directly when another button of the group latches.
  if (Value == pressed_ || (pressed_ && !allowAllUp_)) return;
  pressed_ = Value;
  // The state is written directly, so prevState_ and the hot timer stay as they were; Invalidate
  // takes care of the repaint.
  state_ = Value ? bsLatched : bsUp;
  Invalidate();
  // Sent last because the receivers read pressed_ from this object, not from the message.
  if (Value) UpdateExclusive();
}

void TSknBaseGraphicButton::SetGroupIndex(int Value) {
  if (Value == groupIndex_) return;
  groupIndex_ = Value;
  UpdateExclusive();
}

void TSknBaseGraphicButton::SetAllowAllUp(bool Value) {
  if (Value == allowAllUp_) return;
  allowAllUp_ = Value;
  UpdateExclusive();
}

void TSknBaseGraphicButton::UpdateExclusive() {
  vcl::TWinControl* parent = Parent();
  // Group 0 means no group, and without a parent there are no siblings to tell.
  if (groupIndex_ == 0 || !parent) return;
  vcl::TMessage m{};
  m.Msg = CM_BUTTONPRESSED;
  m.WParam = vcl::WPARAM(groupIndex_);
  // The cast to TObject* comes before the conversion to an integer because ButtonPressed turns the
  // number back into a TObject*. Another pointer type could carry a different address under the
  // cast.
  m.LParam = vcl::LPARAM(static_cast<vcl::TObject*>(this));
  parent->Broadcast(m);
}

void TSknBaseGraphicButton::ButtonPressed(vcl::TMessage& Message) {
  if (int(Message.WParam) != groupIndex_) return;
  auto* sender = dynamic_cast<TSknBaseGraphicButton*>(reinterpret_cast<vcl::TObject*>(Message.LParam));
  // The sender gets its own broadcast too and must not unlatch itself.
  if (!sender || sender == this) return;
  // Messages sent for a changed group or AllowAllUp also arrive here, so a sibling is released
  // only if the sender is really latched.
  if (sender->pressed_ && pressed_) {
    pressed_ = false;
    // A hot button stays hot only when its style has a hot look; otherwise it falls back to up, or
    // to disabled if it cannot be used.
    state_ = state_ == bsHot && HasHotLook() ? bsHot : Enabled() ? bsUp : bsDisabled;
    Invalidate();
  }
  // Copied directly instead of through SetAllowAllUp, which would start another broadcast from
  // each receiver.
  allowAllUp_ = sender->allowAllUp_;
}

void TSknBaseGraphicButton::SetDropDownIndent(int Value) {
  if (Value == dropDownIndent_) return;
  dropDownIndent_ = Value;
  Changed();
}

void TSknBaseGraphicButton::SetDropDownRight(bool Value) {
  if (Value == dropDownRight_) return;
  dropDownRight_ = Value;
  Changed();
}

void TSknBaseGraphicButton::SetUseCaption(bool Value) {
  if (Value == useCaption_) return;
  useCaption_ = Value;
  Changed();
}

void TSknBaseGraphicButton::SetEnterColor(TColor Value) {
  if (Value == enterColor_) return;
  enterColor_ = Value;
  Changed();
}

void TSknBaseGraphicButton::SetEnterColorChange(bool Value) {
  if (Value == enterColorChange_) return;
  enterColorChange_ = Value;
  Changed();
}

void TSknBaseGraphicButton::SetMultiLine(bool Value) {
  if (Value == multiLine_) return;
  multiLine_ = Value;
  Changed();
}

void TSknBaseGraphicButton::SetTransparent(bool Value) {
  transparent_ = Value;
  // An opaque control promises to fill its whole rectangle, so the flag has to go when whatever
  // lies behind should show through.
  if (Value)
    ControlStyle &= ~unsigned(csOpaque);
  else
    ControlStyle |= csOpaque;
  Invalidate();
}

void TSknBaseGraphicButton::SetGlyph(TBitmap* Value) {
  // A glyph set by hand replaces the one from an image list, so the list is detached first. During
  // loading it stays attached.
  if (!IsLoading() && ImageList()) SetImageList(nullptr);
  glyph_->SetGlyph(Value);
  Invalidate();
}

void TSknBaseGraphicButton::SetNumGlyphs(TSknNumGlyphs Value) {
  if (Value == glyph_->NumGlyphs()) return;
  glyph_->SetNumGlyphs(Value);
  Invalidate();
}

void TSknBaseGraphicButton::SetDropDownMenu(vcl::TPopupMenu* Value) {
  if (Value == dropDownMenu_) return;
  // The notification is moved from the old menu to the new one, so that Notification can clear the
  // pointer when the menu is destroyed.
  if (dropDownMenu_) RemoveFreeNotification(dropDownMenu_);
  dropDownMenu_ = Value;
  if (Value) FreeNotification(Value);
  UpdateComboActive();
  if (dropDownCombo_) Changed();
}

void TSknBaseGraphicButton::UpdateComboActive() {
  // This is a derived value and has to be recomputed when either input changes.
  // SetDropDownComboValue only stores its flag, so comboActive_ keeps its old result until this
  // runs.
  comboActive_ = dropDownMenu_ && dropDownCombo_;
}

bool TSknBaseGraphicButton::HasHotLook() { return glyph_->Style() == 1; }

// ---- State machine

void TSknBaseGraphicButton::SetState(vcl::Byte NewState, bool Force) {
  // (There are no MDI forms, so the rule for buttons on an inactive MDI form never applies.)
  if (NewState == state_ && !Force) return;
  // The state changes even when painting is skipped. Painting is left out only for the two kinds
  // of change below, where the face would look the same.
  bool needPaint = true;
  // Up and hot look alike only if nothing tells them apart: no hot style, no differing face, at
  // most two glyphs and no enter color in use.
  if (glyph_->Style() != 1 && !HotFaceDiffers() && NumGlyphs() <= 2 &&
      !(hotTrack_ && enterColorChange_) && !AlwaysRepaintHot() && UpHotPair(state_, NewState))
    needPaint = false;
  if (NumGlyphs() < 3 && HotLatchedPair(state_, NewState)) needPaint = false;
  const vcl::Byte old = state_;
  // Remembers what to go back to when the hot state ends. Latched to hot (3 to 2) keeps 3, while
  // pushed to hot (4 to 2) stores bsUp, so that leaving the button never brings back a pushed
  // look.
  prevState_ = NewState == bsHot && state_ != bsLatched ? bsUp : state_;
  state_ = NewState;
  if (needPaint && Visible() && Parent()) {
    // A button that fills its own background, or gets it from the parent, can paint at once.
    // Otherwise whatever is behind it has to be redrawn first, which Invalidate leaves to the next
    // paint cycle.
    if (!transparent_ || UsesParentBackground())
      Paint();
    else
      Invalidate();
  }
  if (hotTrack_) {
    // The timer lives only as long as the hot state. This may run inside the timer's own handler,
    // through CheckMouseLeft, hence StopTimer and not a plain reset.
    if (old == bsHot && NewState != bsHot) StopTimer(hotTimer_);
    if (NewState == bsHot && !pressed_ && !hotTimer_)
      hotTimer_ = std::make_unique<TSknTimer>(
          100, [this](TObject* Timer) { RunTimer(Timer, &TSknBaseGraphicButton::CheckMouseLeft); },
          true, useGlobalTimer_);
  }
}

void TSknBaseGraphicButton::StopTimer(std::unique_ptr<TSknTimer>& Timer) {
  if (!Timer) return;
  // Freeing the running timer would destroy the callback that is still executing. Either way Timer
  // is empty afterwards, so the caller can put a new one in its place.
  if (static_cast<vcl::TObject*>(Timer.get()) != runningTimer_) {
    Timer.reset();
    return;
  }
  // The timer whose handler runs now: stopped now, freed when its handler has returned.
  Timer->SetEnabled(false);
  stoppedTimers_.push_back(std::move(Timer));
}

void TSknBaseGraphicButton::RunTimer(vcl::TObject* Timer, void (TSknBaseGraphicButton::*Handler)()) {
  stoppedTimers_.clear();  // their handlers have returned
  runningTimer_ = Timer;
  // Clears the mark even if the handler throws; a mark left behind would stop MouseDown from
  // freeing parked timers.
  AtExit done{[this] { runningTimer_ = nullptr; }};
  (this->*Handler)();
}

bool TSknBaseGraphicButton::PointInButton(int X, int Y) {
  return X >= 0 && X <= Width() && Y >= 0 && Y <= Height();
}

bool TSknBaseGraphicButton::Inside(int X, int Y) {
  // With AllowTransparency on, the virtual PointInButton decides, so a derived class can give the
  // button another shape.
  if (allowTransparency_) return PointInButton(X, Y);
  return X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

bool TSknBaseGraphicButton::CursorInside() {
  TPoint p;
  // A position that cannot be read counts as outside, so CheckMouseLeft then ends the hot state.
  if (!vcl::GetCursorPos(p)) return false;
  p = ScreenToClient(p);
  return Inside(p.X, p.Y);
}

void TSknBaseGraphicButton::CheckMouseLeft() {
  if (Enabled() && !pressed_ && !CursorInside()) SetState(bsUp);
}

void TSknBaseGraphicButton::DoRepeatClick() {
  // At the first call, from MouseDown, there is usually no timer yet and only the click happens.
  // The first tick then swaps the delay for the shorter interval: with the defaults, a click on
  // the press, the next after 500, the following ones 100 apart.
  if (repeatTimer_) repeatTimer_->SetInterval(repeatingInterval_);
  Click();
}

void TSknBaseGraphicButton::StartRepeat() {
  // Goes through StopTimer because assigning over the old timer would free it even while its
  // handler runs.
  StopTimer(repeatTimer_);
  repeatTimer_ = std::make_unique<TSknTimer>(
      repeatingDelay_,
      [this](TObject* Timer) { RunTimer(Timer, &TSknBaseGraphicButton::RepeatTick); }, true,
      useGlobalTimer_);
}

void TSknBaseGraphicButton::RepeatTick() {
  // Dragging off the button sets it to bsUp, so ticks pass without a click. The timer keeps
  // running, and clicks resume once the mouse is back and the state is bsPushed again.
  if (state_ == bsPushed) DoRepeatClick();
}

void TSknBaseGraphicButton::DropDown() {
  // The state doubles as a guard against opening the menu a second time while it is already
  // showing.
  if (!dropDownMenu_ || state_ == bsMenuOpen) return;
  SetState(bsMenuOpen);
  // Called before the popup, which gives the handler a chance to fill or change the menu.
  if (OnDropDown) OnDropDown(this);
  // With a 25 by 25 button and no indent, the menu opens at client point (0, 25), or at (25, 0)
  // when placed on the right.
  const TPoint at = dropDownRight_ ? ClientToScreen(TPoint{Width(), dropDownIndent_})
                                   : ClientToScreen(TPoint{dropDownIndent_, Height()});
  dropDownMenu_->Popup(at.X, at.Y);
  // Clicks made on the menu must not reach the button afterwards.
  vcl::RemovePendingMessages(nullptr, vcl::WM_MOUSEFIRST, vcl::WM_MOUSEWHEEL);
  if (vcl::HWND capture = vcl::GetCapture()) vcl::SendMessage(capture, vcl::WM_CANCELMODE, 0, 0);
  SetState(bsHot);
}

void TSknBaseGraphicButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                      int Y) {
  TSknBaseControl::MouseDown(Button, Shift, X, Y);
  if (allowTransparency_ && !PointInButton(X, Y)) return;
  vcl::Byte n = state_;
  if (!Enabled() || Button != vcl::mbLeft) return;
  // A handler that runs a message loop, such as a click that opens a dialog, can let a press in
  // while its timer is still in use. Parked timers are therefore freed only when no handler is
  // active.
  if (!runningTimer_) stoppedTimers_.clear();
  // Captures n by reference, so each return below applies whatever n holds by then. After DropDown
  // this replaces its final bsHot with the state the button had at the press.
  AtExit done{[&] { SetState(n); }};
  if (dropDownMenu_) {
    if (state_ == bsMenuOpen) {
      n = bsHot;
      return;
    }
    // In combo mode only the strip at the right edge opens the menu: with a client width of 25 and
    // the default strip of 12, X from 13 up opens it and smaller values push the button.
    if (!comboActive_ || X >= ClientWidth() - dropDownComboWidth_) {
      DropDown();
      return;
    }
  }
  mouseIsDown_ = true;
  // A latched group button that is shown hot returns to its latched look instead of being pushed.
  if (prevState_ == bsLatched && state_ == bsHot && groupIndex_ != 0) {
    n = bsLatched;
  } else if (!pressed_) {
    n = bsPushed;
    if (repeatedClick_) {
      // The first click runs before the button becomes bsPushed, because SetState(n) waits for the
      // end of the scope.
      DoRepeatClick();
      StartRepeat();
    }
  }
}

void TSknBaseGraphicButton::MouseMove(vcl::TShiftState Shift, int X, int Y) {
  if (state_ == bsMenuOpen) return;
  TSknBaseControl::MouseMove(Shift, X, Y);
  if (!Enabled()) return;
  vcl::Byte n = state_;
  bool inside;
  if (allowTransparency_) {
    inside = PointInButton(X, Y);
    // A latched group button keeps its latched look under the mouse.
    if (inside && hotTrack_ && (groupIndex_ == 0 || state_ != bsLatched))
      n = bsHot;
    else if (state_ == bsHot)
      n = prevState_;
  } else {
    inside = X >= 0 && X <= ClientWidth() && Y >= 0 && Y <= ClientHeight();
  }
  // While the button is held, this overrides the hot choice above: for a button outside a group,
  // dragging off gives bsUp and coming back gives bsPushed. A group button that is not pushed is
  // left alone outside.
  if (mouseIsDown_ && (inside || groupIndex_ == 0 || state_ == bsPushed))
    n = inside ? (pressed_ ? bsLatched : bsPushed) : bsUp;
  SetState(n);
  if (inside && state_ != bsHot) {
    // The class name selects the base version; this class's own override would set states itself.
    TSknBaseControl::DoMouseEnter();
    if (state_ == bsUp && hotTrack_) SetState(bsHot);
  }
}

void TSknBaseGraphicButton::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                                    int Y) {
  if (state_ == bsMenuOpen) return;
  TSknBaseControl::MouseUp(Button, Shift, X, Y);
  // A press that opened the menu returned before setting mouseIsDown_, so its release ends here
  // without a click.
  if (!mouseIsDown_) return;
  mouseIsDown_ = false;
  bool suppress = false;
  if (repeatedClick_) StopTimer(repeatTimer_);
  const bool inside = Inside(X, Y);
  vcl::Byte n = state_ == bsDisabled || state_ == bsDisabledLatched ? state_ : bsUp;
  if (groupIndex_ != 0) {
    if (inside) {
      // A latched button that may not be released ignores the click altogether, OnClick included.
      if (state_ == bsLatched && !allowAllUp_) return;
      SetPressed(!pressed_);
      if (hotTrack_)
        n = pressed_ ? state_ : bsUp;
      else
        suppress = true;
    } else if (pressed_) {
      n = bsLatched;
    }
  } else if (inside && hotTrack_ && state_ != bsDisabled && state_ != bsDisabledLatched) {
    n = bsHot;
  }
  if (!inside && !suppress) SetState(n);
  if (!inside) return;
  // The state settles before Click, so an OnClick handler finds the button already released.
  if (NumGlyphs() < 3 && glyph_->Style() != 1 && !suppress) SetState(n);
  // A repeating button has already clicked on the press and on the ticks.
  if (!repeatedClick_) Click();
  if (NumGlyphs() > 2 || HasHotLook()) {
    // Asked again after Click, since the handler may have taken long enough for the cursor to
    // leave. The state is read again too, so a button disabled by its handler keeps its disabled
    // look.
    const bool cursorInside = CursorInside();
    if (!suppress && state_ != bsDisabled && state_ != bsDisabledLatched) {
      if (cursorInside) {
        hotCheckMarker_ = n == bsUp;
        SetState(n == bsUp ? bsHot : n);
        hotCheckMarker_ = false;
      } else {
        SetState(n);
      }
    }
  }
}

void TSknBaseGraphicButton::DoMouseEnter() {
  // Entering the rectangle need not mean entering the shape, so in this mode MouseMove decides.
  if (allowTransparency_) return;
  TSknBaseControl::DoMouseEnter();
  if (IsDesigning() || !hotTrack_ || !Enabled()) return;
  if (state_ == bsUp || (state_ == bsLatched && HotWhenDown())) {
    // The state stays bsLatched, so without the force flag SetState would return before painting.
    if (pressed_)
      SetState(bsLatched, true);
    else
      SetState(bsHot);
  }
}

void TSknBaseGraphicButton::DoMouseExit() {
  TSknBaseControl::DoMouseExit();
  if (!IsDesigning() && (state_ == bsHot || (state_ == bsLatched && HotWhenDown()))) {
    if (pressed_)
      SetState(bsLatched, true);
    else
      SetState(prevState_);
  }
  if (hideHint_ && vcl::Application) vcl::Application->HideHint();
}

void TSknBaseGraphicButton::Click() {
  if (OnClick) OnClick(this);
}

void TSknBaseGraphicButton::DialogChar(vcl::TMessage& Message) {
  vcl::TWinControl* parent = Parent();
  if (!SknIsAccel(unsigned(Message.WParam), Caption()) || !Enabled() || !Visible() || !parent ||
      !parent->Enabled() || !parent->Showing())
    return;
  if (dropDownMenu_) {
    if (state_ == bsMenuOpen)
      SetState(bsHot);
    else
      DropDown();
  } else if (groupIndex_ != 0) {
    // Same rule as for the mouse: a latched button stays down unless AllowAllUp lets it go.
    if (allowAllUp_ || state_ != bsLatched) {
      if (hotTrack_) {
        SetPressed(!pressed_);
        if (pressed_) {
          SetState(bsLatched);
          Click();
        } else {
          SetState(bsUp);
        }
      } else {
        SetPressed(!pressed_);
      }
    }
  } else {
    Click();
  }
  // Marks the key as used. The early return above leaves the result untouched, so another control
  // can still claim the key.
  Message.Result = 1;
}

void TSknBaseGraphicButton::EnabledChanged() {
  TSknBaseControl::EnabledChanged();
  // The look is rebuilt from pressed_, so the latch survives being disabled: 3 becomes 7 and back,
  // 0 becomes 1 and back.
  if (Enabled())
    state_ = pressed_ ? bsLatched : bsUp;
  else
    state_ = pressed_ ? bsDisabledLatched : bsDisabled;
  Invalidate();
}

void TSknBaseGraphicButton::FontChanged(TObject* Source) {
  // A font set on the button itself ends its following of the parent's font.
  if (Source == Font()) SetParentFont(false);
  if (IsLoading()) return;
  Canvas()->Font()->Assign(*Font());
  // Only TrueType fonts can be drawn at an angle, so one side has to give way. If the font was
  // just changed, the angle is dropped; if the effect was changed, the angle stays and the font
  // becomes Arial.
  if (fontFX_->Angle() != 0 && !SknCanvasIsTrueType(Canvas())) {
    if (Source == Font())
      fontFX_->SetAngle(0);
    else
      Font()->SetName("Arial");
  }
  Changed();
}

void TSknBaseGraphicButton::TextChanged() {
  if (transparent_ || !UsesParentBackground()) {
    Invalidate();
    return;
  }
  if (Visible() && Parent()) Paint();
}

void TSknBaseGraphicButton::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case CM_BUTTONPRESSED: ButtonPressed(Message); return;
    case vcl::CM_DIALOGCHAR: DialogChar(Message); return;
    case vcl::WM_LBUTTONDBLCLK:
      TSknBaseControl::Dispatch(Message);
      if (pressed_) DblClick();
      return;
    default: TSknBaseControl::Dispatch(Message);
  }
}

void TSknBaseGraphicButton::Loaded() {
  TSknBaseControl::Loaded();
  UpdateComboActive();
}

void TSknBaseGraphicButton::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknBaseControl::Notification(AComponent, Operation);
  // Without this the button would keep a pointer to a destroyed menu.
  if (Operation == vcl::opRemove && AComponent == dropDownMenu_) {
    dropDownMenu_ = nullptr;
    UpdateComboActive();
  }
}

void TSknBaseGraphicButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TSknBaseControl::ActionChange(Sender, CheckDefaults);
  auto* action = dynamic_cast<vcl::TCustomAction*>(Sender);
  if (!action || !ActionImageAllowed()) return;
  vcl::TActionList* list = action->ActionList();
  vcl::TCustomImageList* images = list ? list->Images() : nullptr;
  const int index = action->ImageIndex();
  // An action without a list, or with an index outside it, has no picture. The glyph is then
  // cleared, unless the action is still loading and may get one later.
  if (images && index >= 0 && index < images->Count()) {
    TBitmap picture(images->Width(), images->Height());
    // Filled first, so that pixels the image does not cover have a known color.
    picture.Canvas()->Brush()->SetColor(vcl::clFuchsia);
    picture.Canvas()->FillRect(TRect(0, 0, images->Width(), images->Height()));
    images->Draw(picture.Canvas(), 0, 0, index);
    glyph_->SetGlyph(&picture);
  } else if (!action->IsLoading()) {
    glyph_->SetGlyph(nullptr);
  }
  Invalidate();
}

void TSknBaseGraphicButton::ImageListChanged(TObject*) {
  if (ImageMissing()) {
    glyph_->SetGlyph(nullptr);
  } else {
    TBitmap image;
    ImageList()->GetBitmap(ListIndex(), ImageIndex(), &image);
    glyph_->SetGlyph(&image);
  }
  Invalidate();
}

// ---- Drawing

void TSknBaseGraphicButton::DrawCaptionAndGlyph(TCanvas* ACanvas, const TRect& Rect) {
  ACanvas->Font()->Assign(*Font());
  // The range 2 to 6 covers hot, latched, pushed and menu open; up (0) and the two disabled states
  // (1 and 7) keep the font's own color.
  if (state_ >= bsHot && state_ <= bsMenuOpen && hotTrack_ && enterColorChange_)
    ACanvas->Font()->SetColor(enterColor_);
  const Word flags = Word((Enabled() ? sglEnabled : 0x0001) | sglSunkenDisabled);
  glyph_->Draw(ACanvas, DrawnCaption(), 0, multiLine_, flags, buttonLayout_, state_, Rect,
               fontFX_);
}

void TSknBaseGraphicButton::GetContentBounds(TRect& Rect) {
  TRect glyphRect;
  TBitmap* g = Glyph();
  // An empty glyph is passed on as no canvas and an empty rectangle, which leaves the caption
  // alone to be measured.
  TCanvas* gc = g->Empty() ? nullptr : g->Canvas();
  if (gc) glyphRect = TRect(0, 0, g->Width(), g->Height());
  const TSknGlyphTextRects r = SknDrawTextAndGlyph(
      Canvas(), DrawnCaption(), fontFX_, Rect, gc, glyphRect, nullptr, g->TransparentColor(),
      buttonLayout_, multiLine_, true, transparent_, sglMeasureOnly, 0);
  // Rect goes in as the space available and comes out as the space the content takes.
  Rect = r.Bounds;
}

}  // namespace korvane::widgets
