// What the older build's game reads of its main window and asks of it: the option sliders,
// buttons and combo boxes, the control panel's width, the 2D board, the set-up piece buttons,
// the 3D panel's cursor, message boxes, the beep and the handlers the scene calls. The window
// implements the interface over its controls and installs it with SetGameHost; until then (and
// in tests and tools) a default host of plain, settable values answers with the settings'
// defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/vcl/dialogs.h"

namespace korvane::chess {
class TBrett;
}

namespace korvane::d3d8 {

// The controls are named as the window names them.
enum class TSlider : uint8_t { pgAnimSpeed, pgZughoehe, pgFigureSize, pgBrightness, Count };
enum class TButton : uint8_t {
  btAnimMD2, btSchatten, btMirrorBrett, btMirrorTisch, btLampeTop, btLampeSide, btReflexion,
  btSchrift, btSoundOn, bSetPos, btSuggest, btUseODE, btGraphicMode, Count
};
enum class TCombo : uint8_t {
  cbDarstellungTisch, cbDarstellungBrett, cbDarstellungFiguren, cbDarstellungFigurenTex, cbBack,
  Count
};

class IGameHost {
 public:
  virtual ~IGameHost() = default;
  virtual int32_t SliderValue(TSlider Slider) = 0;  // the slider's user value
  virtual int32_t SliderMax(TSlider Slider) = 0;
  virtual void SetSliderValue(TSlider Slider, int32_t Value) = 0;
  // Toggle buttons: down or up. Setting the state by program fires no click handler.
  virtual bool IsButtonDown(TButton Button) = 0;
  virtual void SetButtonPressed(TButton Button, bool Down) = 0;
  virtual int32_t ComboIndex(TCombo Combo) = 0;  // the item index
  virtual void SetComboIndex(TCombo Combo, int32_t Index) = 0;
  // The set-up piece button whose tag is this piece code (+-1 .. +-6), pressed or released.
  virtual void SetSetupButtonPressed(int32_t PieceCode, bool Down) = 0;
  virtual void ReleaseSetupButtons() = 0;
  virtual void SetOutputCursor(int32_t Cursor) = 0;  // the 3D panel's cursor (1 "hand1" ...)
  virtual int32_t ControlPanelWidth() = 0;           // pControl
  virtual void SetControlPanelWidth(int32_t Width) = 0;
  virtual chess::TBrett* Board2D() = 0;  // Brett2D, null none
  virtual bool NoPanelOpen() = 0;        // options, file panel and help all hidden
  // A message box (Yes/No questions, information); the modal result (vcl::mrYes ...).
  virtual int32_t MessageBox(const std::string& Text, vcl::TMsgDlgType Type,
                             vcl::TMsgDlgButtons Buttons) = 0;
  virtual void Beep();  // the system beep
  // The board-mirror button's handler: rebuilds the mirror by the buttons' states.
  virtual void btMirrorBrettClick() = 0;
  // Shows the current background picture (cbBack's item).
  virtual void ApplyBackground() = 0;
};

// Plain values: the settings' defaults, changed by whoever holds it (tests, tools).
class TDefaultHost : public IGameHost {
 public:
  TDefaultHost();
  int32_t SliderValue(TSlider s) override { return sliders[std::size_t(s)]; }
  int32_t SliderMax(TSlider s) override { return sliderMax[std::size_t(s)]; }
  void SetSliderValue(TSlider s, int32_t v) override { sliders[std::size_t(s)] = v; }
  bool IsButtonDown(TButton b) override { return buttons[std::size_t(b)]; }
  void SetButtonPressed(TButton b, bool down) override { buttons[std::size_t(b)] = down; }
  int32_t ComboIndex(TCombo c) override { return combos[std::size_t(c)]; }
  void SetComboIndex(TCombo c, int32_t index) override { combos[std::size_t(c)] = index; }
  void SetSetupButtonPressed(int32_t pieceCode, bool down) override;
  void ReleaseSetupButtons() override { setupButtons.fill(false); }
  void SetOutputCursor(int32_t cursor) override { outputCursor = cursor; }
  int32_t ControlPanelWidth() override { return controlPanelWidth; }
  void SetControlPanelWidth(int32_t width) override { controlPanelWidth = width; }
  chess::TBrett* Board2D() override { return board2D; }
  bool NoPanelOpen() override { return noPanelOpen; }
  int32_t MessageBox(const std::string& text, vcl::TMsgDlgType type,
                     vcl::TMsgDlgButtons buttons) override;
  void Beep() override { ++beeps; }
  void btMirrorBrettClick() override { ++mirrorClicks; }
  void ApplyBackground() override { ++backgroundsApplied; }

  std::array<int32_t, std::size_t(TSlider::Count)> sliders{};
  std::array<int32_t, std::size_t(TSlider::Count)> sliderMax{};
  std::array<bool, std::size_t(TButton::Count)> buttons{};
  std::array<int32_t, std::size_t(TCombo::Count)> combos{};
  // The set-up piece buttons by tag: White's 1..6 at 0..5, Black's -1..-6 at 6..11.
  std::array<bool, 12> setupButtons{};
  int32_t outputCursor = 0;
  int32_t controlPanelWidth = 166;
  chess::TBrett* board2D = nullptr;
  bool noPanelOpen = true;
  int32_t messageAnswer = vcl::mrYes;
  int32_t messages = 0;  // message boxes asked
  std::string lastMessage;
  vcl::TMsgDlgType lastMessageType = vcl::mtInformation;
  vcl::TMsgDlgButtons lastMessageButtons = 0;
  int32_t beeps = 0;
  int32_t mirrorClicks = 0;
  int32_t backgroundsApplied = 0;
};

// The host the game talks to; never null (the default host until one is installed).
IGameHost& Host();
// Installs a host (null: back to the default host); the caller keeps ownership.
void SetGameHost(IGameHost* Host);
TDefaultHost& DefaultHost();

}  // namespace korvane::d3d8
