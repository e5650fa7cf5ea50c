// Colour-to-monochrome conversion by the conversion's background colour, and the raster
// operation that paints the brush through a monochrome picture's white.
#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// Black, white, red and a light grey side by side.
void FourColours(TBitmap& b) {
  b.SetSize(4, 1);
  b.Canvas()->SetPixels(0, 0, clBlack);
  b.Canvas()->SetPixels(1, 0, clWhite);
  b.Canvas()->SetPixels(2, 0, clRed);
  b.Canvas()->SetPixels(3, 0, RGB(0xE0, 0xE0, 0xE0));
}

TEST(MonoCopy, MonochromeKeepsOnlyTheBrushColourWhite) {
  struct Case { TColor brush; TColor expect[4]; };
  for (Case c : {Case{clBlack, {clWhite, clBlack, clBlack, clBlack}},
                 Case{clWhite, {clBlack, clWhite, clBlack, clBlack}},
                 Case{clRed, {clBlack, clBlack, clWhite, clBlack}}}) {
    TBitmap b;
    FourColours(b);
    b.Canvas()->Brush()->SetColor(c.brush);
    b.SetMonochrome(true);
    ASSERT_TRUE(b.Monochrome());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Canvas()->Pixels(x, 0), c.expect[x]) << x;
  }
  // The pixel format alone still maps to the nearer of black and white.
  TBitmap near;
  FourColours(near);
  near.Canvas()->Brush()->SetColor(clBlack);
  near.SetPixelFormat(pf1bit);
  EXPECT_EQ(near.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(near.Canvas()->Pixels(3, 0), clWhite);
}

TEST(MonoCopy, DSPDxaxPaintsTheBrushWhereTheSourceIsWhite) {
  TBitmap mono(2, 1);
  mono.Canvas()->SetPixels(0, 0, clBlack);
  mono.Canvas()->SetPixels(1, 0, clWhite);
  mono.SetPixelFormat(pf1bit);
  TBitmap target(2, 1);
  target.Canvas()->Brush()->SetColor(clBlue);
  target.Canvas()->FillRect(Rect(0, 0, 2, 1));
  target.Canvas()->SetCopyMode(ROP_DSPDxax);
  target.Canvas()->Brush()->SetColor(clRed);
  target.Canvas()->CopyRect(Rect(0, 0, 2, 1), mono.Canvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(1, 0), clRed);
  // Bit by bit on a colour source: (S and P) or (not S and D).
  TBitmap src(1, 1), dst(1, 1);
  src.Canvas()->SetPixels(0, 0, RGB(0xF0, 0x0F, 0x00));
  dst.Canvas()->SetPixels(0, 0, RGB(0x33, 0x33, 0x33));
  dst.Canvas()->SetCopyMode(ROP_DSPDxax);
  dst.Canvas()->Brush()->SetColor(RGB(0xAA, 0xAA, 0xAA));
  dst.Canvas()->CopyRect(Rect(0, 0, 1, 1), src.Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), RGB(0xA3, 0x3A, 0x33));
}

}  // namespace
