// The game's upward calls bound to the controls of the 2D game: the flat board, the move
// list, the clock labels, the stop and hint buttons, the set-up panel, message boxes and the
// screen cursor (the main window handles the board's own move events). The 3D scene installs its
// own scene hooks over these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/types.h"

namespace korvane::chess {

class TBrett;
class TNotation;

// The controls the game drives; any of them may be null (that call then does nothing).
struct TGameControls {
  TBrett* Brett2D = nullptr;
  TNotation* Notation = nullptr;
  vcl::TLabel* lbTWeiss = nullptr;
  vcl::TLabel* lbTSchwarz = nullptr;
  vcl::TControl* Stop1 = nullptr;
  vcl::TControl* btSuggest = nullptr;
  vcl::TControl* pSetFigures = nullptr;
  vcl::HWND ThinkWindow = nullptr;  // receives WM_THINKDONE
};

// Binds the hooks to the controls and, unless the shell
// has bound its own, the move list's OnMoveChange (its position becomes the game's and the
// board's). The scene counts as ready: the 2D game runs without a 3D scene. Call again with
// other controls to rebind.
void InstallGameUI(const TGameControls& controls);
// Unbinds: the hooks go back to doing nothing.
void UninstallGameUI();

// Clock text of a used time ("hh:nn:ss").
std::string ClockText(vcl::TDateTime used);

}  // namespace korvane::chess
