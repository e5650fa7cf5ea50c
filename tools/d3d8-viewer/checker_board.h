// The board of d3d8-viewer's scenes: the generated height map as a terrain of 8 x 8 cells at the
// game's place, its squares in the dark and light square pictures.
#pragma once

#include <cstdint>

#include "d3d8/engine.h"

namespace korvane::viewer {

// The terrain's index in the engine, or -1 when the height map cannot be read (said on stderr).
int32_t CreateCheckerBoard(d3d8::TEngine& engine);
// The lamp over the board: a white light from above and a little behind, switched on, with
// the diffuse and ambient grey given.
void CreateBoardLamp(d3d8::TEngine& engine, float diffuse, float ambient);

}  // namespace korvane::viewer
