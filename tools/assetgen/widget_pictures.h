// Small pictures of the widget library that the program loads as resources (Resources/).
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// The glyph strip "SKNBMPGLYPH.bmp": 104 x 14 pixels, eight 13 x 14 cells of classic marks (a
// check, a dot, arrows up, down, left and right, a cross, a dash) in black on clFuchsia, the
// transparent colour (the bottom-left pixel is always background).
constexpr int kGlyphCellWidth = 13, kGlyphCellHeight = 14, kGlyphCells = 8;
void WriteWidgetPictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
