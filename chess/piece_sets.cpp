// Piece-set decoding; the stream data itself is generated (piece_set_data.cpp in the build).
#include "chess/piece_sets.h"

#include <utility>

namespace korvane::chess {

const TPieceSetStream& PieceSetStream(TFigurenset set) {
  const int n = static_cast<int>(set);
  if (n < 1 || n > BuiltinSetCount) return BuiltinPieceSets[0];
  // User holds value 0, so F32 (1) lands on index 0 and WinboardF80 (14) on index 13.
  return BuiltinPieceSets[size_t(n - 1)];
}

bool DecodePieceStream(const uint8_t* data, size_t length, int cellSize, TMonoPicture& picture,
                       std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  // At 127 a column is 254 pixels high, so one byte-sized run can still fill it.
  if (cellSize < 1 || cellSize > 127) return fail("invalid cell size");
  const int width = 12 * cellSize;
  const int height = 2 * cellSize;
  // Decoding goes into a local picture, so a failure halfway leaves the caller's untouched.
  TMonoPicture out;
  out.Width = width;
  out.Height = height;
  out.Pixels.assign(size_t(width) * height, 0);
  size_t pos = 0;
  for (int x = 0; x < width; ++x) {
    int y = 0;
    bool black = true;  // switched before the first run, so the first run is white
    // With cell size 1 (height 2), bytes 1, 1 give white over black; 0, 2 give an all-black
    // column. A zero run leaves y alone but still consumes a byte, so the loop ends.
    while (y < height) {
      if (pos >= length) return fail("stream ends inside column " + std::to_string(x));
      const int run = data[pos++];
      black = !black;
      // Checked before the fill, which would otherwise write into later columns' rows or past the
      // buffer.
      if (y + run > height) return fail("run overshoots column " + std::to_string(x));
      if (black)
        for (int i = 0; i < run; ++i) out.Pixels[size_t(y + i) * width + x] = 1;
      y += run;
    }
  }
  if (pos != length) return fail("bytes left after the last column");
  picture = std::move(out);
  return true;
}

}  // namespace korvane::chess
