// The widget library's glyph strip written by assetgen: it loads as the program's bitmap
// resource, has eight 13 x 14 cells on the transparent colour, and every cell shows a mark of
// its own that stays inside the cell.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <set>
#include <string>

#include "platform/vcl/graphics.h"
#include "tools/assetgen/widget_pictures.h"

namespace korvane::assetgen::test {
namespace {

TEST(AssetgenWidgetPicturesTest, GlyphStripLoadsAsResourceWithEightDistinctCells) {
  vcl::TBitmap strip;
  strip.LoadFromResourceName("SknBmpGlyph");  // resources are found without regard to case
  ASSERT_EQ(strip.Width(), kGlyphCellWidth * kGlyphCells);
  ASSERT_EQ(strip.Height(), kGlyphCellHeight);
  EXPECT_EQ(strip.TransparentColor(), vcl::clFuchsia);

  std::set<std::string> shapes;
  for (int cell = 0; cell < kGlyphCells; ++cell) {
    std::string shape;
    int marks = 0;
    for (int y = 0; y < kGlyphCellHeight; ++y) {
      for (int x = 0; x < kGlyphCellWidth; ++x) {
        const vcl::TColor c = strip.Canvas()->Pixels(cell * kGlyphCellWidth + x, y);
        ASSERT_TRUE(c == vcl::clFuchsia || c == vcl::clBlack) << "cell " << cell << " at " << x << "," << y;
        const bool mark = c == vcl::clBlack;
        // A one-pixel margin keeps neighbouring marks apart.
        if (x == 0 || x == kGlyphCellWidth - 1 || y == 0 || y == kGlyphCellHeight - 1) {
          EXPECT_FALSE(mark) << "cell " << cell << " touches its edge at " << x << "," << y;
        }
        marks += mark;
        shape += mark ? '#' : '.';
      }
    }
    EXPECT_GT(marks, 4) << "cell " << cell;
    shapes.insert(shape);
  }
  EXPECT_EQ(shapes.size(), std::size_t(kGlyphCells));

  // Eight times as large, for a person to look at.
  std::filesystem::create_directories(KORVANE_ARTIFACTS);
  strip.Image().scaled(strip.Width() * 8, strip.Height() * 8).save(
      QString::fromUtf8(KORVANE_ARTIFACTS "/widget-glyph-strip.png"));
}

}  // namespace
}  // namespace korvane::assetgen::test
