// This build's guard of the file panel: it stays closed while the computer thinks or a move
// animation is awaited, so a load never meets a search or a moving piece; the player is told why.
#include "app/main_window.h"
#include "chess/think.h"
#include "game3d/move_animation.h"
#include "widgets/effect_button.h"

namespace korvane::app {

void TFMain::btFileClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  if (chess::IsThinking() || game3d::WaitFlag) {
    btFile->SetPressed(false);
    ShowBusyNote();
    return;
  }
  OpenFilePanel();
}

}  // namespace korvane::app
