// The particle scene (particle_scene.cpp).
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// Particle effects on a dark floor: snow (left) and rain (right) falling before the camera,
// flies, and a row left to right of the three fires (kind 12 as a candle), the three smokes
// (the dark one before a light wall) and a beam of colour 0, a standing fog bank behind them,
// lit flat fog over the floor.
void BuildParticles(engine::TEngine& engine);
// The second row: the sparkle kinds, the clouds, the magic cloud and the fireball in front;
// the sprinklers, the fountain, the fireworks and the two canons firing across a target box
// behind them.
void BuildParticles2(engine::TEngine& engine);

}  // namespace korvane::viewer
