// The pictures of the board's coordinate labels and of the check message, in Textures/:
// F1.jpg ... F8.jpg and FA.jpg ... FH.jpg, a bold light glyph on black (the labels are drawn
// adding their colour, so the black vanishes), and the check icons schachw.bmp and
// schachs.bmp, a white and a black king on pure blue (the icons' transparent colour); and
// Test/texfont.bmp, a font picture of 16 x 16 cells for the texture font's tests and pictures.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteLabelPictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
