// Scene "table" of d3d8-viewer: the game's own table scene as CreateGameObjects builds it on the
// default host (table "Classic", board "Classic", set 1, board mirror, top lamp), with the
// options on keys: 1 to 9 the piece set, T the table design (0 none), B the board design, M the
// piece material, F the board mirror, G the table mirror, L the top or side lamp, S the
// shadows, R the reflections, C puts four figures of each colour aside.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildTable(d3d8::TEngine& engine);
void KeyTable(d3d8::TEngine& engine, unsigned key);
void FinishTable(d3d8::TEngine& engine);  // the figures and the physics world go before the engine

}  // namespace korvane::viewer
