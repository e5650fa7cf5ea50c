// The piece materials' pictures in Textures/: the textures, extra textures and normal maps of the
// sixteen materials (marbles, woods, irons, silver, gold, stones, glasses, antique bronze) and the
// small cube maps their reflections use.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteMaterials(const std::filesystem::path& root);

}  // namespace korvane::assetgen
