// Scene "graveyard" of d3d8-viewer: the board on dark ground inside four fence walls of
// back-to-back images ("zaun.bmp" tiled 4 x 1) and two swaying grass fields, as the table scene
// plants them, plus a wider field of tall grass before the board. I looks from inside the fence,
// O from outside.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildGraveyard(d3d8::TEngine& engine);
void KeyGraveyard(d3d8::TEngine& engine, unsigned key);
void DrawGraveyard(d3d8::TEngine& engine);  // the ground and the board

}  // namespace korvane::viewer
