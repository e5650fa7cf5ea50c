#include "d3d8/game_callbacks.h"

namespace korvane::d3d8 {

// The camera's orbit and the table's switch arrive with the game's callbacks.
bool CameraCommand(uint8_t) { return false; }
void SetTableVisible(bool) {}

}  // namespace korvane::d3d8
