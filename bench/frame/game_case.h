// frame-bench --game: the computer against itself on the game's scene (environment 9, sets 5
// against 8, shadows on) through a fixed sequence with several captures; the mean frame, the
// slowest frame and the capture whose fight had it.
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::bench {

// Prints "frame-bench game mean_ms=M slowest_ms=S slowest_fight=MOVE"; false when the scene
// could not be built.
bool RunGameCase(engine::TEngine& e);

}  // namespace korvane::bench
