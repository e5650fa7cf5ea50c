// Scene "held": the game's plain board (environment 9) with the options' piece sets (set 2 by
// default) in teaching mode, White's knight of g1 taken up by a click as the game takes it: the
// piece in the hand and its two target squares marked and blinking.
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

void BuildHeld(engine::TEngine& engine);

}  // namespace korvane::viewer
