#include "app/piece_glyphs.h"

#include <cstdio>
#include <string>

#include "chess/piece_sets.h"

namespace korvane::app {

namespace {

constexpr vcl::TColor PureBlue = 0x00FF0000;

// The set decoded once for all buttons; null when its stream is broken.
const chess::TMonoPicture* GlyphSet() {
  static const chess::TMonoPicture* set = [] {
    static chess::TMonoPicture picture;
    const chess::TPieceSetStream& stream = chess::PieceSetStream(chess::TFigurenset::WinboardF40);
    std::string error;
    if (stream.CellSize != PieceGlyphCell ||
        !chess::DecodePieceStream(stream.Data, stream.Length, stream.CellSize, picture, &error)) {
      std::fprintf(stderr, "korvane: piece button pictures: %s\n",
                   error.empty() ? "the 40-pixel set has another size" : error.c_str());
      return static_cast<const chess::TMonoPicture*>(nullptr);
    }
    return static_cast<const chess::TMonoPicture*>(&picture);
  }();
  return set;
}

}  // namespace

std::unique_ptr<vcl::TBitmap> PieceGlyph(int32_t code) {
  const chess::TMonoPicture* set = GlyphSet();
  const int piece = chess::PieceCell(code);
  if (!set || piece == 0) return nullptr;
  constexpr int cell = PieceGlyphCell;
  auto glyph = std::make_unique<vcl::TBitmap>(PieceGlyphSize, PieceGlyphSize, vcl::pf24bit);
  const int x0 = (piece - 1) * cell;
  for (int y = 0; y < PieceGlyphSize; ++y) {
    auto* line = static_cast<uint8_t*>(glyph->ScanLine(y));
    for (int x = 0; x < PieceGlyphSize; ++x) {
      const int sx = x - 1, sy = y - 1;
      const bool inside = sx >= 0 && sy >= 0 && sx < cell && sy < cell;
      // The silhouette (lower row of the set) says what belongs to the piece, the picture (upper
      // row) which of it is black.
      const bool covered = inside && set->At(x0 + sx, cell + sy) != 0;
      const uint8_t v = covered && set->At(x0 + sx, sy) != 0 ? 0 : 255;
      line[3 * x] = covered ? v : 0xFF;
      line[3 * x + 1] = covered ? v : 0x00;
      line[3 * x + 2] = covered ? v : 0x00;
    }
  }
  glyph->SetTransparentColor(PureBlue);
  return glyph;
}

}  // namespace korvane::app
