/*
 * Decides which host answers the 3D scene: the installed one, or a default host with preset
 * options while none is installed.
 */
#include "game3d/host.h"

#include "game3d/game_scene.h"
#include "platform/vcl/dialogs.h"

namespace korvane::game3d {

TDefaultHost::TDefaultHost() {
  // Values follow the order of TSlider, so brightness starts at 180 of 200.
  sliders = {6, 1, 14, 180};
  sliderMax = {11, 10, 14, 200};
  // Animations, piece reflections, multisampling, coordinates and sound are on by default.
  buttons[std::size_t(TButton::AnimMD2)] = true;
  buttons[std::size_t(TButton::Reflections)] = true;
  buttons[std::size_t(TButton::Multisampling)] = true;
  buttons[std::size_t(TButton::Coordinates)] = true;
  buttons[std::size_t(TButton::SoundOn)] = true;
  combos = {1, 1, 0, 4, 2, 2};
}

void TDefaultHost::SetSetupButtonPressed(int32_t index, bool down) {
  // An index outside the twelve buttons is ignored.
  if (index >= 0 && index < int32_t(setupButtons.size())) setupButtons[std::size_t(index)] = down;
}

void IGameHost::Beep() { vcl::Beep(); }

void TDefaultHost::MirrorBoardClick() { UpdateBoardMirror(); }

namespace {
IGameHost* installed = nullptr;
}

TDefaultHost& DefaultHost() {
  // Created on the first call and kept until the program ends.
  static TDefaultHost host;
  return host;
}

IGameHost& Host() { return installed ? *installed : DefaultHost(); }

void SetGameHost(IGameHost* host) { installed = host; }

}  // namespace korvane::game3d
