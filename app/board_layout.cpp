#include "app/board_layout.h"

#include <algorithm>
#include <cmath>

namespace korvane::app {

TBoardLayout PlanBoardLayout(int panelWidth, int panelHeight, int windowHeight) {
  TBoardLayout l;
  int g = 65;
  const int s = std::min(panelWidth, panelHeight);
  while (s - 80 < 8 * g && g >= 15) g -= 5;
  const int b = int(std::lround(g / 65.0 * 40));
  const int size = 8 * g;
  l.Square = g;
  l.Frame = b;
  // Halves toward zero, as integer division does, also when the board is larger than the panel.
  l.Board = {(panelWidth - size) / 2, (windowHeight - size) / 2, size, size};
  l.Left = {l.Board.Left - b, l.Board.Top - b, b, size + 2 * b};
  l.Top = {l.Board.Left, l.Board.Top - b, size + b, b};
  l.Right = {l.Board.Left + size, l.Board.Top, b, size + b};
  l.Bottom = {l.Board.Left, l.Left.Top + l.Left.Height - b, size, b};
  return l;
}

}  // namespace korvane::app
