// Scenes of the image arrays and the screen background (field_scenes.cpp).
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// A small hilly terrain under a sun with, right to left, a swaying grass field, a field of
// crossed-picture trees and a field of leafy plants placed at random on the terrain.
void BuildFields(engine::TEngine& engine);
// The same with the sky picture tiled texel for pixel behind everything.
void BuildFieldsBackground(engine::TEngine& engine);
// B switches the tiled background on and off.
void FieldsKey(engine::TEngine& engine, unsigned key);

}  // namespace korvane::viewer
