// Scene "sets" of d3d8-viewer: the game's board with the 32 figures in the start position, seen
// from the game's start view under the top lamp, dressed by the board design. 1 to 9 choose the
// piece set, M steps the piece material, R switches the pieces' reflections.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildSets(d3d8::TEngine& engine);
void KeySets(d3d8::TEngine& engine, unsigned key);
void FinishSets(d3d8::TEngine& engine);  // the figures and the physics world go before the engine

}  // namespace korvane::viewer
