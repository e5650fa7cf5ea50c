// Heightmap pictures for the terrain tests: in memory, or as 24-bit BMP files in Textures/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/graphics.h"
#include "scene/terrain.h"

namespace korvane::engine::testing {

using RedAt = std::function<uint8_t(int x, int y)>;

// The caller owns the picture. Row 0 is the top line, and each pixel is stored blue, green, red,
// so the height goes to the third byte.
inline std::unique_ptr<vcl::TBitmap> Heightmap(int w, int h, const RedAt& red) {
  auto bmp = std::make_unique<vcl::TBitmap>(w, h, vcl::pf24bit);
  for (int y = 0; y < h; ++y) {
    auto* line = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      line[x * 3] = 7;  // blue and green must not count
      line[x * 3 + 1] = 9;
      line[x * 3 + 2] = red(x, y);
    }
  }
  return bmp;
}

// The value is captured by copy, so the returned function stays valid after this call.
inline RedAt Flat(uint8_t v = 0) {
  return [v](int, int) { return v; };
}

inline void WriteHeightmapFile(const std::filesystem::path& file, int w, int h,
                               const RedAt& red) {
  // BMP rows are padded to a multiple of four bytes: a width of 9 gives 27, rounded up to 28.
  const int row = (w * 3 + 3) & ~3;
  // The pixels follow 14 + 40 bytes of headers. Zero filling covers the padding, blue, green and
  // the header fields not set below.
  std::vector<uint8_t> b(54 + std::size_t(row) * h, 0);
  auto put32 = [&](std::size_t at, uint32_t v) {
    // Header numbers are stored lowest byte first, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  b[26] = 1;
  b[28] = 24;
  // A positive height means the bottom row comes first, so with h = 9 the picture's row 0 is
  // written as row 8.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[54 + std::size_t(h - 1 - y) * row + x * 3 + 2] = red(x, y);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The 8 x 8 board of the cell tests: origin (0, 0, 0), cells 2 x 2, flat.
inline std::unique_ptr<TD3DTerrain> Board(float y = 0) {
  auto t = std::make_unique<TD3DTerrain>(D3DVECTOR{0, y, 0}, 0, 3);
  auto pic = Heightmap(16, 16, Flat(200));
  t->Build(pic.get(), -1, 1, 1, 0, 1, 1, 8, 8, true, false);
  return t;
}

}  // namespace korvane::engine::testing
