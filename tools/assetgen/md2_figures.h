// The animated figures in the MD2 format: the goblin (Data/goblin.md2, the pawn of the animated
// piece set) with its two skins (Textures/md2goblinw.jpg and md2goblinb.jpg).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvane::assetgen {

// The goblin's 40 frames: 0-9 picked up (arms raised, legs dangling), 10-15 one walk cycle,
// 16-23 a blow with its club, 24-33 falling over backwards, 34-39 standing and breathing.
// About 60 model units tall, standing on y = 0 and facing -z; strips and fans only.
constexpr int GoblinFrames = 40;
std::vector<std::uint8_t> GoblinMD2();

void WriteMD2Figures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
