// The 2D board's piece pictures in Textures/: for each look of the static sets' materials a
// strip of twelve 64-pixel cells (white pawn, rook, bishop, knight, queen, king, then the black
// ones), and for the animated armies one strip of six per colour; all on pure blue, the board's
// transparent colour. Drawn from the chess symbols of DejaVu Sans.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteStrips(const std::filesystem::path& root);

}  // namespace korvane::assetgen
