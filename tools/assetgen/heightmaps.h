// Heightmaps in Textures/ (the terrain reads the red component of each pixel as a height):
// the flat board, the hilly landscape of the planet scene, and a ramp for the terrain tests; and
// the older build's flat board "height.bmp" in the program folder.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// The board heightmap is BoardHeightmapSize pixels square: at the default board scale (0.2 ×
// 2.7 world units per pixel) that makes a board of 5.94 units, nearly centred on x = 0 from its
// origin at x = -3.025, with squares of 0.74 for pieces of 0.4 to 0.8.
constexpr int BoardHeightmapSize = 11;
// The older build's board heightmap "height.bmp" (24-bit, black) beside the programs.
constexpr int OlderBoardHeightmapSize = 27;
constexpr int LandscapeSize = 64;
// The test ramp: red = RampStep × column, green = RampStep × row, blue 0.
constexpr int RampSize = 16;
constexpr int RampStep = 16;

void WriteHeightmaps(const std::filesystem::path& root);

}  // namespace korvane::assetgen
