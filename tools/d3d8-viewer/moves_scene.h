// Scene "moves" of d3d8-viewer: the 32 pieces of the generated static set on the board in the
// start position, moved by the shared chess logic through the older game's services; M plays
// e2e4 d7d5 e4xd5, each move animated and waited for.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildMoves(d3d8::TEngine& engine);
void KeyMoves(d3d8::TEngine& engine, unsigned key);

}  // namespace korvane::viewer
