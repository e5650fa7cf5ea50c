// Scene "md2" of d3d8-viewer: two goblins of one shared MD2 model on a ground plane, one pacing
// to and fro, one standing; W walks, F fights, D dies, H highlights the walker, S switches the
// stencil shadows.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildMD2(d3d8::TEngine& engine);
void KeyMD2(d3d8::TEngine& engine, unsigned key);
void DrawMD2(d3d8::TEngine& engine);  // the ground, and the walker's step along its path

}  // namespace korvane::viewer
