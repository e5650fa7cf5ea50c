// This build's guard of the file panel: it stays closed while a turn is under way (a search, a
// walk, a move not yet handed over), so a load never meets a search or a moving piece and the
// computer never starts under the panel; the player is told why.
#include "app/main_window.h"
#include "widgets/effect_button.h"

namespace korvane::app {

void TFMain::btFileClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  if (RefuseWhileBusy()) {
    btFile->SetPressed(false);
    return;
  }
  OpenFilePanel();
}

}  // namespace korvane::app
