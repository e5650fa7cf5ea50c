// The environments' life between moves, one frame at a time: the cellar kitchen's fire light
// flickers (3), the planet's table rocks, scrolls and carries the pieces put aside (4), the
// station's light cycles its colour (5), the vaults' torches burn at the end of the side to
// move and change ends with the turn (6, 7), and the haunted hall's spider and sounds wake at
// random intervals (8). The game tick calls it (chess/hooks.h's AnimateEnvironment) in 3D mode
// with the engine ready; it reads and writes the registers each environment build sets up.
#pragma once

namespace korvane::game3d {

// One frame of the current environment (other indices: nothing).
void AnimateEnvironment();

}  // namespace korvane::game3d
