// Scene "particles" of d3d8-viewer: the game's board with the older build's particle kinds, each
// built with the arguments the game's effects give it. At the start a fire, a smoke, magic
// sparkles, a fly swarm, a fountain, a firework and a sprinkler stand on squares of the board;
// the keys 0 to 9 start one more of a kind (snow, rain, fire, fog, magic, flies, smoke,
// sprinkler, fountain, firework) on the next square of a round; F sends a smoke flying to the
// next board square, where it stops; C moves the camera close to the middle ranks and back; X
// removes every system.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildParticles(d3d8::TEngine& engine);
void KeyParticles(d3d8::TEngine& engine, unsigned key);

}  // namespace korvane::viewer
