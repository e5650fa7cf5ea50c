// Connects the 3D scene to the chess layer: fills the scene hooks of chess/hooks.h that the
// scene serves. The host calls it once at start-up, after the 2D game interface is installed
// (the scene's wait and readiness replace the 2D ones).
#pragma once

#include <cstdint>

namespace korvane::game3d {

// The game's current screen text (an engine sprite), -1 none.
extern int32_t CurrentScreenTextIndex;

void InstallSceneHooks();

}  // namespace korvane::game3d
