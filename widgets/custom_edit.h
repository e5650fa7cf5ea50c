// TSknCustomEdit and TSknEdit (unit SknEdit): the single-line edit on the text engine of
// base_edit.h. It draws the text (or password characters) with alignment, a 3D effect and the
// selection highlight, scrolls horizontally to keep the caret inside, maps x to characters,
// sizes itself to its font, places a row of custom buttons at its right edge and drives a
// linked auto-complete component.
#pragma once

#include "widgets/base_edit.h"
#include "widgets/button_face.h"

namespace korvane::widgets {

class TSknEditAutoComplete;
class TSknSpecialButtons;
class TSknSpeedButton;

using TSknOnBtnClick = std::function<void(TObject* Sender, TSknSpeedButton* Btn, int Index)>;

class TSknCustomEdit : public TSknBaseEdit {
 public:
  explicit TSknCustomEdit(TComponent* AOwner);
  ~TSknCustomEdit() override;

  char PasswordChar() const { return passwordChar_; }
  virtual void SetPasswordChar(char Value);
  // The text as drawn: one PasswordChar per character while one is set.
  std::string DisplayText() const { return SknEditEncode(display_); }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  TSknSpecialButtons* CustomButtons() const { return buttons_; }
  void SetCustomButtons(TSknSpecialButtons* Value);
  int CustomButtonWidth() const { return buttonWidth_; }
  void SetCustomButtonWidth(int Value);
  TSknUserButtonStyle CustomButtonsStyle() const { return buttonsStyle_; }
  virtual void SetCustomButtonsStyle(TSknUserButtonStyle Value);
  bool CustomButtonParentCtlXP() const { return buttonParentCtlXP_; }
  void SetCustomButtonParentCtlXP(bool Value);
  TSknEditAutoComplete* AutoComplete() const { return autoComplete_; }
  void SetAutoComplete(TSknEditAutoComplete* Value);
  virtual void SetAlignment(vcl::TAlignment Value);
  void SetCharCase(TEditCharCase Value) override { TSknBaseEdit::SetCharCase(Value); }
  TSknOnBtnClick OnBtnClick;

  // Text cut to MaxLength, caret to 1, nothing selected, not scrolled.
  void SetText(const std::string& S) override;
  void Dispatch(vcl::TMessage& Message) override;
  void Loaded() override;
  // Height from the font (AutoSize), width at least the buttons plus 30.
  void AdjustHeight();
  // A custom button was clicked: OnBtnClick with the button and its index.
  void CustomButtonClick(TSknSpeedButton* Btn, int Index);

 protected:
  void TextChangedAt(int Position) override;
  void TextSet() override;
  bool CanCopy() override { return passwordChar_ == 0; }
  bool TextSelectedByCompletion() override;
  void AfterChange() override;
  void PaintText(int Position) override;
  int CharIndexFromX(int X) override;
  void UpdateCaretPos() override;
  void AdjustTextArea(vcl::TRect& Rect) override;
  void RectsBuilt() override;
  void KeyDown(Word& Key, vcl::TShiftState Shift) override;
  void DoExit() override;
  void FontChanged() override;
  void ThemeChanged() override;
  using TSknBaseEdit::Changed;
  void Changed(TObject* Sender) override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  // The x where the display text starts in the text rectangle, by alignment.
  int TextOrigin(int TextWidth) const;
  std::string DisplayPrefix(int Count) const;
  void ReadLegacyButtonStyle(vcl::TReader* Reader);

  char passwordChar_ = 0;
  std::u32string display_;
  bool autoSize_ = false;
  TSknSpecialButtons* buttons_;
  int buttonWidth_ = 16;
  TSknUserButtonStyle buttonsStyle_ = ubsIntegrated;
  TSknEditAutoComplete* autoComplete_ = nullptr;
  bool buttonParentCtlXP_ = false;
};

// The published edit.
class TSknEdit : public TSknCustomEdit {
 public:
  explicit TSknEdit(TComponent* AOwner);
};

}  // namespace korvane::widgets
