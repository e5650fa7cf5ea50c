// The game commands of the command column that both builds share: the help button's page.
#pragma once

#include <cstdint>

namespace korvane::app {

// The help page for what is open: the file panel 3, else the options panel 2, else set-up 4,
// else the index 0.
constexpr int32_t HelpPageFor(bool filePanelOpen, bool optionsOpen, bool setupMode) {
  if (filePanelOpen) return 3;
  if (optionsOpen) return 2;
  if (setupMode) return 4;
  return 0;
}

}  // namespace korvane::app
