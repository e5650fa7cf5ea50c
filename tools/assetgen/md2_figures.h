// The animated figures in the MD2 format (Data/*.md2) with their skins (Textures/md2*.jpg):
// the 36 creatures of the animated piece sets, made by the figure kit from one table, the
// hall's spider (spinne.md2) and the station's two ships (ssail.md2, stbase.md2).
//
// Every model faces +x and stands on y = 0 in frame 0. Its frames follow its frame plan: the
// ranges the piece-set table (and the older build's table, for the files both name) give its
// animation states, each filled with that state's clip; frames no range names stand idle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::assetgen {

// The model file's bytes by name ("goblin.md2", "spinne.md2", ...); empty for an unknown name.
std::vector<std::uint8_t> FigureMD2(const std::string& file);

void WriteMD2Figures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
