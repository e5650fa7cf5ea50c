// Button glyphs: the number of pictures, the image of each paint state (embossed disabled look,
// relief look), the shared glyph lists and their cache.
#include <gtest/gtest.h>

#include <memory>

#include "widgets/glyph.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

// An 8 x 8 picture on fuchsia: a black 2 x 2 square at (2, 2) and one red pixel at (6, 6).
std::unique_ptr<vcl::TBitmap> GlyphStrip(int Pictures = 1, TColor Second = vcl::clBlue) {
  auto b = FilledBitmap(8 * Pictures, 8, vcl::clFuchsia);
  b->Canvas()->Brush()->SetColor(vcl::clBlack);
  b->Canvas()->FillRect(vcl::Rect(2, 2, 4, 4));
  b->Canvas()->SetPixels(6, 6, vcl::clRed);
  for (int i = 1; i < Pictures; ++i) b->Canvas()->SetPixels(8 * i + 1, 1, Second);
  return b;
}

TColor GlyphRgb(TColor C) { return vcl::ColorToRGB(C); }

// Pixel (X, Y) of the glyph's list image Index.
TColor ImagePixel(w::TSknGlyph& G, int Index, int X, int Y) {
  return G.GlyphList()->GetPixel({X, Y}, Index);
}

TEST(Glyph, NumberOfPicturesFollowsTheWidth) {
  struct Case { int w, h; int before, after; };
  for (Case c : {Case{32, 16, 1, 2}, Case{96, 16, 3, 1}, Case{30, 16, 3, 3}, Case{80, 16, 1, 5},
                 Case{16, 16, 4, 1}}) {
    w::TSknGlyph g;
    g.SetNumGlyphs(w::TSknNumGlyphs(c.before));
    g.SetGlyph(FilledBitmap(c.w, c.h, vcl::clWhite).get());
    EXPECT_EQ(g.NumGlyphs(), c.after) << c.w << "x" << c.h;
  }
  w::TSknGlyph g;
  g.SetNumGlyphs(0);  // never stored
  EXPECT_EQ(g.NumGlyphs(), 1);
}

TEST(Glyph, DisabledLookEmbossesTheBlackParts) {
  auto src = GlyphStrip();
  vcl::TBitmap dest;
  w::SknCreateDisabledBitmap(&dest, src.get(), 0, 0);
  ASSERT_EQ(dest.Width(), 8);
  vcl::TCanvas* c = dest.Canvas();
  for (auto [x, y] : {std::pair{2, 2}, {3, 2}, {2, 3}, {3, 3}})
    EXPECT_EQ(c->Pixels(x, y), GlyphRgb(vcl::clBtnShadow)) << x << "," << y;
  for (auto [x, y] : {std::pair{4, 3}, {4, 4}, {3, 4}})
    EXPECT_EQ(c->Pixels(x, y), GlyphRgb(vcl::clBtnHighlight)) << x << "," << y;
  // Everything that is not black falls back to the transparent colour.
  EXPECT_EQ(c->Pixels(6, 6), vcl::clFuchsia);
  EXPECT_EQ(c->Pixels(0, 0), vcl::clFuchsia);
  EXPECT_EQ(c->Pixels(1, 1), vcl::clFuchsia);
}

TEST(Glyph, DisabledStateImage) {
  // One picture: embossed from it.
  w::TSknGlyph one;
  one.SetGlyph(GlyphStrip().get());
  const int disabled = one.GetStateImage(1);
  ASSERT_GE(disabled, 0);
  EXPECT_EQ(ImagePixel(one, disabled, 2, 2), GlyphRgb(vcl::clBtnShadow));
  EXPECT_EQ(ImagePixel(one, disabled, 4, 4), GlyphRgb(vcl::clBtnHighlight));
  EXPECT_EQ(one.GetStateImage(7), disabled);
  EXPECT_NE(one.GetStateImage(0), disabled);
  EXPECT_EQ(ImagePixel(one, one.GetStateImage(0), 2, 2), vcl::clBlack);

  // Two pictures: the second unchanged, also for the disabled latched state.
  w::TSknGlyph two;
  two.SetGlyph(GlyphStrip(2).get());
  ASSERT_EQ(two.NumGlyphs(), 2);
  const int second = two.GetStateImage(1);
  EXPECT_EQ(ImagePixel(two, second, 1, 1), vcl::clBlue);
  EXPECT_EQ(ImagePixel(two, second, 2, 2), vcl::clBlack);
  EXPECT_EQ(two.GetStateImage(7), second);
  // States beyond the pictures show the first.
  EXPECT_EQ(two.GetStateImage(3), two.GetStateImage(0));
}

// A strip with a latched picture (four or more): a latched button that is disabled shows that
// picture greyed, so its state stays readable; the plain disabled picture is for the one that is
// up. Strips without one keep the disabled picture for both.
TEST(Glyph, DisabledLatchedShowsTheLatchedPictureGreyed) {
  auto strip = FilledBitmap(32, 8, vcl::clFuchsia);
  vcl::TCanvas* c = strip->Canvas();
  c->Brush()->SetColor(vcl::RGB(200, 200, 200));
  c->FillRect(vcl::Rect(8, 0, 16, 8));  // disabled: a grey box
  c->SetPixels(26, 4, vcl::RGB(0, 120, 0));  // latched: a green mark
  c->SetPixels(27, 4, vcl::clWhite);
  w::TSknGlyph g;
  g.SetGlyph(strip.get());
  ASSERT_EQ(g.NumGlyphs(), 4);
  const int disabled = g.GetStateImage(1), latched = g.GetStateImage(3), both = g.GetStateImage(7);
  EXPECT_NE(both, disabled);
  EXPECT_NE(both, latched);
  const TColor mark = ImagePixel(g, both, 2, 4);
  EXPECT_EQ(mark, vcl::RGB(120, 168, 120)) << "the mark, faded";
  EXPECT_EQ(ImagePixel(g, both, 3, 4), vcl::RGB(222, 222, 222));
  EXPECT_EQ(ImagePixel(g, both, 0, 0), ImagePixel(g, latched, 0, 0)) << "the transparent colour stays";
  EXPECT_EQ(ImagePixel(g, disabled, 2, 4), vcl::RGB(200, 200, 200));
  EXPECT_EQ(ImagePixel(g, latched, 2, 4), vcl::RGB(0, 120, 0));
}

TEST(Glyph, ReliefLookByColourSums) {
  // Background green at (0, 0); sums 765, 450, 210 and 0 average 356.25, so the offset is 156:
  // white above 706, highlight above 406, shadow above 206, else black.
  vcl::TBitmap src(5, 1);
  vcl::TCanvas* s = src.Canvas();
  s->SetPixels(0, 0, vcl::clGreen);
  s->SetPixels(1, 0, vcl::clWhite);
  s->SetPixels(2, 0, vcl::RGB(150, 150, 150));
  s->SetPixels(3, 0, vcl::RGB(70, 70, 70));
  s->SetPixels(4, 0, vcl::clBlack);
  vcl::TBitmap dest;
  w::SknCreateReliefBitmap(&dest, &src);
  vcl::TCanvas* d = dest.Canvas();
  EXPECT_EQ(d->Pixels(0, 0), vcl::clGreen);
  EXPECT_EQ(d->Pixels(1, 0), vcl::clWhite);
  EXPECT_EQ(d->Pixels(2, 0), GlyphRgb(vcl::clBtnHighlight));
  EXPECT_EQ(d->Pixels(3, 0), GlyphRgb(vcl::clBtnShadow));
  EXPECT_EQ(d->Pixels(4, 0), vcl::clBlack);
}

TEST(Glyph, StyleOneShowsTheReliefUpAndThePictureHot) {
  w::TSknGlyph g;
  g.SetStyle(1);
  auto pic = GlyphStrip();
  pic->Canvas()->SetPixels(5, 5, vcl::RGB(150, 150, 150));
  g.SetGlyph(pic.get());
  const int up = g.GetStateImage(0), hot = g.GetStateImage(2), menu = g.GetStateImage(6);
  EXPECT_NE(up, hot);
  EXPECT_NE(menu, hot);
  // The relief turns the grey pixel into a system colour; hot and menu keep it.
  EXPECT_NE(ImagePixel(g, up, 5, 5), vcl::RGB(150, 150, 150));
  EXPECT_EQ(ImagePixel(g, hot, 5, 5), vcl::RGB(150, 150, 150));
  EXPECT_EQ(ImagePixel(g, menu, 5, 5), vcl::RGB(150, 150, 150));
  EXPECT_EQ(ImagePixel(g, menu, 6, 6), vcl::clRed);
  // A change of style releases the images.
  g.SetStyle(0);
  EXPECT_EQ(g.GlyphList(), nullptr);
}

TEST(Glyph, GlyphsOfOneCellSizeShareOneListAndTheCacheGoesWithThem) {
  ASSERT_EQ(w::GlyphCache, nullptr);
  {
    auto a = std::make_unique<w::TSknGlyph>();
    auto b = std::make_unique<w::TSknGlyph>();
    auto c = std::make_unique<w::TSknGlyph>();
    ASSERT_NE(w::GlyphCache, nullptr);
    a->SetGlyph(GlyphStrip().get());
    b->SetGlyph(GlyphStrip(2).get());  // two 8 x 8 pictures: the same cell size
    c->SetGlyph(FilledBitmap(10, 8, vcl::clWhite).get());
    a->GetStateImage(0);
    b->GetStateImage(0);
    c->GetStateImage(0);
    EXPECT_EQ(a->GlyphList(), b->GlyphList());
    EXPECT_NE(a->GlyphList(), c->GlyphList());
    EXPECT_EQ(w::GlyphCache->Count(), 2);
    // A released slot is reused rather than grown.
    w::TSknGlyphList* list = a->GlyphList();
    const int images = list->ImageCount();
    a->SetGlyph(GlyphStrip().get());
    a->GetStateImage(0);
    EXPECT_EQ(list->ImageCount(), images);
    c.reset();
    EXPECT_EQ(w::GlyphCache->Count(), 1);
    a.reset();
    EXPECT_EQ(w::GlyphCache->Count(), 1);
    b.reset();
  }
  EXPECT_EQ(w::GlyphCache, nullptr);
}

TEST(Glyph, EmptyGlyphDrawsOnlyTheCaption) {
  w::TSknGlyph g;
  EXPECT_EQ(g.GetStateImage(0), -1);
  auto canvas = FilledBitmap(80, 30, vcl::clWhite);
  canvas->Canvas()->Font()->SetColor(vcl::clRed);
  canvas->Canvas()->Font()->SetHeight(-16);
  canvas->Canvas()->Font()->SetQuality(vcl::fqNonAntialiased);
  w::TSknButtonLayout layout;
  g.Draw(canvas->Canvas(), "Hallo", 0, false, w::sglEnabled, &layout, 0,
         vcl::Rect(0, 0, 80, 30), nullptr);
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) red += canvas->Canvas()->Pixels(x, y) == vcl::clRed;
  EXPECT_GT(red, 10);
  EXPECT_EQ(g.GlyphList(), nullptr);
}

}  // namespace
