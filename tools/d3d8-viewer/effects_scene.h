// Scene "effects" of d3d8-viewer: the game's board with the older build's particle-effect
// catalogue, every effect made by its number as the game asks for it. A text field under the
// view takes effect numbers (several at once, apart by spaces or commas); Return makes each on
// the next square of a round (snow and rain 3 units above it). The canons (24 and 25) shoot
// two beams each, as the animated figures do, from their square toward a target box standing on
// the far side of the board (drawn as a yellow wire box). Digits, spaces and commas typed over
// the view (and `--keys`) go into the field; C moves the camera close and back, X removes every
// effect.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildEffects(d3d8::TEngine& engine);
void KeyEffects(d3d8::TEngine& engine, unsigned key);

}  // namespace korvane::viewer
