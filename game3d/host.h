// What the 3D scene reads of the main window and asks of it: sliders, speed buttons, combo
// boxes, the set-up palette, the output panel's cursor, a few handlers, the promotion dialog
// and message boxes. The shell implements the interface over its controls and installs it with
// SetGameHost; until then (and in tests and development programs) a default host of plain,
// settable values answers with the options' defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvane::chess {
class TBrett;
}

namespace korvane::game3d {

enum class TSlider : uint8_t { AnimSpeed, LiftHeight, FigureSize, Brightness, Count };
enum class TButton : uint8_t {
  AnimMD2, Shadows, MirrorBoard, Reflections, Multisampling, Coordinates, SoundOn, SetupMode,
  Suggest, Count
};
enum class TCombo : uint8_t {
  Environment, ShadowQuality, BoardDesign, PieceMaterial, WhitePieceSet, BlackPieceSet, Count
};

class IGameHost {
 public:
  virtual ~IGameHost() = default;
  virtual int32_t SliderValue(TSlider slider) = 0;  // the slider's user value
  virtual int32_t SliderMax(TSlider slider) = 0;
  virtual void SetSliderValue(TSlider slider, int32_t value) = 0;
  virtual bool IsButtonDown(TButton button) = 0;
  virtual void SetButtonPressed(TButton button, bool down) = 0;
  virtual int32_t ComboIndex(TCombo combo) = 0;
  virtual void SetComboIndex(TCombo combo, int32_t index) = 0;
  // The twelve set-up palette buttons, pressed and released.
  virtual void SetSetupButtonPressed(int32_t index, bool down) = 0;
  virtual void SetOutputCursor(int32_t cursor) = 0;  // the 3D panel's cursor
  virtual int32_t ControlPanelWidth() = 0;
  virtual void SetControlPanelWidth(int32_t width) = 0;
  virtual chess::TBrett* Board2D() = 0;  // the 2D board, null none
  virtual void LayoutBoard2D() = 0;
  virtual bool NoPanelOpen() = 0;  // options, file panel and help all hidden
  // The mirror button's handler: applies its state through UpdateBoardMirror.
  virtual void MirrorBoardClick() = 0;
  virtual void ReflectionsClick() = 0;
  virtual int8_t PromotionChoice(bool white) = 0;  // signed piece code, 0 none
  virtual int32_t MessageBox(const std::string& text, int32_t buttons) = 0;
  // The system beep (a refused move).
  virtual void Beep();
};

// Plain values: the options' defaults, changed by whoever holds it (tests, tools).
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
  void SetSetupButtonPressed(int32_t index, bool down) override;
  void SetOutputCursor(int32_t cursor) override { outputCursor = cursor; }
  int32_t ControlPanelWidth() override { return controlPanelWidth; }
  void SetControlPanelWidth(int32_t width) override { controlPanelWidth = width; }
  chess::TBrett* Board2D() override { return board2D; }
  void LayoutBoard2D() override {}
  bool NoPanelOpen() override { return true; }
  void MirrorBoardClick() override;
  void ReflectionsClick() override {}
  int8_t PromotionChoice(bool white) override { return white ? 5 : -5; }  // a queen
  int32_t MessageBox(const std::string& text, int32_t) override {
    ++messages;
    lastMessage = text;
    return messageAnswer;
  }
  void Beep() override { ++beeps; }

  std::array<int32_t, std::size_t(TSlider::Count)> sliders{};
  std::array<int32_t, std::size_t(TSlider::Count)> sliderMax{};
  std::array<bool, std::size_t(TButton::Count)> buttons{};
  std::array<int32_t, std::size_t(TCombo::Count)> combos{};
  std::array<bool, 12> setupButtons{};
  int32_t outputCursor = 0;
  int32_t controlPanelWidth = 166;
  chess::TBrett* board2D = nullptr;
  int32_t messageAnswer = 6;  // "Yes"
  int32_t messages = 0;       // message boxes asked
  std::string lastMessage;
  int32_t beeps = 0;
};

// The host the scene talks to; never null (the default host until one is installed).
IGameHost& Host();
// Installs a host (null: back to the default host); the caller keeps ownership.
void SetGameHost(IGameHost* host);
TDefaultHost& DefaultHost();

}  // namespace korvane::game3d
