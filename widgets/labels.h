// Labels: TSknBaseLabel (nine-way alignment, sizing to the text, accelerators with a focus
// control, text options, font smoothing, twinkling text), TSknCustomLabel and TSknLabel (a bevel
// and the FontFX effect), and TSknCustomStatusBar, whose label indent the labels on it respect.
#pragma once

#include <memory>
#include <string>

#include "widgets/application.h"
#include "widgets/captions.h"
#include "widgets/control_bases.h"
#include "widgets/panels.h"

namespace korvane::widgets {

enum TSknLabelOption : unsigned { loPathEllipsis = 1, loEndEllipsis = 2, loEditControl = 4 };
using TSknLabelOptions = unsigned;

// Whether Key is the accelerator of Caption: the character after a single "&" ("&&" is a plain
// "&"), compared without case.
bool SknIsAccel(unsigned Key, const std::string& Caption);

// The base of status bars: labels standing on one move their text by its indent.
class TSknCustomStatusBar : public TSknCustomBevelPanel {
 public:
  using TSknCustomBevelPanel::TSknCustomBevelPanel;
  virtual int GetLabelIndent() { return 0; }
};

class TSknBaseLabel : public TSknBaseGraphicControl {
 public:
  explicit TSknBaseLabel(TComponent* AOwner);
  ~TSknBaseLabel() override;

  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool Value);
  bool Twinkle() const { return twinkle_; }
  void SetTwinkle(bool Value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool Value);
  TSknAlignment Alignment() const { return alignment_; }
  void SetAlignment(TSknAlignment Value);
  TSknLabelOptions Options() const { return options_; }
  void SetOptions(TSknLabelOptions Value);
  int TwinkleVisible() const { return twinkleVisible_; }
  void SetTwinkleVisible(int Value) { twinkleVisible_ = Value; }
  int TwinkleInVisible() const { return twinkleInVisible_; }
  void SetTwinkleInVisible(int Value) { twinkleInVisible_ = Value; }
  TColor TwinkleColor() const { return twinkleColor_; }
  void SetTwinkleColor(TColor Value) { twinkleColor_ = Value; }
  bool FontSmoothing() const { return fontSmoothing_; }
  void SetFontSmoothing(bool Value);
  bool UseGlobalTimer() const { return useGlobalTimer_; }
  void SetUseGlobalTimer(bool Value) { useGlobalTimer_ = Value; }
  vcl::TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(vcl::TWinControl* Value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  // False during the hidden phase of a twinkle.
  bool TextShown() const { return shown_; }
  // The twinkle timer while twinkling, else null.
  TSknTimer* TwinkleTimer() const { return timer_.get(); }

  void Dispatch(vcl::TMessage& Message) override;

 protected:
  virtual std::string GetLabelText() { return Caption(); }
  virtual void FontChanged(TObject* Sender);
  virtual void AdjustSize() {}
  using TSknBaseGraphicControl::Changed;
  void Changed(TObject* Sender) override;
  bool ShowDesignFrame() override;
  void FontChanged() override;
  void TextChanged() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;
  // DrawText flags of Alignment and Options.
  vcl::UINT AlignmentFlags() const;
  vcl::UINT OptionFlags() const;
  // The indent of a status-bar parent, else 0.
  int StatusBarIndent() const;
  void ApplySmoothing();
  void TwinkleTick(TObject* Sender);

 private:
  bool showAccelChar_ = true, twinkle_ = false, multiLine_ = false;
  TSknAlignment alignment_ = agTopLeft;
  TSknLabelOptions options_ = 0;
  std::unique_ptr<TSknTimer> timer_;
  int twinkleVisible_ = 700, twinkleInVisible_ = 700;
  TColor twinkleColor_ = vcl::clNone;
  bool fontSmoothing_ = false, useGlobalTimer_ = false;
  vcl::TWinControl* focusControl_ = nullptr;
  bool autoSize_ = true, shown_ = true;
};

class TSknCustomLabel : public TSknBaseLabel {
 public:
  explicit TSknCustomLabel(TComponent* AOwner);
  ~TSknCustomLabel() override;
  TSknBevel* Bevel() const { return bevel_; }
  void SetBevel(TSknBevel* Value) { bevel_->Assign(Value); }
  TSknFxCaption* FontFX() const { return fontFX_; }
  void SetFontFX(TSknFxCaption* Value) { fontFX_->Assign(Value); }

 protected:
  void FontChanged(TObject* Sender) override;
  using TSknBaseLabel::FontChanged;
  void AdjustSize() override;
  bool ShowDesignFrame() override;
  void Paint() override;

 private:
  TSknBevel* bevel_;
  TSknFxCaption* fontFX_;
  bool painting_ = false;
};

class TSknLabel : public TSknCustomLabel {
 public:
  explicit TSknLabel(TComponent* AOwner);
};

}  // namespace korvane::widgets
