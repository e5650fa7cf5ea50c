// The piece sets of the 2D board: the enumeration, the built-in sets as run-length streams
// (generated at build time by tools/pieceart) and their decoder, and the teaching-mark picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::chess {

// User: no built-in picture (a user bitmap or the host's strip); the others are built in.
enum class TFigurenset : uint8_t {
  User,
  F32,
  WinboardF21,
  WinboardF25,
  WinboardF29,
  WinboardF33,
  WinboardF37,
  WinboardF40,
  WinboardF45,
  WinboardF49,
  WinboardF54,
  WinboardF58,
  WinboardF64,
  WinboardF72,
  WinboardF80,
};

constexpr int BuiltinSetCount = 14;

// One built-in set: cell size G and its stream, which decodes into 12G x 2G pixels: the twelve
// pieces in the upper row (white pawn, rook, bishop, knight, queen, king, then the black ones),
// under each its silhouette.
struct TPieceSetStream {
  int CellSize;
  const uint8_t* Data;
  size_t Length;
};

// F32 .. WinboardF80 in enumeration order.
extern const std::array<TPieceSetStream, BuiltinSetCount> BuiltinPieceSets;

// The stream of a set; a value outside F32..WinboardF80 gives F32's.
const TPieceSetStream& PieceSetStream(TFigurenset set);

// Cell of a piece code in a 12-cell piece picture, 1..12; 0 for a code without a picture.
constexpr int PieceCell(int32_t code) {
  if (code >= 1 && code <= 6) return code;
  if (code >= -6 && code <= -1) return -code + 6;
  return 0;
}

// A decoded black-and-white picture, row by row, 1 = black.
struct TMonoPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
  uint8_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
};

// Decodes a run-length stream of cell size G into a 12G x 2G picture: column by column from
// the left, each column from the top; runs alternate white, black, ... beginning with white
// at every column; a run of 0 only switches the colour; a column ends when its runs reach
// 2G pixels. A run that overshoots its column, a stream that ends early or bytes left over
// are errors: false with a message in `error`, and `picture` unchanged.
bool DecodePieceStream(const uint8_t* data, size_t length, int cellSize, TMonoPicture& picture,
                       std::string* error = nullptr);

// The teaching mark: DotSize x DotSize colour values 0x00BBGGRR, row by row (a black square
// with a one-pixel yellow border).
constexpr int DotSize = 15;
extern const std::array<uint32_t, DotSize * DotSize> DotPixels;

}  // namespace korvane::chess
