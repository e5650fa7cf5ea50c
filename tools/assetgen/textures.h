// The generated textures in Textures/: board squares and board-base wood (design 0), brushed
// metal squares and the metal cube map (design 2), the white pieces' extra texture, the sky
// (dome and box faces) and the landscape ground with its normal map. Marble, wood, stone and
// clouds are noise-based and tile across their edges; the sky box's faces meet one another along
// every edge of the box.
#pragma once

#include <cstdint>
#include <filesystem>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

// The noise-based materials, square and tileable.
// Marble: a base colour crossed by `veins` veins that bend with the noise.
Picture Marble(int size, Color base, Color vein, std::uint32_t seed, int veins);
// Wood: grain along u with `rings` rings bent by noise.
Picture Wood(int size, Color light, Color dark, std::uint32_t seed, int rings);
// Stone: rough noise with darker cracks, as heights 0..1, and coloured from low to high.
Field StoneHeights(int size, std::uint32_t seed);
Picture Stone(const Field& heights, Color low, Color high);
// Brushed metal: streaks along u, a faint sheen across.
Picture BrushedMetal(int size, Color tint, float level, std::uint32_t seed);

// Side of the square board and piece textures.
constexpr int SquareTextureSize = 256;
constexpr int CubeFaceSize = 64;

void WriteTextures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
