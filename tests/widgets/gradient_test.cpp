// Gradients: the step lists of both modes, the fill styles by pixels, clipping and the
// off-screen bitmap, the stored colour list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/widgets/paint_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using paint_fixtures::BoxOf;
using paint_fixtures::WhiteBitmap;
using vcl::TColor;
using vcl::TRect;

namespace {

// Two-colour mode spreads the colours over the steps with both ends included. 16 steps make 15
// intervals of 255 / 15 = 17, so step 0 has blue 255 and step 15 has blue 0.
TEST(Gradient, DefaultRunsFromBlueToBlackInSixteenSteps) {
  w::TSknGradient g;
  ASSERT_EQ(g.Steps().size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g.Steps()[i], vcl::RGB(0, 0, 255 - 17 * i)) << i;
  EXPECT_EQ(g.GetDisplayText(), "vertical, Col: 16, 2 col mode");
  // The palette exists only while realizing is switched on, and then holds one entry per step.
  // Switching it off must bring back nullptr.
  EXPECT_EQ(g.Palette(), nullptr);
  g.SetPaletteRealize(true);
  EXPECT_EQ(vcl::GetPaletteEntries(g.Palette()).size(), 16u);
  g.SetPaletteRealize(false);
  EXPECT_EQ(g.Palette(), nullptr);
  g.SetColorCount(1);  // below the range: ignored
  EXPECT_EQ(g.ColorCount(), 16);
}

// The expected lengths fit count / colours steps per segment in integer division, with the joint
// counted once. Three colours and 16 give 16 / 3 = 5 per segment, so 5 + 5 - 1 = 9 steps. With 3,
// each segment has one step, its start; the second segment drops it as the joint and only red is
// left.
TEST(Gradient, ListModeJoinsSegmentsWithoutRepeatingTheirEnds) {
  struct Case { std::vector<TColor> colors; int count; std::vector<TColor> want; };
  // Halfway from red to lime both channels move by 127.5, which counts as 128, so red falls to 127
  // while green rises to 128. The steps hold resolved RGB values, hence ColorToRGB around
  // clBtnFace.
  const Case cases[] = {
      {{vcl::clRed, vcl::clLime, vcl::clBlue}, 16,
       {vcl::RGB(255, 0, 0), vcl::RGB(191, 64, 0), vcl::RGB(127, 128, 0), vcl::RGB(64, 191, 0),
        vcl::RGB(0, 255, 0), vcl::RGB(0, 191, 64), vcl::RGB(0, 127, 128), vcl::RGB(0, 64, 191),
        vcl::RGB(0, 0, 255)}},
      {{vcl::clRed}, 16, {}},
      {{vcl::clRed, vcl::clLime, vcl::clBlue}, 3, {vcl::clRed}},  // one step per segment
      {{vcl::clBtnFace, vcl::clBlack}, 2, {vcl::ColorToRGB(vcl::clBtnFace)}},
      {{vcl::clBtnFace, vcl::clBlack}, 4, {vcl::ColorToRGB(vcl::clBtnFace), vcl::clBlack}}};
  for (const Case& k : cases) {
    w::TSknGradient g;
    g.SetTwoColors(false);
    g.SetColorCount(vcl::Byte(k.count));
    g.SetColorList(k.colors);
    EXPECT_EQ(g.Steps(), k.want) << k.colors.size() << " colours, " << k.count;
  }
  // List mode with no colours gives no steps, yet the text still shows the configured count of 16
  // and not the length of Steps().
  w::TSknGradient g;
  g.SetTwoColors(false);
  g.SetStyle(w::gstTopRightDiagonal);
  EXPECT_EQ(g.GetDisplayText(), "top right diag, Col: 16, mult. col mode");

  auto bmp = WhiteBitmap(20, 20);
  w::SknGradientFill(bmp->Canvas(), TRect(0, 0, 20, 20), w::gstVertical, 0, 0, nullptr, &g.Steps());
  EXPECT_EQ(paint_fixtures::CountOf(*bmp, vcl::clWhite), 400) << "no steps, nothing painted";
}

// The colour index of every column (horizontal) or row (vertical) of a 100-pixel fill.
std::vector<int> BandEdges(w::TSknGradientStyle Style) {
  // The result holds the offsets from the rectangle's start at which the colour changes. The first
  // band's start is left out, so 16 bands give 15 edges. Neighbouring steps must differ, or an
  // edge between them would go unseen.
  std::vector<TColor> steps;
  for (int i = 0; i < 16; ++i) steps.push_back(vcl::RGB(i * 16, 0, 255 - i * 16));
  // The bitmap leaves a margin of 5 pixels on each side of the rectangle, so that painting too far
  // shows up.
  auto bmp = WhiteBitmap(110, 110);
  w::SknGradientFill(bmp->Canvas(), TRect(5, 5, 105, 105), Style, 0, 0, nullptr, &steps);
  std::vector<int> edges;
  TColor last = vcl::clNone;
  for (int p = 5; p < 105; ++p) {
    const TColor c = Style == w::gstHorizontal ? bmp->Canvas()->Pixels(p, 50)
                                                : bmp->Canvas()->Pixels(50, p);
    // At p = 5 the colour differs from clNone without being an edge, so the first pixel only sets
    // last.
    if (c != last && p > 5) edges.push_back(p - 5);
    last = c;
  }
  EXPECT_EQ(bmp->Canvas()->Pixels(5, 5), steps.front());
  EXPECT_EQ(bmp->Canvas()->Pixels(104, 104), steps.back());
  // Right and Bottom are exclusive: 104 is the last painted pixel and 105 must still be white.
  EXPECT_EQ(bmp->Canvas()->Pixels(105, 50), vcl::clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(50, 105), vcl::clWhite);
  return edges;
}

TEST(Gradient, BandsChangeColourAtRoundedFractions) {
  // Edge i lies at 100 * i / 16 with halves rounded up: 6.25 gives 6, 12.5 gives 13 and 62.5 gives
  // 63. Truncation or rounding halves to even would miss some of these values.
  const std::vector<int> want = {6, 13, 19, 25, 31, 38, 44, 50, 56, 63, 69, 75, 81, 88, 94};
  EXPECT_EQ(BandEdges(w::gstHorizontal), want);
  EXPECT_EQ(BandEdges(w::gstVertical), want);
}

TEST(Gradient, EllipseRadiiAreRounded) {
  // Two steps: the inner ellipse has cx = W / 2, so a radius of Round(cx / 1.4).
  struct Case { int size, radius; };
  // Size 14 has cx 7 and 7 / 1.4 = 5; size 20 has cx 10 and 10 / 1.4 = 7.14, rounded to 7.
  for (const Case k : {Case{14, 5}, Case{20, 7}}) {
    const std::vector<TColor> steps = {vcl::clRed, vcl::clBlue};
    auto bmp = WhiteBitmap(40, 40);
    w::SknGradientFill(bmp->Canvas(), TRect(10, 10, 10 + k.size, 10 + k.size), w::gstElliptic, 0,
                       0, nullptr, &steps);
    // Only the first step is red, so the box of the red pixels measures the inner ellipse. For
    // size 14 the centre is 17, which puts Left at 12 and Right at 21.
    const TRect inner = BoxOf(*bmp, vcl::clRed);
    const int centre = 10 + k.size / 2;
    // The platform fills a null-pen ellipse one pixel short at the right, as it does rectangles.
    EXPECT_EQ(inner.Left, centre - k.radius) << k.size;
    EXPECT_EQ(inner.Right, centre + k.radius - 1) << k.size;
    EXPECT_NEAR(inner.Top, centre - k.radius, 1) << k.size;
  }
}

TEST(Gradient, CornerStylesGrowFromTheirCorner) {
  // The offsets are relative to the 30-pixel rectangle, so 29 is its last pixel and 29 - x, 29 - y
  // is the opposite corner, where the last step has to end up.
  struct Case { w::TSknGradientStyle style; int x, y; };  // the corner of the first step
  const Case cases[] = {{w::gstTopLeft, 0, 0}, {w::gstTopRight, 29, 0},
                        {w::gstBottomLeft, 0, 29}, {w::gstBottomRight, 29, 29}};
  const std::vector<TColor> steps = {vcl::clRed, vcl::clLime, vcl::clBlue};
  for (const Case& k : cases) {
    auto bmp = WhiteBitmap(50, 50);
    const TRect r(10, 10, 40, 40);
    w::SknGradientFill(bmp->Canvas(), r, k.style, 0, 0, nullptr, &steps);
    vcl::TCanvas* c = bmp->Canvas();
    EXPECT_EQ(c->Pixels(10 + k.x, 10 + k.y), vcl::clRed) << int(k.style);
    EXPECT_EQ(c->Pixels(10 + 29 - k.x, 10 + 29 - k.y), vcl::clBlue) << int(k.style);
    // The first step covers a third of each side from its corner.
    const TRect first = BoxOf(*bmp, vcl::clRed);
    EXPECT_EQ(first.Width(), 10) << int(k.style);
    EXPECT_EQ(first.Height(), 10) << int(k.style);
    EXPECT_EQ(BoxOf(*bmp, vcl::clWhite, &r), TRect()) << "the whole area is covered";
    // The last step is an L along the two sides away from the corner. Its bounding box is
    // therefore the whole rectangle, and a blue pixel outside would make the box larger.
    EXPECT_EQ(BoxOf(*bmp, vcl::clBlue), r) << "and nothing beside it";
  }
}

TEST(Gradient, ClippingAndOffscreenKeepDiagonalsInsideTheRectangle) {
  const std::vector<TColor> steps = {vcl::clRed, vcl::clLime, vcl::clBlue};
  const TRect r(20, 20, 60, 60);
  // Without flags the diagonal styles do paint past the rectangle, and the first two cases pin
  // that down. Either sgfClip or sgfOffscreen alone is enough to stop it.
  struct Case { w::TSknGradientStyle style; vcl::Word flags; bool spills; };
  const Case cases[] = {{w::gstTopLeftDiagonal, 0, true},
                        {w::gstTopRightDiagonal, 0, true},
                        {w::gstTopLeftDiagonal, w::sgfClip, false},
                        {w::gstTopRightDiagonal, w::sgfClip, false},
                        {w::gstTopLeftDiagonal, w::sgfOffscreen, false},
                        {w::gstTopRightDiagonal, w::sgfOffscreen | w::sgfPalette, false}};
  for (const Case& k : cases) {
    auto bmp = WhiteBitmap(80, 80);
    w::SknGradientFill(bmp->Canvas(), r, k.style, 0, k.flags, nullptr, &steps);
    // Counts pixels outside the rectangle that are no longer white. Only zero or non-zero matters,
    // as the exact spill is not part of the contract tested here.
    int outside = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x)
        outside += !r.Contains({x, y}) && bmp->Canvas()->Pixels(x, y) != vcl::clWhite;
    EXPECT_EQ(outside > 0, k.spills) << int(k.style) << " flags " << k.flags;
    // Guards against a fill that stays inside merely because it painted nothing.
    EXPECT_NE(paint_fixtures::CountOf(*bmp, vcl::clRed, &r), 0) << int(k.style);
  }
  // The clip rectangle moves by the offset's low and high words; it is removed afterwards.
  auto bmp = WhiteBitmap(80, 80);
  // The offset has x = 10 in the low word and y = 5 in the high word, so the clip starts at (30,
  // 25). Pixel (25, 40) lies left of it and (45, 22) above it. With the words swapped the clip
  // would start at (25, 30) and (25, 40) would be painted.
  w::SknGradientFill(bmp->Canvas(), r, w::gstVertical, (5 << 16) | 10, w::sgfClip, nullptr,
                     &steps);
  EXPECT_EQ(bmp->Canvas()->Pixels(25, 40), vcl::clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(45, 22), vcl::clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(45, 40), vcl::clLime);
  EXPECT_FALSE(bmp->Canvas()->HasUserClip());
}

TEST(Gradient, FillColorsPaintsATemporaryList) {
  auto bmp = WhiteBitmap(40, 10);
  // Four steps from black to white are 85 apart, and each covers 10 of the 40 columns. Column 12
  // is in the second band, 85, and column 39 in the last one, 255.
  w::SknGradientFillColors(bmp->Canvas(), TRect(0, 0, 40, 10), vcl::clBlack, 0, w::sgfPalette,
                           w::gstHorizontal, 4, vcl::clWhite);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 5), vcl::clBlack);
  EXPECT_EQ(bmp->Canvas()->Pixels(12, 5), vcl::RGB(85, 85, 85));
  EXPECT_EQ(bmp->Canvas()->Pixels(39, 5), vcl::clWhite);
}

TEST(Gradient, AssignCopiesTheDescriptionWithOneNotification) {
  w::TSknGradient source, target;
  source.SetStyle(w::gstElliptic);
  source.SetColorCount(40);
  source.SetColor(vcl::clRed);
  source.SetEndColor(vcl::clYellow);
  source.SetTwoColors(false);
  source.SetColorList({vcl::clRed, vcl::clWhite, vcl::clBlue});
  int changes = 0;
  // The handler is attached after the source is set up and before Assign, so the counter sees the
  // copy alone. Several properties differ, but listeners must hear of them once.
  target.OnChange = [&](vcl::TObject*) { ++changes; };
  target.Assign(&source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(target.Style(), w::gstElliptic);
  EXPECT_EQ(target.EndColor(), vcl::clYellow);
  EXPECT_EQ(target.ColorList(), source.ColorList());
  EXPECT_EQ(target.Steps(), source.Steps());
}

TEST(Gradient, StoredColorListRoundTripsAndIsReadAtomically) {
  paint_fixtures::PaintHolder source;
  source.Gradient.SetTwoColors(false);
  // The list mixes plain and system colours, and clBtnFace has to come back as the same TColor
  // value.
  source.Gradient.SetColorList({vcl::clRed, vcl::clBtnFace, vcl::RGB(1, 2, 3)});
  source.Gradient.SetStyle(w::gstSquare);
  paint_fixtures::PaintHolder copy;
  paint_fixtures::Load(copy, paint_fixtures::Store(source));
  EXPECT_EQ(copy.Gradient.ColorList(), source.Gradient.ColorList());
  EXPECT_FALSE(copy.Gradient.TwoColors());
  EXPECT_EQ(copy.Gradient.Style(), w::gstSquare);
  // The steps of the copy must match too, so loading has to leave them in line with the loaded
  // list and mode.
  EXPECT_EQ(copy.Gradient.Steps(), source.Gradient.Steps());

  paint_fixtures::PaintHolder plain;
  EXPECT_EQ(paint_fixtures::Store(plain).find("ColorList"), std::string::npos)
      << "an empty list is not written";

  // An empty stored list empties the list and rebuilds once.
  paint_fixtures::PaintHolder target;
  // The list starts filled, otherwise an ignored empty list would pass as well. The handler comes
  // later so that this call is not counted.
  target.Gradient.SetColorList({vcl::clRed, vcl::clBlue});
  int changes = 0;
  target.Gradient.OnChange = [&](vcl::TObject*) { ++changes; };
  paint_fixtures::Load(target, paint_fixtures::FormWithObject("Gradient", [](vcl::TWriter& wr) {
    wr.WriteName("ColorList");
    wr.WriteListBegin();
    wr.WriteListEnd();
  }));
  EXPECT_TRUE(target.Gradient.ColorList().empty());
  EXPECT_EQ(changes, 1);

  struct Case { const char* name; std::function<void(vcl::TWriter&)> value; };
  const Case bad[] = {
      {"string item", [](vcl::TWriter& wr) {
         wr.WriteName("ColorList");
         wr.WriteListBegin();
         // A valid colour precedes the bad item. A reader that appended straight to the gradient's
         // list would leave it changed when the error is raised.
         wr.WriteInteger(vcl::clRed);
         wr.WriteString("blue");
         wr.WriteListEnd();
       }},
      {"colour beyond 32 bits", [](vcl::TWriter& wr) {
         wr.WriteName("ColorList");
         wr.WriteListBegin();
         wr.WriteInteger(1LL << 40);
         wr.WriteListEnd();
       }},
      {"not a list", [](vcl::TWriter& wr) { wr.WriteName("ColorList"); wr.WriteInteger(5); }},
      {"list cut off", [](vcl::TWriter& wr) {
         wr.WriteName("ColorList");
         wr.WriteListBegin();
         wr.WriteInteger(vcl::clRed);
       }},
      {"colour count 237", [](vcl::TWriter& wr) { wr.WriteName("ColorCount"); wr.WriteInteger(237); }},
      {"unknown style", [](vcl::TWriter& wr) { wr.WriteName("Style"); wr.WriteIdent("gstRadial"); }}};
  // Each broken form must raise EReadError and leave list, count and style as they were. This is
  // stricter than SetColorCount, which silently ignores a count out of range.
  for (const Case& k : bad) {
    paint_fixtures::PaintHolder t;
    t.Gradient.SetColorList({vcl::clRed, vcl::clBlue});
    std::string form = paint_fixtures::FormWithObject("Gradient", k.value);
    // This case writes no list end of its own, and cutting three bytes off the finished form makes
    // the data stop early as well.
    if (std::string(k.name) == "list cut off") form.resize(form.size() - 3);
    EXPECT_THROW(paint_fixtures::Load(t, form), vcl::EReadError) << k.name;
    EXPECT_EQ(t.Gradient.ColorList(), (std::vector<TColor>{vcl::clRed, vcl::clBlue})) << k.name;
    EXPECT_EQ(t.Gradient.ColorCount(), 16) << k.name;
    EXPECT_EQ(t.Gradient.Style(), w::gstVertical) << k.name;
  }
}

}  // namespace
