/*
 * Answers the game's questions from plain stored values until a host is installed; Host() picks
 * between the two anew at each call.
 */
#include "d3d8/game_host.h"

namespace korvane::d3d8 {

TDefaultHost::TDefaultHost() {
  // The settings' defaults: speed 3 of 11, lift 1 of 10, size 13 (1.3) of 14, brightness 200.
  sliders = {3, 1, 13, 200};
  sliderMax = {11, 10, 14, 200};
  for (TButton b : {TButton::btAnimMD2, TButton::btMirrorBrett, TButton::btMirrorTisch,
                    TButton::btLampeTop, TButton::btReflexion, TButton::btSchrift,
                    TButton::btSoundOn, TButton::btUseODE, TButton::btGraphicMode})
    buttons[std::size_t(b)] = true;
  // Table 3, board 2, piece set 2, material 4, background 10.
  combos = {3, 2, 2, 4, 10};
}

// Black's codes map through 5 - code, so -1 lands at 6 and -6 at 11; 0 and codes beyond 6 either
// way change nothing.
void TDefaultHost::SetSetupButtonPressed(int32_t pieceCode, bool down) {
  if (pieceCode >= 1 && pieceCode <= 6)
    setupButtons[std::size_t(pieceCode - 1)] = down;
  else if (pieceCode <= -1 && pieceCode >= -6)
    setupButtons[std::size_t(5 - pieceCode)] = down;
}

int32_t TDefaultHost::MessageBox(const std::string& text, vcl::TMsgDlgType type,
                                 vcl::TMsgDlgButtons buttons) {
  ++messages;
  lastMessage = text;
  lastMessageType = type;
  lastMessageButtons = buttons;
  // Without a Yes button the preset answer is ignored.
  return (buttons & vcl::mbYes) ? messageAnswer : vcl::mrOk;
}

void IGameHost::Beep() { vcl::Beep(); }

namespace {
IGameHost* installed = nullptr;
}

TDefaultHost& DefaultHost() {
  static TDefaultHost host;
  return host;
}

IGameHost& Host() { return installed ? *installed : DefaultHost(); }

// Only the pointer is kept, so a host must be replaced here before it is destroyed.
void SetGameHost(IGameHost* host) { installed = host; }

}  // namespace korvane::d3d8
