// The generated textures in Textures/: board squares and board-base wood (design 0), brushed
// metal squares and the metal cube map (design 2), the white pieces' extra texture, the sky
// (dome and box faces) and the landscape ground with its normal map. Marble, wood, stone and
// clouds are noise-based and tile across their edges; the sky box's faces meet one another along
// every edge of the box.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// Side of the square board and piece textures.
constexpr int SquareTextureSize = 256;
constexpr int CubeFaceSize = 64;

void WriteTextures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
