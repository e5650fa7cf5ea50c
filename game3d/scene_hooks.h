// Connects the 3D scene to the chess layer: fills the scene hooks of chess/hooks.h that the
// scene serves. The host calls it once at start-up, after the 2D game interface is installed.
#pragma once

namespace korvane::game3d {

void InstallSceneHooks();

}  // namespace korvane::game3d
