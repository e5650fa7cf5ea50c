// A sheet for the eye: the fill styles and tile modes, and one picture under each bitmap effect,
// saved as widgets-fills.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <functional>
#include <memory>

#include "widgets/bitmap_effects.h"
#include "widgets/fill_object.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TRect;

namespace {

// Leaves the canvas with a clear brush and its own font, so whatever paints next has to set the
// brush it needs.
void SampleLabel(vcl::TCanvas* c, int x, int y, const std::string& text) {
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-10);
  c->Font()->SetColor(vcl::clBlack);
  // A clear brush keeps TextOut from painting a box behind the letters.
  c->Brush()->SetStyle(vcl::bsClear);
  c->TextOut(x, y, text);
}

// A small picture with a direction: a sky, a sun at the top left and a red house.
std::unique_ptr<vcl::TBitmap> SourcePicture(int W, int H) {
  auto b = std::make_unique<vcl::TBitmap>(W, H);
  vcl::TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::TColor(0xF0C080));
  c->FillRect(TRect(0, 0, W, H));
  c->Brush()->SetColor(vcl::clGreen);
  // The ground takes the bottom quarter: rows 18 to 23 when the height is 24.
  c->FillRect(TRect(0, H * 3 / 4, W, H));
  c->Brush()->SetColor(vcl::clYellow);
  c->Pen()->SetColor(vcl::clOlive);
  // The sun's diameter follows the width alone, so it stays round at any proportion: 8 pixels at a
  // width of 32, 30 at 120.
  c->Ellipse(3, 3, 3 + W / 4, 3 + W / 4);
  c->Brush()->SetColor(vcl::clRed);
  c->Pen()->SetColor(vcl::clMaroon);
  c->Rectangle(W / 2, H / 2, W - 6, H * 3 / 4 + 2);
  // The roof reuses the red brush and maroon pen of the wall and overhangs it by 4 pixels on each
  // side. At 32 x 24 the wall spans x 16 to 26 and the roof 12 to 30, with its tip at (21, 6).
  c->Polygon({{W / 2 - 4, H / 2}, {(W / 2 + W - 6) / 2, H / 4}, {W - 2, H / 2}});
  return b;
}

}  // namespace

TEST(FillsSheet, FillStylesTileModesAndEffects) {
  const int cw = 120, ch = 80, gap = 20;
  // Six columns of 130 and three rows of 100, plus a margin of 10, make a sheet of 790 x 310.
  vcl::TBitmap sheet(6 * (cw + 10) + 10, 3 * (ch + gap) + 10);
  vcl::TCanvas* c = sheet.Canvas();
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(TRect(0, 0, sheet.Width(), sheet.Height()));
  auto cell = [&](int i, int row) {
    // The extra 12 pixels leave room for the label above the cell. Row 2 starts at y = 222 and
    // ends at 302, inside the sheet's 310.
    const int x = 10 + i * (cw + 10), y = 10 + row * (ch + gap) + 12;
    return TRect(x, y, x + cw, y + ch);
  };

  // Row 0: the fill styles; row 1: the tile modes of a 32 x 24 picture and a placed one.
  auto tile = SourcePicture(32, 24);
  // The first six entries fill row 0 and the next six row 1, so their order decides the layout.
  // The setters that capture use tile by reference, so it has to live until the drawing loop is
  // done.
  struct Fill { const char* name; std::function<void(w::TSknFillObject&)> set; } fills[] = {
      {"sfNone", [](w::TSknFillObject&) {}},
      {"sfBrush solid", [](w::TSknFillObject& f) {
         f.SetStyle(w::sfBrush);
         f.Brush()->SetColor(vcl::clBlack);
       }},
      {"sfBrush cross", [](w::TSknFillObject& f) {
         f.SetStyle(w::sfBrush);
         f.Brush()->SetColor(vcl::clNavy);
         f.Brush()->SetStyle(vcl::bsDiagCross);
       }},
      {"sfBrushBitmap", [&](w::TSknFillObject& f) {
         f.SetStyle(w::sfBrushBitmap);
         f.SetBitmap(tile.get());
       }},
      {"sfGradient", [](w::TSknFillObject& f) {
         f.SetStyle(w::sfGradient);
         f.Gradient()->SetStyle(w::gstHorizontal);
       }},
      {"sfBitmapList", [&](w::TSknFillObject& f) {
         f.SetStyle(w::sfBitmapList);
         f.SetTileMode(w::tmStretch);
         f.SetListBitmap(tile.get());
       }},
      {"tmNone", [&](w::TSknFillObject& f) {
         f.SetStyle(w::sfBitmap);
         f.SetBitmap(tile.get());
         f.SetTileMode(w::tmNone);
       }},
      {"tmNone BR -4", [&](w::TSknFillObject& f) {
         f.SetStyle(w::sfBitmap);
         f.SetBitmap(tile.get());
         f.SetTileMode(w::tmNone);
         f.SetAlignment(w::agBottomRight);
         f.SetOffsetX(-4);
         f.SetOffsetY(-4);
       }},
      {"tmCenter", [&](w::TSknFillObject& f) {
         f.SetStyle(w::sfBitmap);
         f.SetBitmap(tile.get());
         f.SetTileMode(w::tmCenter);
       }},
      {"tmStretch", [&](w::TSknFillObject& f) {
         f.SetStyle(w::sfBitmap);
         f.SetBitmap(tile.get());
         f.SetTileMode(w::tmStretch);
       }},
      {"tmTile", [&](w::TSknFillObject& f) {
         // Sets no tile mode, so this cell shows the one a new object starts with.
         f.SetStyle(w::sfBitmap);
         f.SetBitmap(tile.get());
       }},
      {"empty, inner", [](w::TSknFillObject& f) { f.SetStyle(w::sfBitmap); }}};
  // The bound has to match the number of table entries. A new fill object per cell keeps the
  // settings of one cell out of the next.
  for (int i = 0; i < 12; ++i) {
    w::TSknFillObject f;
    fills[i].set(f);
    // Entry 7, for example, lands in column 1 of row 1.
    const TRect r = cell(i % 6, i / 6);
    SampleLabel(c, r.Left, r.Top - 12, fills[i].name);
    // The result is not checked, since some cells paint nothing: under sfNone the sheet's button
    // face colour remains.
    f.Fill(c, r, vcl::clWhite);
  }

  // Row 2: one picture under each effect.
  auto source = SourcePicture(cw, ch);
  using Effect = std::function<void(vcl::TBitmap*)>;
  const TRect whole(0, 0, cw, ch);
  const vcl::TPoint origin{0, 0};
  // The second source for the two blend cells, the same size as the picture so that one rectangle
  // fits both.
  auto white = std::make_unique<vcl::TBitmap>(cw, ch);
  white->Canvas()->Brush()->SetColor(vcl::clWhite);
  white->Canvas()->FillRect(whole);
  struct Named { const char* name; Effect run; } effects[] = {
      {"flip V + H", [&](vcl::TBitmap* b) {
         // Source and destination are the same bitmap, so the second flip works on the result of
         // the first and the picture ends up turned by 180 degrees.
         w::SknEffectFlipVertical(b, whole, b, origin);
         w::SknEffectFlipHorizontal(b, whole, b, origin);
       }},
      {"grayscale", [&](vcl::TBitmap* b) { w::SknEffectGrayScale(b, whole, b, origin); }},
      {"invert", [&](vcl::TBitmap* b) { w::SknEffectInvert(b, whole, b, origin); }},
      {"brightness +/-80", [&](vcl::TBitmap* b) {
         // The left half, x 0 to 60, is brightened and the right half darkened. The destination
         // point has to repeat the left edge of each half, or the result would land on the wrong
         // side.
         w::SknEffectBrightness(b, TRect(0, 0, cw / 2, ch), b, 80, origin);
         w::SknEffectBrightness(b, TRect(cw / 2, 0, cw, ch), b, -80, vcl::TPoint{cw / 2, 0});
       }},
      {"blend 0.25 white", [&](vcl::TBitmap* b) {
         w::SknEffectAlphaBlend(b, white.get(), whole, origin, 0.25f, b, origin);
       }},
      {"blend 0.6 white", [&](vcl::TBitmap* b) {
         w::SknEffectAlphaBlend(b, white.get(), whole, origin, 0.6f, b, origin);
       }}};
  for (int i = 0; i < 6; ++i) {
    vcl::TBitmap b;
    // Every effect works in place, so each gets a fresh copy of the source and never sees an
    // earlier effect's result.
    b.Assign(source.get());
    effects[i].run(&b);
    const TRect r = cell(i, 2);
    SampleLabel(c, r.Left, r.Top - 12, effects[i].name);
    c->Draw(r.Left, r.Top, &b);
  }

  const QString dir = KORVANE_ARTIFACTS;
  // QImage::save does not create missing folders, so the path has to exist first. Saving is the
  // only thing checked here; the pictures themselves are judged by eye.
  QDir().mkpath(dir);
  EXPECT_TRUE(sheet.ToImage().save(dir + "/widgets-fills.png"));
}
