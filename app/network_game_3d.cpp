// This build's part of the network game: the scene's move animation that the inbox waits for.
#include "app/main_window.h"
#include "game3d/move_animation.h"

namespace korvane::app {

bool TFMain::AnimationAwaited() { return game3d::WaitFlag != 0; }

}  // namespace korvane::app
