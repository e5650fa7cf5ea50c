// Scene "figures" of d3d8-viewer: a few pieces of the generated static set on the board, the
// board body and the table under it, with physics on; K knocks the rook on h1 off the board.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildFigures(d3d8::TEngine& engine);
void KeyFigures(d3d8::TEngine& engine, unsigned key);
void DrawFigures(d3d8::TEngine& engine);  // one physics step and the figures' update a frame

}  // namespace korvane::viewer
