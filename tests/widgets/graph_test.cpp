// Frame drawing on bitmap canvases, pixel by pixel, and the rectangle and colour helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "widgets/graph.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;
using vcl::TRect;

namespace {

// The tests recognise untouched pixels by this grey, so it must differ from the colours they pass
// to the drawing routines.
constexpr TColor kGraphBack = RGB(0x80, 0x80, 0x80);

// Fills the whole bitmap with the background colour, so every later difference comes from the
// routine under test. The caller owns the bitmap.
std::unique_ptr<TBitmap> BackedBitmap(int width, int height) {
  auto bmp = std::make_unique<TBitmap>(width, height);
  bmp->Canvas()->Brush()->SetColor(kGraphBack);
  bmp->Canvas()->FillRect(TRect(0, 0, width, height));
  return bmp;
}

// The picture as rows of characters: '.' background, 'W' white, 'B' black, '?' anything else.
std::vector<std::string> Map(TBitmap& bmp) {
  // Rows run from top to bottom and characters from left to right, so rows[y][x] is the pixel at
  // (x, y).
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) {
      TColor c = bmp.Canvas()->Pixels(x, y);
      row += c == kGraphBack ? '.' : c == vcl::clWhite ? 'W' : c == vcl::clBlack ? 'B' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Ends each row with a line break, so that a failed comparison prints both pictures as readable
// blocks.
std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

// Compares exact pixel values. A system colour has to go through ColorToRGB first, as the arrow
// test does, since the pixels read back are plain RGB.
int CountColour(TBitmap& bmp, TColor c) {
  int n = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) n += bmp.Canvas()->Pixels(x, y) == c;
  return n;
}

}  // namespace

// SknDrawBevel draws the ring and shrinks the rectangle to the area left inside. The plain styles
// take the given width off each side, while bvFrameRaised with width 2 takes 3.
TEST(Graph, BevelRings) {
  struct Case {
    w::TSknBevelStyle style;
    int width;
    TRect result;
    std::vector<std::string> map;
  };
  const Case cases[] = {
      {w::bvRaised, 1, TRect(1, 1, 9, 9),
       {"WWWWWWWWWB", "W........B", "W........B", "W........B", "W........B", "W........B",
        "W........B", "W........B", "W........B", "WBBBBBBBBB"}},
      {w::bvLowered, 3, TRect(3, 3, 7, 7),
       // The light polygon also covers the row above its inner edge; the two polygons leave
       // the pixels on their shared diagonal to the background.
       {"BBBBBBBBB.", "BBBBBBBB.W", "BBBBBBB.WW", "BBB....WWW", "BBB....WWW", "BBB....WWW",
        "BBBWWWWWWW", "BBWWWWWWWW", "BWWWWWWWWW", "WWWWWWWWWW"}},
      {w::bvFrameRaised, 2, TRect(3, 3, 7, 7),
       {"WWWWWWWWW.", "WBBBBBBWWB", "WBBBBBBWBB", "WBB....WWB", "WBB....WWB", "WBB....WWB",
        "WBB....WWB", "WWWWWWWWWB", "WWBWWWWWWB", ".BBBBBBBBB"}},
  };
  for (const Case& c : cases) {
    auto bmp = BackedBitmap(10, 10);
    TRect r(0, 0, 10, 10);
    // Black is the shadow colour and white the light one. Raised styles put light at the top and
    // left, and bvLowered swaps the two.
    EXPECT_TRUE(w::SknDrawBevel(bmp->Canvas(), r, c.style, c.width, vcl::clBlack, vcl::clWhite));
    EXPECT_EQ(r, c.result) << int(c.style);
    EXPECT_EQ(Joined(Map(*bmp)), Joined(c.map)) << "style " << int(c.style) << " width " << c.width;
  }
}

TEST(Graph, BevelWithoutWidthOrWithShadowDrawsNothing) {
  // Covers a zero width, two named styles that draw no bevel, and a number cast to the style type.
  // All must return false and leave both rectangle and pixels alone, so a caller can go on with
  // the same rectangle.
  for (auto [style, width] : {std::pair{w::bvRaised, 0}, std::pair{w::bvShadow, 2},
                              std::pair{w::bvNone, 2}, std::pair{w::TSknBevelStyle(9), 2}}) {
    auto bmp = BackedBitmap(10, 10);
    TRect r(0, 0, 10, 10);
    EXPECT_FALSE(w::SknDrawBevel(bmp->Canvas(), r, style, width, vcl::clBlack, vcl::clWhite));
    EXPECT_EQ(r, TRect(0, 0, 10, 10));
    EXPECT_EQ(CountColour(*bmp, kGraphBack), 100);
  }
}

TEST(Graph, ShadowFrame) {
  auto bmp = BackedBitmap(10, 10);
  TRect r(0, 0, 10, 10);
  // Frame width is 1 and shadow width 2. The shadow takes the two right columns and two bottom
  // rows, the frame one pixel of what remains: Right is 10 - 2 - 1 = 7, while Left is just 0 + 1 =
  // 1.
  EXPECT_TRUE(w::SknDrawShadowFrame(bmp->Canvas(), r, vcl::clBlack, false, 1, 2, vcl::clWhite,
                                    RGB(0, 0, 255)));
  EXPECT_EQ(r, TRect(1, 1, 7, 7));
  EXPECT_EQ(bmp->Canvas()->Pixels(9, 5), RGB(0, 0, 255));  // shadow right
  EXPECT_EQ(bmp->Canvas()->Pixels(5, 9), RGB(0, 0, 255));  // shadow below
  // The shadow does not reach the top right and bottom left corners; these get the separate corner
  // colour, white here.
  EXPECT_EQ(bmp->Canvas()->Pixels(9, 0), vcl::clWhite);    // corners
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 9), vcl::clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), vcl::clBlack);    // frame
  // The framed box covers 0 to 7 in both directions, so (7, 7) is its lower right pixel, just
  // outside the returned rectangle.
  EXPECT_EQ(bmp->Canvas()->Pixels(7, 7), vcl::clBlack);
  EXPECT_EQ(bmp->Canvas()->Pixels(4, 4), kGraphBack);
}

TEST(Graph, BordersAdjustTheRectangle) {
  // The sides need not shrink alike: lsSingle moves only Left and Top, lsRaisedExt only Right and
  // Bottom, and lsLoweredspb takes 2 at the top left but 1 at the bottom right.
  struct Case { w::TSknBorderStyle style; TRect result; };
  const Case cases[] = {
      {w::lsNone, TRect(0, 0, 20, 20)},       {w::lsSingle, TRect(1, 1, 20, 20)},
      {w::lsLowered, TRect(2, 2, 18, 18)},    {w::lsRaisedspb, TRect(1, 1, 18, 18)},
      {w::lsRaisedExt, TRect(0, 0, 18, 18)},  {w::lsLoweredspb, TRect(2, 2, 19, 19)},
      {w::lsLoweredExt, TRect(2, 2, 18, 18)}, {w::lsWindowBorder, TRect(2, 2, 18, 18)},
      {w::lsDoubleRaised, TRect(2, 2, 18, 18)}};
  for (const Case& c : cases) {
    auto bmp = BackedBitmap(20, 20);
    TRect r(0, 0, 20, 20);
    // The result is true for lsNone as well, even though its rectangle stays the same.
    EXPECT_TRUE(w::SknDrawBorder(bmp->Canvas(), r, c.style, 0));
    EXPECT_EQ(r, c.result) << int(c.style);
    EXPECT_EQ(bmp->Canvas()->Pixels(10, 10), kGraphBack) << int(c.style);  // inside stays untouched
  }
  EXPECT_EQ(w::SknBorderStyleWidth(w::lsNone), 0);
  EXPECT_EQ(w::SknBorderStyleWidth(w::lsSingleLowered), 1);
  EXPECT_EQ(w::SknBorderStyleWidth(w::lsFrameInset), 2);
}

TEST(Graph, DropDownArrows) {
  {
    auto bmp = BackedBitmap(12, 8);
    // Size 3 gives three rows of 5, 3 and 1 pixels. Pointing down, the widest row starts at the
    // given point (2, 1).
    w::SknDrawArrow(bmp->Canvas(), 2, 1, true, true, vcl::clBlack, 3);
    EXPECT_EQ(Joined(Map(*bmp)), Joined({"............", "..BBBBB.....", "...BBB......",
                                         "....B.......", "............", "............",
                                         "............", "............"}));
  }
  {
    auto bmp = BackedBitmap(12, 8);
    // Pointing up from the same point, the tip is at (3, 1) and the widest row covers columns 1 to
    // 5, so it begins one pixel left of the given x.
    w::SknDrawArrow(bmp->Canvas(), 2, 1, true, false, vcl::clBlack, 3);
    EXPECT_EQ(Joined(Map(*bmp)), Joined({"............", "...B........", "..BBB.......",
                                         ".BBBBB......", "............", "............",
                                         "............", "............"}));
  }
  {
    // Disabled: the grey arrow over a highlight copy one pixel lower right.
    auto bmp = BackedBitmap(12, 8);
    w::SknDrawArrow(bmp->Canvas(), 2, 1, false, true, vcl::clBlack, 3);
    TColor grey = vcl::ColorToRGB(vcl::clGrayText), light = vcl::ColorToRGB(vcl::clHighlightText);
    // The grey arrow is complete with 5 + 3 + 1 = 9 pixels, so it must be drawn after the
    // highlight copy, which would otherwise cover part of it. The black passed in is not used for
    // a disabled arrow.
    EXPECT_EQ(CountColour(*bmp, grey), 9);
    EXPECT_EQ(bmp->Canvas()->Pixels(7, 2), light);  // right end of the copy's first row
    EXPECT_EQ(bmp->Canvas()->Pixels(5, 4), light);  // the copy's tip
    EXPECT_EQ(bmp->Canvas()->Pixels(4, 3), grey);
  }
  // Sizes 1 and 16 draw nothing at all: all 40 * 20 = 800 pixels keep the background.
  for (int size : {1, 16}) {
    auto bmp = BackedBitmap(40, 20);
    w::SknDrawArrow(bmp->Canvas(), 2, 1, false, true, vcl::clBlack, size);
    EXPECT_EQ(CountColour(*bmp, kGraphBack), 800) << size;
  }
}

TEST(Graph, AlignRect) {
  const TRect outer(10, 20, 110, 70), inner(0, 0, 20, 10), big(0, 0, 121, 61);
  // The nine alignments are numbered row by row from the top left, and the loop below relies on
  // that order. For the centre, Left is 10 + (100 - 20) / 2 = 50 and Top is 20 + (50 - 10) / 2 =
  // 40.
  const TRect expected[9] = {TRect(10, 20, 30, 30), TRect(50, 20, 70, 30), TRect(90, 20, 110, 30),
                             TRect(10, 40, 30, 50), TRect(50, 40, 70, 50), TRect(90, 40, 110, 50),
                             TRect(10, 60, 30, 70), TRect(50, 60, 70, 70), TRect(90, 60, 110, 70)};
  for (int a = 0; a < 9; ++a)
    EXPECT_EQ(w::SknAlignRect(w::TSknAlignment(a), inner, outer), expected[a]) << a;
  // Larger than the outer rectangle: negative offsets, halves truncated toward zero.
  EXPECT_EQ(w::SknAlignRect(w::agCenter, big, outer), vcl::Bounds(0, 15, 121, 61));
  EXPECT_EQ(w::SknAlignRect(w::agBottomRight, big, outer), vcl::Bounds(-11, 9, 121, 61));
}

TEST(Graph, ColoursPalettesAndBitmaps) {
  // One quarter of the way, truncated: 0 + 25, 100 - 25, and 200 + 55 / 4 = 213.75, which becomes
  // 213.
  EXPECT_EQ(w::SknBlendColor(RGB(0, 100, 200), RGB(100, 0, 255), 1, 4), RGB(25, 75, 213));
  EXPECT_EQ(w::SknBlendColor(vcl::clBtnFace, vcl::clBlack, 0, 4), vcl::ColorToRGB(vcl::clBtnFace));
  // The last argument is the divisor of the blend, so zero raises EZeroDivide and no colour is
  // returned.
  EXPECT_THROW(w::SknBlendColor(vcl::clWhite, vcl::clBlack, 1, 0), vcl::EZeroDivide);
  EXPECT_EQ(w::SknColorCount(0), 0);
  EXPECT_EQ(w::SknColorCount(3), 256);

  EXPECT_EQ(w::SknCreatePaletteFromList(nullptr), nullptr);
  std::vector<TColor> colours{RGB(1, 2, 3), RGB(4, 5, 6)};
  vcl::HPALETTE pal = w::SknCreatePaletteFromList(&colours);
  auto entries = vcl::GetPaletteEntries(pal);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Red, 4);
  EXPECT_EQ(entries[1].Flags, vcl::PC_NOCOLLAPSE);
  // The palette handle belongs to the caller, who has to delete it.
  vcl::DeleteObject(pal);
  // The target starts with another colour to show that copying replaces its contents and does not
  // append.
  std::vector<TColor> copy{RGB(9, 9, 9)};
  w::SknCopyList(&colours, &copy);
  EXPECT_EQ(copy, colours);

  TBitmap bmp;
  w::SknFillBitmap(&bmp, TRect(5, 5, 5, 9), vcl::clRed);  // empty: nothing
  EXPECT_TRUE(bmp.Empty());
  // The bitmap takes the size of the rectangle, 4 by 3, and is filled from its own origin. The
  // position (5, 5) plays no part, so (3, 2) is the last pixel.
  w::SknFillBitmap(&bmp, TRect(5, 5, 9, 8), vcl::clRed);
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.Height(), 3);
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 2), vcl::clRed);
  TBitmap same;
  w::SknCopyBitmapSize(&bmp, &same);
  EXPECT_EQ(same.Width(), 4);

  EXPECT_EQ(w::SknTextPointer(""), nullptr);
  EXPECT_STREQ(w::SknTextPointer("ab"), "ab");
  // Text positions count from 1: three characters from position 2 are "bcd". A start past the end
  // gives an empty string.
  EXPECT_EQ(w::SknCopyText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(w::SknCopyText("abc", 5, 1), "");
  std::string s = "ace";
  // Inserting at 2 puts "b" before the second character, giving "abce". Position 99 is past the
  // end, so "d" is appended.
  w::SknInsertText("b", s, 2);
  w::SknInsertText("d", s, 99);
  EXPECT_EQ(s, "abced");
}

TEST(Graph, PlaceWindowKeepsTheFormOnTheDesktop) {
  vcl::TForm form(nullptr);
  form.SetBounds(5, 5, 200, 100);
  const TRect screen = w::SknScreenRect();
  // The window is centred in the given area, here the whole screen. The expected values use only
  // the screen's width and height, so they count on its origin being (0, 0).
  w::SknPlaceWindow(form.Handle(), screen, w::bpCenter);
  EXPECT_EQ(form.Left(), (screen.Width() - 200) / 2);
  EXPECT_EQ(form.Top(), (screen.Height() - 100) / 2);
  // An area reaching past the screen: the form stays inside.
  w::SknPlaceWindow(form.Handle(), TRect(screen.Right - 50, screen.Bottom - 20, screen.Right + 300,
                                         screen.Bottom + 300), w::bpBottomRight);
  EXPECT_EQ(form.Left(), screen.Width() - 200);
  EXPECT_EQ(form.Top(), screen.Height() - 100);
  // An area wholly off the top left moves the form to (0, 0) with its size kept.
  w::SknPlaceWindow(form.Handle(), TRect(-500, -500, -400, -400), w::bpTopLeft);
  EXPECT_EQ(form.BoundsRect(), TRect(0, 0, 200, 100));
  // Placing the window must not activate it.
  EXPECT_FALSE(form.Active());
  EXPECT_EQ(w::SknReferenceRect(w::brScreen), screen);
  EXPECT_EQ(w::SknReferenceRect(w::brMainForm), screen);  // no main form
}

// A sheet of every frame routine, for looking at.
TEST(Graph, FrameSheetPicture) {
  // The only check here is that the picture can be saved; the drawing itself is meant for the eye.
  auto bmp = BackedBitmap(470, 240);
  vcl::TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(TRect(0, 0, 470, 240));
  const TColor light = vcl::clBtnHighlight, shadow = vcl::clBtnShadow;
  int x = 10;
  for (w::TSknBevelStyle style : {w::bvLowered, w::bvRaised, w::bvFrameLowered, w::bvFrameRaised,
                                  w::bvNormal}) {
    for (int width = 1; width <= 3; ++width) {
      // Each bevel style has a column and each width a row. The rectangle is made anew each time
      // because SknDrawBevel shrinks it.
      TRect r = vcl::Bounds(x, 10 + (width - 1) * 36, 26, 26);
      w::SknDrawBevel(c, r, style, width, shadow, light);
    }
    x += 34;
  }
  TRect shadowBox = vcl::Bounds(x, 10, 30, 30);
  w::SknDrawShadowFrame(c, shadowBox, vcl::clBlack, false, 1, 3, vcl::clBtnFace, RGB(60, 60, 60));
  for (int style = 1; style < 15; ++style) {
    // Seven borders per row, 40 pixels apart: style 7 ends the first row at x = 250, and style 8
    // starts the second at (10, 170).
    TRect r = vcl::Bounds(10 + (style - 1) % 7 * 40, 130 + (style - 1) / 7 * 40, 32, 32);
    w::SknDrawBorder(c, r, w::TSknBorderStyle(style), 0);
  }
  w::SknDrawArrow(c, 300, 130, true, false, vcl::clBlack, 5);
  w::SknDrawArrow(c, 320, 130, true, true, vcl::clBlack, 5);
  w::SknDrawArrow(c, 340, 130, false, true, vcl::clBlack, 5);
  const QString dir = KORVANE_ARTIFACTS;
  // The folder may not exist yet, and save does not create it.
  QDir().mkpath(dir);
  const QImage sheet = bmp->ToImage();
  // Doubling the size makes the one-pixel lines easier to see.
  EXPECT_TRUE(sheet.scaled(sheet.size() * 2).save(dir + "/widgets-frames.png"));
}
