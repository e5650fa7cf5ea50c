// Helpers of the pixel-effect tests: bitmaps of one colour and exact reads and writes of their
// scan-line bytes (blue, green, red, and a fourth byte in 32-bit bitmaps).
#pragma once

#include <array>
#include <memory>

#include "platform/vcl/graphics.h"

namespace pixel_fixtures {

namespace vcl = korvane::vcl;
using Bgra = std::array<int, 4>;  // blue, green, red, fourth byte (0 for 24-bit pictures)

inline int Bpp(vcl::TBitmap& b) { return b.PixelFormat() == vcl::pf32bit ? 4 : 3; }

inline void Put(vcl::TBitmap& b, int x, int y, Bgra p) {
  auto* row = static_cast<unsigned char*>(b.ScanLine(y)) + x * Bpp(b);
  for (int i = 0; i < Bpp(b); ++i) row[i] = static_cast<unsigned char>(p[std::size_t(i)]);
}

inline Bgra Get(vcl::TBitmap& b, int x, int y) {
  const auto* row = static_cast<unsigned char*>(b.ScanLine(y)) + x * Bpp(b);
  Bgra p{0, 0, 0, 0};
  for (int i = 0; i < Bpp(b); ++i) p[std::size_t(i)] = row[i];
  return p;
}

// Every pixel p.
inline std::unique_ptr<vcl::TBitmap> Filled(int w, int h, vcl::TPixelFormat f, Bgra p) {
  auto b = std::make_unique<vcl::TBitmap>(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(*b, x, y, p);
  return b;
}

// Pixel (x, y) gets a value of its own: blue x, green y, red 10 * x + y.
inline std::unique_ptr<vcl::TBitmap> Numbered(int w, int h, vcl::TPixelFormat f = vcl::pf24bit) {
  auto b = std::make_unique<vcl::TBitmap>(w, h, f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Put(*b, x, y, {x, y, 10 * x + y, 0x5A});
  return b;
}

inline Bgra NumberedAt(int x, int y, bool fourth) { return {x, y, 10 * x + y, fourth ? 0x5A : 0}; }

}  // namespace pixel_fixtures
