// The board-design contact sheet: the ten designs side by side, each a small board of 8 x 8
// squares in its square textures on its base model with its base texture (and cube map), with a
// few pieces of set 2 on it (set 0 where set 2's models are missing).
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// Designs 0 to 3 in the back row, 4 to 6 in the middle, 7 to 9 in front, left to right.
void BuildDesignSheet(engine::TEngine& engine);

}  // namespace korvane::viewer
