// Scenes of the effect objects (effect_scenes.cpp).
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// On a checker floor: one glow per blend mode (0 to 6, left to right), a 4 x 4 atlas playing
// in a loop, a sign that turns with the camera and a spark that flies off and vanishes (and
// comes again).
void BuildImages(engine::TEngine& engine);

}  // namespace korvane::viewer
