// A sheet of the drawing modes for the eye: placements, transparent copies and the image-list
// drawing styles, saved as widgets-drawing.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "platform/vcl/graphics.h"
#include "widgets/bitmap_draw.h"
#include "widgets/image_list.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;
using vcl::TRect;

namespace {

// Each cell is 100 x 84. The 60-pixel drawing area sits 20 in from the left and 4 down, which
// leaves 20 pixels below it for the label.
constexpr int kCellW = 100, kCellH = 84, kArea = 60;

// 24 x 16: a red disc and a yellow bar on the fuchsia key colour.
std::unique_ptr<TBitmap> SheetPicture() {
  // The bar is painted after the disc and starts at x = 14, so it covers the disc's rightmost
  // column.
  auto b = std::make_unique<TBitmap>(24, 16);
  vcl::TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clFuchsia);
  c->FillRect(TRect(0, 0, 24, 16));
  c->Brush()->SetColor(vcl::clRed);
  c->Pen()->SetColor(vcl::clMaroon);
  c->Ellipse(1, 1, 15, 15);
  c->Brush()->SetColor(vcl::clYellow);
  c->FillRect(TRect(14, 5, 23, 11));
  return b;
}

// Colours alternate by the parity of column plus row, counted from r's own corner, so the pattern
// starts alike in every cell. The min calls cut the last squares at the edge of r.
void Checker(vcl::TCanvas* c, const TRect& r) {
  for (int y = r.Top; y < r.Bottom; y += 6)
    for (int x = r.Left; x < r.Right; x += 6) {
      c->Brush()->SetColor(((x - r.Left) / 6 + (y - r.Top) / 6) % 2 ? RGB(200, 200, 200)
                                                                     : RGB(240, 240, 240));
      c->FillRect(TRect(x, y, std::min(x + 6, r.Right), std::min(y + 6, r.Bottom)));
    }
}

TEST(DrawingSheet, DrawingModes) {
  auto pic = SheetPicture();
  TBitmap sheet(kCellW * 5, kCellH * 3);
  vcl::TCanvas* c = sheet.Canvas();
  c->Brush()->SetColor(vcl::clWhite);
  c->FillRect(TRect(0, 0, sheet.Width(), sheet.Height()));

  // AllocCell comes first because ReplaceMasked(0, ...) fills the cell at index 0.
  w::TSknImageListItem masked(nullptr);
  masked.SetWidth(24);
  masked.SetMasked(true);
  masked.AllocCell();
  masked.ReplaceMasked(0, pic.get(), vcl::clFuchsia);

  int n = 0;
  // Cells fill row by row from the shared counter n: n = 5 gives x = 20, y = 88. The checker goes
  // down before the drawing so that transparent parts reveal it, and the frame lies one pixel
  // outside the area so that it hides none of the result.
  auto cell = [&](const char* label, auto draw) {
    const int x = (n % 5) * kCellW + 20, y = (n / 5) * kCellH + 4;
    const TRect area(x, y, x + kArea, y + kArea);
    Checker(c, area);
    draw(area);
    c->Brush()->SetStyle(vcl::bsClear);
    c->Font()->SetColor(vcl::clBlack);
    c->TextOut(x - 16, y + kArea + 4, label);
    c->Brush()->SetColor(vcl::clGray);
    c->FrameRect(TRect(area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1));
    ++n;
  };
  // flags and colour are captured by value because the returned lambda is called after glyph has
  // returned.
  auto glyph = [&](vcl::Word flags, TColor colour) {
    return [&, flags, colour](const TRect& a) {
      TRect drawn;
      w::SknDrawBitmapRect(c, a, pic.get(), drawn, colour, flags);
    };
  };
  cell("natural", glyph(0, 0));
  cell("centred", glyph(w::sdfCenter, 0));
  cell("stretched", glyph(w::sdfStretch, 0));
  cell("fit", glyph(0x0610, 0));
  cell("tiled", glyph(w::sdfTile, 0));
  cell("colour key", glyph(w::sdfTransparent | w::sdfStretch, vcl::clFuchsia));
  cell("brush copy", glyph(w::sdfBrushCopy | w::sdfCenter, vcl::clTeal));
  cell("mask", [&](const TRect& a) {
    TRect drawn;
    masked.DrawGlyph(c, a, w::sdfStretch, 0, drawn);
  });
  cell("clipped", [&](const TRect& a) {
    w::SknDrawBitmap(c, a, pic.get(), vcl::clFuchsia, 0x000A000A,
                     w::sdfClip | w::sdfTransparent | w::sdfStretch);
  });
  for (vcl::Byte style : {0, 1, 2, 3}) {
    static const char* const names[] = {"style 0", "style 1", "style 2", "style 3"};
    // The three settings stay on the shared item, so each cell sets them all again before drawing.
    // The offsets centre a 24 x 16 picture in the area: (60 - 24) / 2 = 18 and (60 - 16) / 2 = 22.
    cell(names[style], [&, style](const TRect& a) {
      masked.SetDrawingStyle(style);
      masked.SetBackgroundColor(style == 3 ? vcl::clNone : RGB(180, 220, 255));
      masked.SetBlendColor(vcl::clNavy);
      masked.Draw(c, a.Left + 18, a.Top + 22, 0);
    });
  }
  // The colour key shows the checker where the key colour was.
  const int keyX = 0 * kCellW + 20, keyY = 1 * kCellH + 4;
  // "colour key" is the sixth cell, so column 0 of row 1. The 24 x 16 picture is stretched to 60 x
  // 60: area pixel (1, 1) falls in the source's fuchsia corner, and (20, 30) maps to about (8, 8),
  // the middle of the disc.
  EXPECT_NE(c->Pixels(keyX + 1, keyY + 1), vcl::clFuchsia);
  EXPECT_EQ(c->Pixels(keyX + 20, keyY + 30), vcl::clRed);

  const QString dir = KORVANE_ARTIFACTS;
  QDir().mkpath(dir);
  const QImage image = sheet.ToImage();
  EXPECT_TRUE(image.scaled(image.size() * 2).save(dir + "/widgets-drawing.png"));
}

}  // namespace
