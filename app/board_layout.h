// Where the 2D board and its frame go: the largest square size of 65, 60, ... 15 whose board plus
// 80 pixels fits the smaller side of the visible panel (10 when even 15 does not), a frame
// 40/65 of a square thick, the board centred across the panel and down the main window, and the
// four strips round it in a pinwheel (the left strip covers both left corners, the top strip the
// top-right one, the right strip the bottom-right one).
#pragma once

namespace korvane::app {

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend constexpr bool operator==(const TBounds&, const TBounds&) = default;
};

struct TBoardLayout {
  int Square = 65;  // the board's square size
  int Frame = 40;   // the strips' thickness
  TBounds Board, Left, Top, Right, Bottom;
};

// panelWidth and panelHeight: the visible panel (the 3D view or the 2D panel); windowHeight: the
// main window's height, down which the board is centred.
TBoardLayout PlanBoardLayout(int panelWidth, int panelHeight, int windowHeight);

}  // namespace korvane::app
