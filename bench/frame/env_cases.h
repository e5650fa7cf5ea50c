// frame-bench --env: the game's scene of each environment as the program builds it, timed with
// the camera orbiting the board in four cases (defaults, shadows, mirror, multisampling).
#pragma once

#include <vector>

namespace korvane::engine {
class TEngine;
}

namespace korvane::bench {

// Prints one line per environment and case, then the first frame, the switch and the design
// application times. ProgramStart: the program's start in milliseconds of the steady clock.
void RunEnvironmentCases(engine::TEngine& e, const std::vector<int>& environments, double programStart);

}  // namespace korvane::bench
