// The particle pictures in Textures/: flakes, drops, a fly, flames, soft puffs, smoke, a fog
// blot, lightning forks, stars and sparks, a laser beam, a plasma ball (plasma.bmp) and the
// candle glow with alpha (shine.tga). The particle effects load them with black as the
// transparent colour and draw them added to the scene, so each stands on exact black and fades
// toward black at its edges.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteParticlePictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
