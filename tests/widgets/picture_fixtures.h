// Pictures and reads several widget tests share: bitmaps of one colour or of a tile whose every
// pixel differs, a pixel of a control's retained picture, and the bytes a memory stream holds.
#pragma once

#include <QColor>
#include <QImage>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"

// A width x height bitmap filled with one colour.
inline std::unique_ptr<korvane::vcl::TBitmap> FilledBitmap(int width, int height,
                                                           korvane::vcl::TColor colour) {
  auto b = std::make_unique<korvane::vcl::TBitmap>(width, height);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(korvane::vcl::Rect(0, 0, width, height));
  return b;
}

// A 16 x 16 tile whose every pixel differs.
inline std::unique_ptr<korvane::vcl::TBitmap> PixelTile() {
  auto b = std::make_unique<korvane::vcl::TBitmap>(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b->Canvas()->SetPixels(x, y, korvane::vcl::RGB(x * 16, y * 16, 200));
  return b;
}

// The colour of pixel (x, y) of the picture the control last painted.
inline korvane::vcl::TColor PaintedAt(korvane::vcl::TWinControl* c, int x, int y) {
  const QRgb p = c->Picture()->pixel(x, y);
  return korvane::vcl::RGB(qRed(p), qGreen(p), qBlue(p));
}

inline std::string StreamBytes(korvane::vcl::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}
