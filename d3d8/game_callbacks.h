// The game's routines the engine and the scene call back: the camera command and the table's
// visibility.
#pragma once

#include <cstdint>

namespace korvane::d3d8 {

// The engine's camera command (codes 0 to 6); true when handled.
bool CameraCommand(uint8_t Code);
// Shows or hides the table with the figures standing beside the board.
void SetTableVisible(bool Visible);

}  // namespace korvane::d3d8
