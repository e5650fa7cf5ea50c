// The windowless push button of the library (unit SknBaseGraphicButton): a glyph, a caption with
// text effects, and the state machine that turns mouse and keyboard input into the button's
// look, a latched state inside a group of buttons, clicks, repeated clicks and a drop-down menu.
// The speed button and the 3D effect button derive from it and differ in how they paint.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/menus.h"
#include "widgets/application.h"
#include "widgets/captions.h"
#include "widgets/control_bases.h"
#include "widgets/glyph.h"
#include "widgets/text_glyph.h"

namespace korvane::widgets {

// Sent to the controls of a button's parent when a group button latches: WParam the group,
// LParam the button.
constexpr vcl::UINT CM_BUTTONPRESSED = 0xB018;

// Visual states.
constexpr vcl::Byte bsUp = 0, bsDisabled = 1, bsHot = 2, bsLatched = 3, bsPushed = 4,
                    bsMenuOpen = 6, bsDisabledLatched = 7;

class TSknBaseGraphicButton : public TSknBaseControl {
 public:
  explicit TSknBaseGraphicButton(TComponent* AOwner);
  ~TSknBaseGraphicButton() override;

  // The latched state of a group button; a button outside a group is never latched, and a
  // latched one without AllowAllUp is not released here.
  bool Pressed() const { return pressed_; }
  void SetPressed(bool Value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int Value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool Value);
  bool RepeatedClick() const { return repeatedClick_; }
  void SetRepeatedClick(bool Value) { repeatedClick_ = Value; }
  Word RepeatingDelay() const { return repeatingDelay_; }
  void SetRepeatingDelay(Word Value) { repeatingDelay_ = Value; }
  Word RepeatingInterval() const { return repeatingInterval_; }
  void SetRepeatingInterval(Word Value) { repeatingInterval_ = Value; }
  bool DropDownCombo() const { return dropDownCombo_; }
  int DropDownComboWidth() const { return dropDownComboWidth_; }
  int DropDownIndent() const { return dropDownIndent_; }
  void SetDropDownIndent(int Value);
  vcl::TPopupMenu* DropDownMenu() const { return dropDownMenu_; }
  void SetDropDownMenu(vcl::TPopupMenu* Value);
  bool DropDownRight() const { return dropDownRight_; }
  void SetDropDownRight(bool Value);
  bool HideHint() const { return hideHint_; }
  void SetHideHint(bool Value) { hideHint_ = Value; }
  bool UseCaption() const { return useCaption_; }
  void SetUseCaption(bool Value);
  TColor EnterColor() const { return enterColor_; }
  void SetEnterColor(TColor Value);
  bool EnterColorChange() const { return enterColorChange_; }
  void SetEnterColorChange(bool Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool Value) { hotTrack_ = Value; }
  bool UseGlobalTimer() const { return useGlobalTimer_; }
  void SetUseGlobalTimer(bool Value) { useGlobalTimer_ = Value; }
  bool AllowTransparency() const { return allowTransparency_; }
  void SetAllowTransparency(bool Value) { allowTransparency_ = Value; }
  bool ComboActive() const { return comboActive_; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  vcl::Byte State() const { return state_; }
  vcl::Byte PrevState() const { return prevState_; }
  bool MouseIsDown() const { return mouseIsDown_; }
  // The running timers, nullptr when stopped.
  TSknTimer* HotTimer() const { return hotTimer_.get(); }
  TSknTimer* RepeatTimer() const { return repeatTimer_.get(); }

  TSknGlyph* GlyphObject() const { return glyph_; }
  TBitmap* Glyph() const { return glyph_->Glyph(); }
  void SetGlyph(TBitmap* Value);
  TSknNumGlyphs NumGlyphs() const { return glyph_->NumGlyphs(); }
  void SetNumGlyphs(TSknNumGlyphs Value);
  TSknButtonLayout* ButtonLayout() const { return buttonLayout_; }
  void SetButtonLayout(TSknButtonLayout* Value) { buttonLayout_->Assign(Value); }
  TSknFxCaption* FontFX() const { return fontFX_; }
  void SetFontFX(TSknFxCaption* Value) { fontFX_->Assign(Value); }
  vcl::TNotifyEvent OnDropDown;

  bool IsTransparent() override { return transparent_; }
  bool UsesParentBackground() override { return HasBackground(); }
  void Click() override;
  void Dispatch(vcl::TMessage& Message) override;
  // Caption and glyph measured without drawing.
  virtual void GetContentBounds(TRect& Rect);

 protected:
  virtual bool GlyphStored() { return true; }
  // A latched button is redrawn as the mouse enters and leaves it.
  virtual bool HotWhenDown() { return false; }
  virtual bool HasHotLook();
  virtual bool HotFaceDiffers() { return false; }
  virtual bool ActionImageAllowed() { return true; }
  virtual void DoRepeatClick();
  virtual void DrawCaptionAndGlyph(TCanvas* ACanvas, const TRect& Rect);
  virtual bool AlwaysRepaintHot() { return false; }
  // Where mouse input counts while AllowTransparency is on.
  virtual bool PointInButton(int X, int Y);
  // The hot timer's handler: a cursor that left without a leave message ends the hot state.
  virtual void CheckMouseLeft();

  void SetState(vcl::Byte NewState, bool Force = false);
  void UpdateExclusive();
  void UpdateComboActive();
  // Shows the drop-down menu below the button (or at its right) and waits for it.
  void DropDown();
  void SetDropDownComboValue(bool Value) { dropDownCombo_ = Value; }
  void SetDropDownComboWidthValue(int Value) { dropDownComboWidth_ = Value; }
  void SetStateValue(vcl::Byte Value) { state_ = Value; }
  std::string DrawnCaption() const { return useCaption_ ? Caption() : std::string(); }

  void ImageListChanged(TObject* Sender) override;
  void DoMouseEnter() override;
  void DoMouseExit() override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void MouseMove(vcl::TShiftState Shift, int X, int Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  // Clicks come from the state machine, not from the platform's release.
  bool ClickOnMouseUp() const override { return false; }
  void EnabledChanged() override;
  void FontChanged() override { FontChanged(Font()); }
  virtual void FontChanged(TObject* Source);
  void TextChanged() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  // The action's caption and enabled state, and its picture as the glyph.
  void ActionChange(TObject* Sender, bool CheckDefaults) override;

 private:
  bool Inside(int X, int Y);
  bool CursorInside();
  void StartRepeat();
  // Frees a timer, or only stops it when its own handler is running.
  void StopTimer(std::unique_ptr<TSknTimer>& Timer);
  void RunTimer(vcl::TObject* Timer, void (TSknBaseGraphicButton::*Handler)());
  void RepeatTick();
  void DialogChar(vcl::TMessage& Message);
  void ButtonPressed(vcl::TMessage& Message);

  bool repeatedClick_ = false;
  TSknButtonLayout* buttonLayout_;
  TSknFxCaption* fontFX_;
  Word repeatingDelay_ = 500, repeatingInterval_ = 100;
  bool dropDownCombo_ = false;
  int dropDownComboWidth_ = 12;
  bool hideHint_ = true, useCaption_ = true;
  vcl::TPopupMenu* dropDownMenu_ = nullptr;
  TColor enterColor_ = vcl::clCaptionText;
  int dropDownIndent_ = 0;
  int groupIndex_ = 0;
  bool hotTrack_ = false, dropDownRight_ = false, enterColorChange_ = false, multiLine_ = false;
  bool pressed_ = false, mouseIsDown_ = false;
  std::unique_ptr<TSknTimer> hotTimer_, repeatTimer_;
  // Timers stopped inside their own handlers, freed once those have returned.
  std::vector<std::unique_ptr<TSknTimer>> stoppedTimers_;
  vcl::TObject* runningTimer_ = nullptr;
  bool hotCheckMarker_ = false, useGlobalTimer_ = false;
  vcl::Byte state_ = 0, prevState_ = 0;
  bool allowAllUp_ = false, allowTransparency_ = true, comboActive_ = false;
  bool transparent_ = false;
  TSknGlyph* glyph_;
};

}  // namespace korvane::widgets
