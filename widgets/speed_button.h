// The library's tool-bar buttons (units SknCustomSpeedButton, SknSpeedButton): a graphic button
// whose face is painted by the button-face painter in one of fourteen styles, optionally split
// into a main part and a drop-down arrow part. They hot-track the mouse.
#pragma once

#include <string>

#include "widgets/button_face.h"
#include "widgets/graphic_button.h"
#include "widgets/themes.h"

namespace korvane::widgets {

class TSknCustomSpeedButton : public TSknBaseGraphicButton {
 public:
  explicit TSknCustomSpeedButton(TComponent* AOwner);
  ~TSknCustomSpeedButton() override;

  TSknUserButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TSknUserButtonStyle Value);
  // Widens the button by the combo width when switched on, narrows it when switched off.
  void SetDropDownCombo(bool Value);
  void SetDropDownComboWidth(int Value);
  bool DesignLook() const { return designLook_; }
  void SetDesignLook(bool Value) { designLook_ = Value; }
  HTHEME ThemeHandle() const { return theme_; }

  bool SupportsThemes() override { return true; }
  void SetParent(vcl::TWinControl* AParent) override;
  virtual void GetThemeClassName(std::string& Name);

 protected:
  bool HotWhenDown() override;
  bool HasHotLook() override;
  bool HotFaceDiffers() override;
  bool GlyphStored() override { return ImageMissing(); }
  void ThemeChanged() override;
  void Paint() override;
  // The legacy "Style" (read, never written).
  void DefineProperties(vcl::TFiler* Filer) override;

 private:
  void CloseTheme();
  void OpenTheme();
  void DrawArrowMark(TCanvas* C, const TRect& ArrowPart);

  TSknUserButtonStyle buttonStyle_ = ubsWin40;
  bool designLook_ = true;
  HTHEME theme_ = nullptr;
};

class TSknSpeedButton : public TSknCustomSpeedButton {
 public:
  using TSknCustomSpeedButton::TSknCustomSpeedButton;
};

}  // namespace korvane::widgets
