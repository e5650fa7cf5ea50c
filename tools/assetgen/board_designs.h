// The board designs beyond the classic and metal ones: their square textures in Textures/ (wood,
// marble, stone, leather, dungeon flagstones, medieval, science-fiction plates, horror), the
// textures of their bases, and the base models in Data/ (a wooden frame, a marble slab, stone
// blocks, a padded rim that doubles as a dark technical slab, an iron-bound frame for the dungeon
// and the horror designs, a hooped medieval frame).
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// Every base is 2 * BoardBaseHalfWidth square with a raised rim around a sunken field that the
// board covers: 5.94 world units at the scene's base scale 0.052 (the board terrain is 11 cells of
// 2.7 at scale 0.2, and every environment keeps that ratio of board and base scale).
constexpr float BoardFieldHalfWidth = 5.94f / 0.052f / 2;

void WriteBoardDesigns(const std::filesystem::path& root);

}  // namespace korvane::assetgen
