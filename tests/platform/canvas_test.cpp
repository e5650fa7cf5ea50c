// Drawing through TCanvas into bitmaps and into controls (retained pictures, graphic children).
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/settings/paths.h"
#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// Turns a Qt pixel into a TColor so that it compares with the cl constants: Qt keeps red in the
// high colour byte, TColor in the lowest. Alpha is dropped, and the point must lie inside the
// image.
TColor At(const QImage& img, int x, int y) {
  QRgb c = img.pixel(x, y);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

TEST(CanvasBitmap, ShapesFollowTheToolkitsPixelRules) {
  TBitmap bmp(20, 20);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 20, 20));
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  // The outline uses the pen and the inside the brush. With the far edges left out it covers 2 to
  // 7 both ways, so (8, 8) stays white.
  c->Rectangle(2, 2, 8, 8);  // right and bottom edges exclusive
  EXPECT_EQ(c->Pixels(2, 2), clRed);
  EXPECT_EQ(c->Pixels(7, 7), clRed);
  EXPECT_EQ(c->Pixels(8, 8), clWhite);
  EXPECT_EQ(c->Pixels(4, 4), clBlue);
  c->Pen()->SetColor(clLime);
  c->MoveTo(10, 12);
  c->LineTo(15, 12);  // end point left out
  EXPECT_EQ(c->Pixels(10, 12), clLime);
  EXPECT_EQ(c->Pixels(14, 12), clLime);
  EXPECT_EQ(c->Pixels(15, 12), clWhite);
  // The pen still moves to the end point it did not draw, so a following LineTo would start there
  // and fill it in.
  EXPECT_EQ(c->PenPos(), Point(15, 12));
  c->Polyline({{10, 14}, {12, 14}, {12, 16}});  // a polyline leaves out only its last point
  EXPECT_EQ(c->Pixels(12, 14), clLime);
  EXPECT_EQ(c->Pixels(12, 15), clLime);
  EXPECT_EQ(c->Pixels(12, 16), clWhite);
  c->Brush()->SetColor(clYellow);
  // FrameRect draws with the brush, not the pen, hence yellow and not lime; the inside is left as
  // it was.
  c->FrameRect(Rect(10, 0, 14, 4));
  EXPECT_EQ(c->Pixels(10, 0), clYellow);
  EXPECT_EQ(c->Pixels(11, 1), clWhite);
  c->SetPixels(19, 19, clFuchsia);
  EXPECT_EQ(c->Pixels(19, 19), clFuchsia);
  // Reading outside the 20 x 20 bitmap gives clNone.
  EXPECT_EQ(c->Pixels(25, 25), clNone);
  EXPECT_EQ(bmp.Canvas()->Pixels(4, 4), clBlue);  // the storage sees the drawing
  EXPECT_EQ(At(bmp.ToImage(), 4, 4), clBlue);
}

TEST(CanvasBitmap, PieAndArcRunCounterClockwiseFromTheStartRay) {
  TBitmap bmp(40, 40);  // white
  TCanvas* c = bmp.Canvas();
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clBlue);
  // The last four numbers are two points that fix the rays from the centre (20, 20): (40, 20) is
  // east and (20, 0) north. Pixel (28, 12), 8 right of the centre and 8 above it, lies between
  // them.
  c->Pie(0, 0, 40, 40, 40, 20, 20, 0);  // east to north: the upper right quarter
  EXPECT_EQ(c->Pixels(28, 12), clBlue);
  EXPECT_EQ(c->Pixels(12, 12), clWhite);
  EXPECT_EQ(c->Pixels(28, 28), clWhite);
  // North to east: three quarters, all but the upper right one.
  c->Pen()->SetColor(clRed);
  // The same two rays in the other order give the rest of the circle. The red pen tells this arc
  // from the black outline the pie left in the upper right.
  c->Arc(0, 0, 40, 40, 20, 0, 40, 20);
  int upperRight = 0, left = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (c->Pixels(x, y) != clRed) continue;
      // The limits stay a few pixels clear of the rays through x = 20 and y = 20, so pixels at the
      // arc's two ends do not count.
      if (x > 22 && y < 17) ++upperRight;
      if (x < 17) ++left;
    }
  EXPECT_EQ(upperRight, 0);
  EXPECT_GT(left, 10);
}

TEST(CanvasBitmap, CopyModesCombineSourceAndDestination) {
  struct Case { TCopyMode mode; TColor expected; };
  // The bits overlap only in part, so the modes can be told apart. For red, 0xF0 and 0x3C give
  // 0x30 by AND, 0xFC by OR and 0xCC by exclusive OR.
  const TColor dst = RGB(0xF0, 0x0F, 0xAA), src = RGB(0x3C, 0x3C, 0x0F);
  const Case cases[] = {
      {cmSrcCopy, src},
      {cmSrcAnd, RGB(0x30, 0x0C, 0x0A)},
      {cmSrcPaint, RGB(0xFC, 0x3F, 0xAF)},
      {cmSrcInvert, RGB(0xCC, 0x33, 0xA5)},
      {cmNotSrcCopy, RGB(0xC3, 0xC3, 0xF0)},
      {cmMergeCopy, RGB(0x3C & 0x0F, 0x3C & 0xF0, 0x0F & 0x55)},  // src AND brush
      {cmBlackness, clBlack},
      {cmWhiteness, clWhite},
  };
  TBitmap source(4, 4);
  source.Canvas()->Brush()->SetColor(src);
  source.Canvas()->FillRect(Rect(0, 0, 4, 4));
  for (const Case& k : cases) {
    // A fresh target for each mode, since most results depend on what was there before the copy.
    TBitmap target(4, 4);
    target.Canvas()->Brush()->SetColor(dst);
    target.Canvas()->FillRect(Rect(0, 0, 4, 4));
    // Set after the fill, which needed the destination colour: cmMergeCopy combines the source
    // with whatever brush is current at the copy.
    target.Canvas()->Brush()->SetColor(RGB(0x0F, 0xF0, 0x55));
    target.Canvas()->SetCopyMode(k.mode);
    target.Canvas()->CopyRect(Rect(0, 0, 4, 4), source.Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(target.Canvas()->Pixels(1, 1), k.expected) << "copy mode " << std::hex << k.mode;
  }
}

TEST(CanvasBitmap, TransparentBitmapLeavesTheBackground) {
  TBitmap sprite(4, 4);
  sprite.Canvas()->Brush()->SetColor(clFuchsia);
  sprite.Canvas()->FillRect(Rect(0, 0, 4, 4));
  sprite.Canvas()->SetPixels(1, 1, clRed);
  // No key colour is named, so it has to come from the sprite itself, where every pixel but (1, 1)
  // is fuchsia.
  sprite.SetTransparent(true);
  TBitmap back(4, 4);
  back.Canvas()->Brush()->SetColor(clGreen);
  back.Canvas()->FillRect(Rect(0, 0, 4, 4));
  back.Canvas()->Draw(0, 0, &sprite);
  EXPECT_EQ(back.Canvas()->Pixels(0, 0), clGreen);
  EXPECT_EQ(back.Canvas()->Pixels(1, 1), clRed);
}

TEST(CanvasBitmap, DrawEdgeUsesTheSystemShades) {
  TBitmap bmp(10, 10);
  TRect r = Rect(0, 0, 10, 10);
  // A raised edge is two rings, each one pixel wide: pixels 0 and 9 lie on the outer one, pixel 1
  // on the inner one. BF_MIDDLE fills the rest, and BF_ADJUST shrinks r by both rings on each
  // side, from 0..10 to 2..8.
  DrawEdge(bmp.Canvas()->Handle(), r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(bmp.Canvas()->Pixels(9, 9), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(bmp.Canvas()->Pixels(5, 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
}

TEST(CanvasText, MeasuresAndDrawsWithTheMappedFont) {
  EXPECT_EQ(MapFontName("Arial"), "DejaVu Sans");
  EXPECT_EQ(MapFontName("Courier New"), "DejaVu Sans Mono");
  EXPECT_EQ(MapFontName("Times New Roman"), "DejaVu Serif");
  EXPECT_EQ(MapFontName("MS Sans Serif"), "DejaVu Sans");
  TBitmap bmp(100, 30);
  TCanvas* c = bmp.Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(10);
  // At 96 pixels per inch 10 points are 10 * 96 / 72 = 13.3 pixels. The negative sign marks a
  // character height rather than a cell height.
  EXPECT_EQ(c->Font()->Height(), -13);
  // Widths are only bounded and compared, so the test does not hang on the exact metrics of the
  // font.
  int w = c->TextWidth("Schach");
  EXPECT_GT(w, 20);
  EXPECT_GT(c->TextWidth("Schach matt"), w);
  c->Brush()->SetColor(clYellow);  // opaque text fills its cell with the brush
  c->Font()->SetColor(clBlack);
  c->TextOut(5, 5, "Wg");
  EXPECT_EQ(c->Pixels(5, 5), clYellow);
  int dark = 0;
  // Counts glyph pixels by their red part: it is 255 in the yellow ground and 0 in black text, so
  // under 100 means mostly text even where the edges are smoothed.
  for (int y = 5; y < 5 + c->TextHeight("Wg"); ++y)
    for (int x = 5; x < 5 + c->TextWidth("Wg"); ++x)
      if (GetRValue(c->Pixels(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 10);
}

// A control drawn by its Paint; records paints.
class Board : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int paints = 0;

 protected:
  // Fills only the top left 10 x 10 pixels, so the rest of the control shows whether the
  // background was erased and what was drawn from outside.
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clNavy);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
};

TEST(CanvasControl, RetainedPictureKeepsDrawingOutsidePaint) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 120, 80);
  auto* board = new Board(&form);
  board->SetParent(&form);
  board->SetBounds(10, 10, 60, 40);
  board->SetColor(clWhite);
  form.Show();
  board->Repaint();
  // At least one, not exactly one, because Show may already have painted before Repaint did.
  EXPECT_GE(board->paints, 1);
  EXPECT_EQ(board->Canvas()->Pixels(5, 5), clNavy);
  EXPECT_EQ(board->Canvas()->Pixels(30, 30), clWhite);  // erased with Color
  // Drawing outside a paint message (as a mouse handler does) shows without a paint.
  int before = board->paints;
  board->Canvas()->Brush()->SetColor(clRed);
  board->Canvas()->FillRect(Rect(20, 20, 30, 30));
  // The grab has to come from the retained picture: if it ran Paint, the count would rise.
  QImage shot = board->Widget()->grab().toImage();
  EXPECT_EQ(board->paints, before);
  EXPECT_EQ(At(shot, 25, 25), clRed);
  EXPECT_EQ(At(shot, 5, 5), clNavy);
  // Invalidate brings back what Paint draws.
  board->Invalidate();
  // Invalidate only marks the control; Update carries out the pending paint at once, so the count
  // grows by exactly one. The erase before that paint removes the red square.
  board->Update();
  EXPECT_EQ(board->paints, before + 1);
  EXPECT_EQ(board->Canvas()->Pixels(25, 25), clWhite);
}

TEST(CanvasControl, GraphicChildrenDrawIntoTheirParentAtTheirBounds) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 120);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 120);
  panel->SetBevelOuter(bvNone);
  auto* box = new TPaintBox(&form);
  box->SetParent(panel);
  box->SetBounds(50, 20, 30, 30);
  box->OnPaint = [box](TObject*) {
    box->Canvas()->Brush()->SetColor(clGreen);
    // Coordinates start at the box's own corner. Unclipped, this would reach x = 149 on the panel
    // and run across the image at x = 100.
    box->Canvas()->FillRect(Rect(0, 0, 100, 100));  // clipped to the box
  };
  auto* image = new TImage(&form);
  image->SetParent(panel);
  image->SetBounds(100, 20, 20, 20);
  image->Canvas()->Brush()->SetColor(clMaroon);
  image->Canvas()->FillRect(Rect(0, 0, 20, 20));
  form.Show();
  QImage shot = panel->Widget()->grab().toImage();
  EXPECT_EQ(At(shot, 55, 25), clGreen);
  // The box covers x 50 to 79 and y 20 to 49, so this is its last pixel, and x = 81 already shows
  // the panel.
  EXPECT_EQ(At(shot, 79, 49), clGreen);
  EXPECT_EQ(At(shot, 81, 25), ColorToRGB(clBtnFace));
  EXPECT_EQ(At(shot, 105, 25), clMaroon);
  // Drawing on the image's canvas later repaints it.
  image->Canvas()->Brush()->SetColor(clTeal);
  image->Canvas()->FillRect(Rect(0, 0, 20, 20));
  shot = panel->Widget()->grab().toImage();
  EXPECT_EQ(At(shot, 105, 25), clTeal);
  // The paint box draws on its parent at any time.
  box->Canvas()->Brush()->SetColor(clPurple);
  // The box's (0, 0) is (50, 20) on the panel, so this covers 50 to 54 and 20 to 24 there,
  // including the pixel read below.
  box->Canvas()->FillRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(panel->Canvas()->Pixels(52, 22), clPurple);
}

TEST(CanvasBitmap, MonochromeSourceTakesTheTextAndBackgroundColours) {
  TBitmap mono(4, 1);
  mono.Canvas()->Brush()->SetColor(clBlack);
  mono.Canvas()->FillRect(Rect(0, 0, 2, 1));  // 0 on the left, 1 (white) on the right
  // The picture is drawn first and then reduced to one bit; the right half was never filled and
  // keeps the white of a new bitmap.
  mono.SetPixelFormat(pf1bit);
  TBitmap target(4, 1);
  // Defaults: black text colour for 0, white background colour for 1.
  target.Canvas()->CopyRect(Rect(0, 0, 4, 1), mono.Canvas(), Rect(0, 0, 4, 1));
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(target.Canvas()->Pixels(3, 0), clWhite);
  // Both setters return the colour they replace, which confirms the defaults used by the copy
  // above.
  EXPECT_EQ(SetTextColor(target.Canvas()->Handle(), clRed), clBlack);
  EXPECT_EQ(SetBkColor(target.Canvas()->Handle(), clBlue), clWhite);
  target.Canvas()->CopyRect(Rect(0, 0, 4, 1), mono.Canvas(), Rect(0, 0, 4, 1));
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(3, 0), clBlue);
  // A colour source is copied as it is whatever the device colours.
  TBitmap colour(1, 1);
  colour.Canvas()->SetPixels(0, 0, clGreen);
  // Pixel (0, 0) held red, and the device colours are still red and blue, so green can only come
  // from the source.
  target.Canvas()->CopyRect(Rect(0, 0, 1, 1), colour.Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clGreen);
}

TEST(CanvasBitmap, MaskTurnsTheKeyColourWhiteAndTheRestBlack) {
  TBitmap bmp(3, 1);
  bmp.Canvas()->SetPixels(0, 0, clFuchsia);
  bmp.Canvas()->SetPixels(1, 0, clWhite);
  bmp.Canvas()->SetPixels(2, 0, clFuchsia);
  // The middle pixel is white and must turn black: the mask goes by equality with the key colour,
  // not by brightness.
  bmp.Mask(clFuchsia);
  EXPECT_TRUE(bmp.Monochrome());
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), clBlack);
  EXPECT_EQ(bmp.Canvas()->Pixels(2, 0), clWhite);
}

TEST(CanvasBitmap, ClipRectanglesLimitDrawingUntilRemoved) {
  TBitmap bmp(10, 10);
  HDC dc = bmp.Canvas()->Handle();
  HRGN rgn = CreateRectRgn(2, 2, 6, 6);
  // The device context takes a copy of the region, so the handle still belongs to the test, which
  // deletes it at the end.
  EXPECT_EQ(SelectClipRgn(dc, rgn), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(dc, 4, 0, 10, 10), SIMPLEREGION);  // now (4, 2, 6, 6)
  EXPECT_TRUE(bmp.Canvas()->ClipRect() == Rect(4, 2, 6, 6));
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(Rect(0, 0, 10, 10));
  // SetPixels obeys the clip as FillRect does. Pixel (3, 3) lies in the region but left of the
  // intersected rectangle, so it stays white too.
  bmp.Canvas()->SetPixels(1, 1, clRed);
  EXPECT_EQ(bmp.Canvas()->Pixels(4, 2), clRed);
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 3), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(6, 6), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clWhite);
  // Clipping to nothing draws nothing; removing the clip draws everywhere again.
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 1, 1), NULLREGION);
  bmp.Canvas()->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clWhite);
  // A null region removes the clip altogether, so the next fill reaches the corner (9, 9).
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  bmp.Canvas()->FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(bmp.Canvas()->Pixels(9, 9), clRed);
  EXPECT_TRUE(DeleteObject(rgn));
  // A handle already deleted is refused with false.
  EXPECT_FALSE(DeleteObject(rgn));
}

TEST(CanvasBitmap, UnknownCopyModeRaisesInsteadOfCopying) {
  TBitmap source(2, 2), target(2, 2);
  // Setting the mode must not raise, as this call stands outside the check; the exception belongs
  // to the copy.
  target.Canvas()->SetCopyMode(0x00123456);
  EXPECT_THROW(target.Canvas()->CopyRect(Rect(0, 0, 2, 2), source.Canvas(), Rect(0, 0, 2, 2)),
               EInvalidGraphicOperation);
}

TEST(CanvasBitmap, BitmapResourceByNumber) {
  // The process number keeps the directories of test runs going on at the same time apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("canvasres" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "Resources");
  TBitmap picture(3, 2);
  picture.SaveToFile((dir / "Resources" / "7.bmp").string());
  // The program directory is shared by the whole process, so it is put back at the end for the
  // tests that follow.
  const std::string saved = korvane::settings::ProgramDir();
  korvane::settings::SetProgramDir(dir.string());
  TBitmap bmp;
  // Number 7 is looked up as Resources/7.bmp under the program directory. There is no 8.bmp, so
  // the second load raises.
  bmp.LoadFromResourceID(7);
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_THROW(bmp.LoadFromResourceID(8), EResNotFound);
  korvane::settings::SetProgramDir(saved);
  std::filesystem::remove_all(dir);
}

}  // namespace
