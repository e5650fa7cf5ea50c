// Canvas text extras: spacing between characters, text paths, character breaking, ExtTextOut,
// the TrueType answer of the text metrics, and MulDiv.
#include <gtest/gtest.h>

#include <climits>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// The smallest rectangle holding every pixel of the colour; empty when there is none.
TRect BoxOf(TBitmap& bmp, TColor c) {
  // Stays at its default when no pixel matches, and callers compare that with TRect(). Only exact
  // matches count, so blended edge pixels are left out.
  TRect box;
  bool any = false;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Canvas()->Pixels(x, y) == c) {
        // The first hit replaces the default box; otherwise min would take in its corner as if it
        // were a pixel. Right and bottom are exclusive: a lone pixel at (5, 7) gives (5, 7, 6, 8).
        if (!any) box = Rect(x, y, x + 1, y + 1);
        box = Rect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                   std::max(box.Bottom, y + 1));
        any = true;
      }
  return box;
}

// The brush must be solid for the fill and clear afterwards, so that text is drawn without a
// background box.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
  auto b = std::make_unique<TBitmap>(w, h);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  b->Canvas()->Brush()->SetStyle(bsClear);
  b->Canvas()->Font()->SetName("Arial");
  b->Canvas()->Font()->SetHeight(-20);
  b->Canvas()->Font()->SetColor(clBlack);
  return b;
}

TEST(TextExtras, MulDivRoundsToNearestAndAnswersMinusOne) {
  struct Case { int a, b, c, want; };
  // Halves round away from zero: 7 * 10 / 4 = 17.5 gives 18, and -17.5 gives -18. A zero divisor
  // or a result too big for int gives -1. INT_MAX * 2 / 2 must still work, so the product needs
  // more than 32 bits.
  const Case cases[] = {{7, 10, 4, 18},  {1, 1, 0, -1},     {-7, 10, 4, -18}, {7, -10, 4, -18},
                        {5, 1, 2, 3},    {-5, 1, 2, -3},    {6, 100, 16, 38}, {1, 100, 16, 6},
                        {2, 100, 16, 13}, {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}};
  for (const Case& k : cases)
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << " " << k.b << " " << k.c;
}

TEST(TextExtras, CharacterExtraWidensMeasuredAndDrawnTextAlike) {
  auto bmp = WhiteBitmap(300, 40);
  TCanvas* c = bmp->Canvas();
  const std::string text = "Hxxxx";  // 5 characters
  const int plain = c->TextWidth(text);
  TRect plainCalc(0, 0, 0, 0);
  DrawText(c, text, plainCalc, DT_CALCRECT | DT_SINGLELINE);
  c->TextOut(5, 5, text);
  const TRect plainInk = BoxOf(*bmp, clBlack);

  // Setting the spacing returns the previous value, here 0 and at the end 4.
  EXPECT_EQ(SetTextCharacterExtra(c, 4), 0);
  EXPECT_EQ(GetTextCharacterExtra(c), 4);
  // Measuring adds the extra after every character, the last one included: 5 * 4 = 20.
  EXPECT_EQ(c->TextWidth(text), plain + 5 * 4);
  TRect calc(0, 0, 0, 0);
  DrawTextEx(c, text, calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Width(), plainCalc.Width() + 5 * 4);

  // Old ink must go before the second drawing, or the box would enclose both texts. The brush is
  // made clear again for the text.
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 300, 40));
  c->Brush()->SetStyle(bsClear);
  c->TextOut(5, 5, text);
  const TRect spacedInk = BoxOf(*bmp, clBlack);
  // Ink ends at the last glyph, so it grows by the gaps between the characters.
  EXPECT_EQ(spacedInk.Left, plainInk.Left);
  // Only the four gaps between letters show as ink, 16 pixels; the extra after the last letter is
  // blank.
  EXPECT_EQ(spacedInk.Width(), plainInk.Width() + 4 * 4);
  EXPECT_EQ(SetTextCharacterExtra(c, 0), 4);
  EXPECT_EQ(c->TextWidth(text), plain);
}

TEST(TextExtras, StrokedTextPathColoursTheOutlineOnly) {
  auto filled = WhiteBitmap(120, 70);
  auto outlined = WhiteBitmap(120, 70);
  // Both bitmaps need the same font for their shapes to be comparable, and large bold stems leave
  // room for the 5 by 5 blocks tested below.
  for (auto* b : {filled.get(), outlined.get()}) {
    b->Canvas()->Font()->SetHeight(-60);
    b->Canvas()->Font()->SetStyle({fsBold});
  }
  filled->Canvas()->TextOut(10, 0, "H");

  TCanvas* c = outlined->Canvas();
  ASSERT_TRUE(BeginPath(c));
  c->TextOut(10, 0, "H");
  EXPECT_EQ(BoxOf(*outlined, clBlack), TRect()) << "text inside an open path paints nothing";
  // This refused call must also leave the path intact, since the stroke after EndPath has to
  // succeed.
  EXPECT_FALSE(StrokePath(c)) << "the path must be closed first";
  ASSERT_TRUE(EndPath(c));
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(1);
  ASSERT_TRUE(StrokePath(c));
  EXPECT_FALSE(StrokePath(c)) << "stroking uses the path up";

  const TRect ink = BoxOf(*filled, clBlack);
  const TRect outline = BoxOf(*outlined, clRed);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_LE(std::abs(outline.Left - ink.Left), 1);
  EXPECT_LE(std::abs(outline.Right - ink.Right), 1);
  // Pixels deep inside the filled glyph (black with black all round) stay white in the outline.
  int inside = 0;
  // The margin of 3 keeps the search two pixels around each point inside the box of the ink.
  for (int y = ink.Top + 3; y < ink.Bottom - 3; ++y)
    for (int x = ink.Left + 3; x < ink.Right - 3; ++x) {
      bool deep = true;
      for (int dy = -2; dy <= 2 && deep; ++dy)
        for (int dx = -2; dx <= 2 && deep; ++dx)
          deep = filled->Canvas()->Pixels(x + dx, y + dy) == clBlack;
      if (!deep) continue;
      ++inside;
      EXPECT_EQ(outlined->Canvas()->Pixels(x, y), clWhite) << x << "," << y;
    }
  // Guards against a loop that found no deep pixels and so checked nothing.
  EXPECT_GT(inside, 20);
}

TEST(TextExtras, EditControlBreaksAWordWiderThanTheRectangle) {
  auto bmp = WhiteBitmap(200, 200);
  TCanvas* c = bmp->Canvas();
  const std::string word = "Abcdefghijklmnopqrst";
  // The width of 60 is the limit for breaking; DT_CALCRECT writes the measured size back into the
  // rectangle.
  TRect wrapped(0, 0, 60, 0);
  DrawTextEx(c, word, wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_LE(wrapped.Width(), 60);
  EXPECT_GE(wrapped.Height(), 2 * c->TextHeight(word));
  TRect plain(0, 0, 60, 0);
  DrawTextEx(c, word, plain, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GT(plain.Width(), 60) << "without the flag the word runs past the edge";
  EXPECT_EQ(plain.Height(), c->TextHeight(word));

  TRect area(10, 10, 70, 190);
  // DT_NOCLIP turns clipping off, so only breaking the word can keep the ink left of the edge at
  // 70.
  DrawTextEx(c, word, area, DT_WORDBREAK | DT_EDITCONTROL | DT_NOCLIP);
  const TRect ink = BoxOf(*bmp, clBlack);
  EXPECT_LT(ink.Right, 71);
  EXPECT_GT(ink.Height(), c->TextHeight(word));
}

TEST(TextExtras, ExtTextOutKeepsThePenAndFollowsTheOrientation) {
  auto bmp = WhiteBitmap(120, 120);
  TCanvas* c = bmp->Canvas();
  // The pen is put away from the text's start, so any move made by the call would show.
  c->SetPenPos(Point(3, 4));
  // Orientation is in tenths of a degree: 900 is a quarter turn.
  c->Font()->SetOrientation(900);
  ASSERT_TRUE(ExtTextOut(c, 40, 110, "Rotated"));
  EXPECT_EQ(c->PenPos(), Point(3, 4));
  const TRect ink = BoxOf(*bmp, clBlack);
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  EXPECT_LE(ink.Bottom, 111) << "turned counter-clockwise about the start, the text runs up";
}

TEST(TextExtras, TrueTypeAnswerByFontName) {
  struct Case { const char* name; bool trueType; };
  // Names must match as a whole, since Courier and Courier New differ, and lower-case "ms serif"
  // must still be known as a bitmap font.
  const Case cases[] = {{"Arial", true},        {"Tahoma", true},     {"Courier New", true},
                        {"Times New Roman", true}, {"MS Sans Serif", false}, {"ms serif", false},
                        {"System", false},      {"Fixedsys", false},  {"Terminal", false},
                        {"Courier", false},     {"Small Fonts", false}};
  TCanvas canvas;
  for (const Case& k : cases) {
    canvas.Font()->SetName(k.name);
    TTextMetric tm;
    ASSERT_TRUE(GetTextMetrics(&canvas, tm));
    // The field packs several flags together, so only the TrueType bit is tested.
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0, k.trueType) << k.name;
    EXPECT_GT(tm.tmHeight, 0);
  }
  TTextMetric tm;
  EXPECT_FALSE(GetTextMetrics(nullptr, tm));
}

}  // namespace
