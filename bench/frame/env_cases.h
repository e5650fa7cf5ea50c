// frame-bench --env: the game's scene of each environment as the program builds it, timed with
// the camera orbiting the board in four cases (defaults, shadows, mirror, multisampling).
#pragma once

#include <string>
#include <vector>

namespace korvane::engine {
class TEngine;
}

namespace korvane::bench {

struct TEnvOptions {
  int Frames = 300;            // timed frames per case (after 30 of warm-up)
  std::vector<std::string> Cases;  // the cases to run; empty: all four
  // After each case with shadows: the casters and their volumes' triangles, the diagnostic run's
  // parts and what each caster's volumes cost in the shadow-volume part.
  bool Passes = false;
  // When given: env<E>-<case>-<view>.png there, two views per case, without the particle systems.
  std::string ShotFolder;
};

// Prints one line per environment and case, then the first frame, the switch and the design
// application times. ProgramStart: the program's start in milliseconds of the steady clock.
void RunEnvironmentCases(engine::TEngine& e, const std::vector<int>& environments, double programStart,
                         const TEnvOptions& options);

}  // namespace korvane::bench
