// The piece pictures of the promotion dialog's and the set-up panel's buttons.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app/piece_glyphs.h"

namespace korvane::app {
namespace {

struct Counts {
  int white = 0, black = 0, clear = 0;
};

Counts Count(vcl::TBitmap& glyph) {
  Counts n;
  for (int y = 0; y < glyph.Height(); ++y) {
    const auto* line = static_cast<const uint8_t*>(glyph.ScanLine(y));
    for (int x = 0; x < glyph.Width(); ++x) {
      const uint8_t b = line[3 * x], g = line[3 * x + 1], r = line[3 * x + 2];
      if (b == 0xFF && g == 0 && r == 0) ++n.clear;
      else if (b == 0xFF && g == 0xFF && r == 0xFF) ++n.white;
      else if (b == 0 && g == 0 && r == 0) ++n.black;
      else ADD_FAILURE() << "a pixel of another colour at " << x << "," << y;
    }
  }
  return n;
}

std::string Pixels(vcl::TBitmap& glyph) {
  std::string bytes;
  for (int y = 0; y < glyph.Height(); ++y)
    bytes.append(static_cast<const char*>(glyph.ScanLine(y)), std::size_t(3 * glyph.Width()));
  return bytes;
}

TEST(PieceGlyphs, EveryPieceHasItsOwnPictureOnTheTransparentColour) {
  std::set<std::string> seen;
  for (int32_t kind = 1; kind <= 6; ++kind) {
    auto white = PieceGlyph(kind), black = PieceGlyph(-kind);
    ASSERT_TRUE(white && black) << kind;
    for (vcl::TBitmap* glyph : {white.get(), black.get()}) {
      EXPECT_EQ(glyph->Width(), PieceGlyphSize);
      EXPECT_EQ(glyph->Height(), PieceGlyphSize);
      // The button takes its transparent colour from the lower left pixel: the margin's.
      const auto* corner = static_cast<const uint8_t*>(glyph->ScanLine(PieceGlyphSize - 1));
      EXPECT_EQ(corner[0], 0xFF);
      EXPECT_EQ(corner[1], 0x00);
      EXPECT_EQ(corner[2], 0x00);
      EXPECT_TRUE(seen.insert(Pixels(*glyph)).second) << "piece " << kind << " looks like another";
    }
    const Counts w = Count(*white), b = Count(*black);
    // Both have black outlines; the white piece is filled white, the black one black.
    EXPECT_GT(w.white, b.white) << "the white piece " << kind << " is the lighter";
    EXPECT_GT(b.black, w.black) << "the black piece " << kind << " is the darker";
    EXPECT_GT(w.clear, PieceGlyphSize * 4) << "the background stays clear";
  }
  // The pawn is the smallest piece, the king and queen the largest.
  auto area = [](int32_t code) {
    auto glyph = PieceGlyph(code);
    return PieceGlyphSize * PieceGlyphSize - Count(*glyph).clear;
  };
  EXPECT_LT(area(1), area(5));
  EXPECT_LT(area(-1), area(-6));
  for (int32_t code : {0, 7, -7, 100}) EXPECT_EQ(PieceGlyph(code), nullptr) << code;
}

}  // namespace
}  // namespace korvane::app
