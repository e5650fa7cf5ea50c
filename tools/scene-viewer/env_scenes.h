// The environment scenes env0 ... env9: the whole game scene as the 3D start builds it
// (CreateGameObjects) with the default host, the options' design, material, piece sets,
// mirror and shadows; and the count of every list the engine keeps.
#pragma once

#include <cstdint>

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// What the command line asked for; -1 keeps the option's default.
struct EnvOptions {
  int design = -1;
  int material = -1;
  int whiteSet = -1;
  int blackSet = -1;
  bool mirror = false;
  bool shadows = false;
  // The view: 0 the game's camera, 1 low from White's left side, 2 wide from the front
  // (White's side), above, with a wide field of view (the whole surroundings).
  int camera = 0;
  // The environment is built with Black to move (the turn fires at Black's end).
  bool blackToMove = false;
  // The haunted hall's spider wakes at the first frame instead of after its minute or more, and
  // the camera looks at it.
  bool spider = false;
};
extern EnvOptions gEnvOptions;

// Builds environment Index; false when the scene could not be built.
bool BuildEnvironment(engine::TEngine& engine, uint8_t index);
// Every frame: the pieces and their physics, and the environment's ambient animation.
void EnvironmentFrame(engine::TEngine& engine);
// "counts 0=N 1=N 3=N ..." on standard output: the filled entries of each kind's list.
void PrintCounts(const engine::TEngine& engine);

}  // namespace korvane::viewer
