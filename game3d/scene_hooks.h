// Connects the 3D scene to the chess layer: fills the scene hooks of chess/hooks.h that the
// scene serves, the 2D board's half of showing a move among them (through the host's board). The
// host calls it once at start-up.
#pragma once

#include <cstdint>

namespace korvane::game3d {

// The game's current screen text (an engine sprite), -1 none.
extern int32_t CurrentScreenTextIndex;

void InstallSceneHooks();

}  // namespace korvane::game3d
