// The labels scene (label_scene.cpp): the board with its 32 coordinate labels placed as the
// game places them, the "Check" message with its king icon, and one texture-font text.
#pragma once

#include <cstdint>

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

void BuildLabels(engine::TEngine& engine);
// "Check" again as the game shows it when a move gives check, the side taking turns; key C.
void ShowCheck(engine::TEngine& engine);

}  // namespace korvane::viewer
