// Scenes of the skeletal models and the water (model_scenes.cpp).
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

void BuildSkinned(engine::TEngine& engine);  // two skinned .x tubes bending
void BuildCal3D(engine::TEngine& engine);    // three Cal3D posts swinging
void BuildWater(engine::TEngine& engine);    // a water with boxes above and below it

}  // namespace korvane::viewer
