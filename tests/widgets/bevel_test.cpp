// Bevels: total widths and inner rectangles of the four modes, what each mode paints, the
// shadow-style rule, notifications and stored properties.
#include <gtest/gtest.h>

#include <functional>

#include "tests/widgets/paint_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using paint_fixtures::BoxOf;
using paint_fixtures::WhiteBitmap;
using vcl::TRect;

namespace {

// BorderSides is a bit set with one bit per TSknFrameSide value, so sides combine with | and 0
// means no side at all.
constexpr unsigned Side(w::TSknFrameSide s) { return 1u << s; }

// A background no border colour uses (clBtnHighlight is white).
std::unique_ptr<vcl::TBitmap> AquaBitmap(int Width, int Height) {
  // The brush stays aqua on the returned bitmap's canvas. A test that must see brush fills has to
  // set another colour first.
  auto b = WhiteBitmap(Width, Height);
  b->Canvas()->Brush()->SetColor(vcl::clAqua);
  b->Canvas()->FillRect(TRect(0, 0, Width, Height));
  return b;
}

// Each case is checked three ways: the reported widths, the rectangle from GetClientRect, and the
// rectangle and pixels from PaintBevel. Layout and painting have to agree, or contents would
// overlap the border.
TEST(Bevel, WidthsAndInnerRectanglesByMode) {
  // width is the thickness at the left and top, widthRightBottom that at the right and bottom. In
  // this table only the shadow case has them differ.
  struct Case {
    const char* name;
    std::function<void(w::TSknBevel&)> setUp;
    int width, widthRightBottom;
  };
  const Case cases[] = {
      {"default", [](w::TSknBevel&) {}, 0, 0},
      {"lowered + frame raised", [](w::TSknBevel& b) {
         // A lowered edge is 1 pixel wide by default and the raised frame adds 2, which gives 3.
         b.SetStyleOuter(w::bvLowered);
         b.SetStyleInner(w::bvFrameRaised);
       }, 3, 3},
      {"raised 2, border 2, inner border 1", [](w::TSknBevel& b) {
         b.SetStyleOuter(w::bvRaised);
         b.SetWidthOuter(2);
         b.SetBorderWidth(2);
         b.SetBorderInnerWidth(1);
       }, 5, 5},
      {"flat border only", [](w::TSknBevel& b) { b.SetBorderWidth(3); }, 3, 3},
      {"shadow", [](w::TSknBevel& b) {
         // The outer width counts only at the right and bottom, where the shadow falls: left and
         // top are 2 + 1 = 3, right and bottom 2 + 3 + 1 = 6. In a 40 x 30 area the client is (3,
         // 3, 34, 24).
         b.SetStyleOuter(w::bvShadow);
         b.SetWidthInner(2);
         b.SetWidthOuter(3);
         b.SetBorderInnerWidth(1);
       }, 3, 6},
      {"standard single lowered", [](w::TSknBevel& b) { b.SetMode(w::bmStandard); }, 1, 1},
      {"standard lowered + inner 2", [](w::TSknBevel& b) {
         // The two-pixel lowered style plus the inner border of 2 gives 4.
         b.SetMode(w::bmStandard);
         b.SetStandardStyle(w::lsLowered);
         b.SetBorderInnerWidth(2);
       }, 4, 4},
      {"edge", [](w::TSknBevel& b) { b.SetMode(w::bmEdge); }, 2, 2},
      {"edge without sides", [](w::TSknBevel& b) {
         // With no sides the edge takes no room, but the inner border still counts, so the width
         // is 1 and not 0.
         b.SetMode(w::bmEdge);
         b.SetBorderSides(0);
         b.SetBorderInnerWidth(1);
       }, 1, 1},
      {"windows", [](w::TSknBevel& b) { b.SetMode(w::bmWindows); }, 2, 2},
      {"windows, native border", [](w::TSknBevel& b) {
         // A native border takes no room inside the area, so both widths drop from 2 to 0.
         b.SetMode(w::bmWindows);
         b.SetNativeBorder(true);
       }, 0, 0}};
  for (const Case& k : cases) {
    // A new bevel for each case keeps settings from leaking into the next one.
    w::TSknBevel bevel;
    k.setUp(bevel);
    EXPECT_EQ(bevel.BevelWidth(), k.width) << k.name;
    EXPECT_EQ(bevel.BevelWidthRightBottom(), k.widthRightBottom) << k.name;
    const TRect area(0, 0, 40, 30);
    TRect client, painted;
    bevel.GetClientRect(area, client);
    EXPECT_EQ(client, TRect(k.width, k.width, 40 - k.widthRightBottom, 30 - k.widthRightBottom))
        << k.name;
    auto bmp = AquaBitmap(40, 30);
    bevel.PaintBevel(bmp->Canvas(), area, painted, false);
    EXPECT_EQ(painted, client) << k.name;
    // The count is limited to the client rectangle and must equal its area, so a single pixel
    // painted inside fails the case.
    EXPECT_EQ(paint_fixtures::CountOf(*bmp, vcl::clAqua, &client),
              client.Width() * client.Height()) << k.name << ": the inside untouched";
    // Zero width must leave all 1200 pixels aqua. Any other width must change at least one, which
    // catches a bevel that reserves room but draws nothing.
    if (k.width == 0) EXPECT_EQ(paint_fixtures::CountOf(*bmp, vcl::clAqua), 40 * 30) << k.name;
    else EXPECT_LT(paint_fixtures::CountOf(*bmp, vcl::clAqua), 40 * 30) << k.name;
  }
}

// Setting either style to bvShadow sets the other too, and replacing one shadow resets the other
// to bvNone. The order of calls matters here, as each step starts from the state the last one
// left.
TEST(Bevel, ShadowStyleIsHeldByBothOrNeither) {
  w::TSknBevel bevel;
  bevel.SetStyleOuter(w::bvShadow);
  EXPECT_EQ(bevel.StyleInner(), w::bvShadow);
  bevel.SetStyleInner(w::bvRaised);
  EXPECT_EQ(bevel.StyleOuter(), w::bvNone);
  EXPECT_EQ(bevel.StyleInner(), w::bvRaised);
  bevel.SetStyleInner(w::bvShadow);
  EXPECT_EQ(bevel.StyleOuter(), w::bvShadow);
  bevel.SetStyleOuter(w::bvLowered);
  EXPECT_EQ(bevel.StyleInner(), w::bvNone);
  bevel.SetStyleInner(w::bvFrameLowered);  // no shadow involved: the other stays
  EXPECT_EQ(bevel.StyleOuter(), w::bvLowered);
}

// Only the left side is missing. The inner rectangle therefore starts at x = 0, although an opaque
// paint still fills the two columns there.
TEST(Bevel, EdgeModeOnChosenSidesFillsTheBandOfTheOthers) {
  for (bool transparent : {false, true}) {
    w::TSknBevel bevel;
    bevel.SetMode(w::bmEdge);
    bevel.SetEdgeStyle(w::etSunken);
    bevel.SetBorderSides(Side(w::fsBottom) | Side(w::fsRight) | Side(w::fsTop));
    auto bmp = WhiteBitmap(40, 30);
    vcl::TCanvas* c = bmp->Canvas();
    // The band is filled with the canvas's current brush, so lime tells it from the white
    // background and from the edge colours.
    c->Brush()->SetColor(vcl::clLime);
    TRect inner;
    bevel.PaintBevel(c, TRect(0, 0, 40, 30), inner, transparent);
    EXPECT_EQ(inner, TRect(0, 2, 38, 28));
    EXPECT_EQ(c->Pixels(20, 0), vcl::ColorToRGB(vcl::clBtnShadow)) << "sunken top edge";
    EXPECT_EQ(c->Pixels(39, 15), vcl::ColorToRGB(vcl::clBtnHighlight)) << "sunken right edge";
    if (transparent) {
      EXPECT_EQ(BoxOf(*bmp, vcl::clLime), TRect());
      EXPECT_EQ(c->Pixels(0, 15), vcl::clWhite);
    } else {
      // The band runs the full height, 2 x 30 = 60 pixels. An exact count means the top and bottom
      // edges do not show in its corners.
      EXPECT_EQ(BoxOf(*bmp, vcl::clLime), TRect(0, 0, 2, 30));
      EXPECT_EQ(paint_fixtures::CountOf(*bmp, vcl::clLime), 60);
    }
    // Column 2 is the first one past the band and must stay white in both passes.
    EXPECT_EQ(c->Pixels(2, 15), vcl::clWhite);
  }
}

TEST(Bevel, WindowsModePaintsASunkenClientEdgeUnlessNative) {
  w::TSknBevel bevel;
  bevel.SetMode(w::bmWindows);
  auto bmp = AquaBitmap(40, 30);
  vcl::TCanvas* c = bmp->Canvas();
  TRect inner;
  bevel.PaintBevel(c, TRect(0, 0, 40, 30), inner, false);
  EXPECT_EQ(inner, TRect(2, 2, 38, 28));
  // The box reaches 39 and 29 while the client ends at 38 and 28: at the right and bottom two
  // pixels are reserved, but background remains in the inner one.
  EXPECT_EQ(BoxOf(*bmp, vcl::clAqua), TRect(2, 2, 39, 29)) << "two pixels at the top left";
  EXPECT_EQ(c->Pixels(0, 15), vcl::ColorToRGB(vcl::clBtnShadow));
  EXPECT_EQ(c->Pixels(1, 15), vcl::ColorToRGB(vcl::cl3DDkShadow));
  EXPECT_EQ(c->Pixels(20, 1), vcl::ColorToRGB(vcl::cl3DDkShadow));
  EXPECT_EQ(c->Pixels(39, 15), vcl::ColorToRGB(vcl::clBtnHighlight));
  EXPECT_EQ(c->Pixels(20, 29), vcl::ColorToRGB(vcl::clBtnHighlight));

  bevel.SetNativeBorder(true);
  auto native = WhiteBitmap(40, 30);
  // The native border leaves the whole area as the inner rectangle, and white still reaches all
  // four sides of the bitmap.
  bevel.PaintBevel(native->Canvas(), TRect(0, 0, 40, 30), inner, false);
  EXPECT_EQ(inner, TRect(0, 0, 40, 30));
  EXPECT_EQ(BoxOf(*native, vcl::clWhite), TRect(0, 0, 40, 30));
}

// Transparency affects the painting, not the layout: the inner rectangle is inset by 1 + 2 + 1 = 4
// in both passes, while the red frames appear only in the opaque one.
TEST(Bevel, CustomFlatBorderIsFramedOnlyWhenOpaque) {
  w::TSknBevel bevel;
  bevel.SetStyleOuter(w::bvRaised);
  bevel.SetBorderWidth(2);
  bevel.SetBorderInnerWidth(1);
  bevel.SetBorderColor(vcl::clRed);
  for (bool transparent : {false, true}) {
    auto bmp = WhiteBitmap(40, 30);
    TRect inner;
    bevel.PaintBevel(bmp->Canvas(), TRect(0, 0, 40, 30), inner, transparent);
    EXPECT_EQ(inner, TRect(4, 4, 36, 26));
    // Three one-pixel frames in the border colour: two of the flat border, one inner.
    EXPECT_EQ(paint_fixtures::CountOf(*bmp, vcl::clRed),
              transparent ? 0 : (2 * (38 + 28) - 4) + (2 * (36 + 26) - 4) + (2 * (34 + 24) - 4))
        << transparent;
    EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), vcl::ColorToRGB(vcl::clBtnHighlight));
  }
}

TEST(Bevel, NotificationsSummariesAndAssignment) {
  w::TSknBevel bevel;
  int changes = 0;
  bevel.OnChange = [&](vcl::TObject*) { ++changes; };
  // The style is kept even though nothing is notified, and it takes effect once the mode becomes
  // bmStandard, where the width is then 2.
  bevel.SetStandardStyle(w::lsDoubleRaised);
  EXPECT_EQ(changes, 0) << "silent outside the standard mode";
  EXPECT_EQ(bevel.StandardStyle(), w::lsDoubleRaised);
  EXPECT_EQ(bevel.GetDisplayText(), "{Custom style}");
  bevel.SetMode(w::bmStandard);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bevel.BevelWidth(), 2);
  bevel.SetStandardStyle(w::lsSingle);
  EXPECT_EQ(changes, 2);
  bevel.SetColor(7, vcl::clRed);  // an unknown index only notifies
  EXPECT_EQ(changes, 3);
  // Setting the value already held must not notify.
  bevel.SetBorderWidth(bevel.BorderWidth());
  EXPECT_EQ(changes, 3);
  const char* const names[] = {"{Custom style}", "{Standard style}", "{Edged style}",
                               "{Windows style}"};
  // The names are indexed by the numeric mode, so their order has to follow the enumerators of
  // TSknBevelMode.
  for (int m = 0; m < 4; ++m) {
    bevel.SetMode(w::TSknBevelMode(m));
    EXPECT_EQ(bevel.GetDisplayText(), names[m]);
  }

  w::TSknBevel source, target;
  source.SetMode(w::bmWindows);
  source.SetNativeBorder(true);
  source.SetBorderInnerWidth(3);
  source.SetShadowColor(vcl::clNavy);
  source.SetBorderSides(Side(w::fsLeft));
  int targetChanges = 0;
  target.OnChange = [&](vcl::TObject*) { ++targetChanges; };
  // Several properties differ, yet Assign reports them as one change, not one per property.
  target.Assign(&source);
  EXPECT_EQ(targetChanges, 1);
  EXPECT_EQ(target.Mode(), w::bmWindows);
  EXPECT_TRUE(target.NativeBorder());
  EXPECT_EQ(target.ShadowColor(), vcl::clNavy);
  EXPECT_EQ(target.BorderSides(), Side(w::fsLeft));
  // The inner border of 3 does not count under a native border, so the width stays 0.
  EXPECT_EQ(target.BevelWidth(), 0);
}

TEST(Bevel, StoredPropertiesRoundTripAndBadValuesAreRefused) {
  paint_fixtures::PaintHolder plain;
  EXPECT_NE(paint_fixtures::Store(plain).find("Mode"), std::string::npos)
      << "the mode is always stored";
  paint_fixtures::PaintHolder source;
  source.Bevel.SetMode(w::bmEdge);
  source.Bevel.SetBorderSides(Side(w::fsTop) | Side(w::fsLeft));
  source.Bevel.SetEdgeStyle(w::etRaisedInner);
  // Only the outer style is set; the inner one follows by the shadow rule and has to come back as
  // bvShadow after loading.
  source.Bevel.SetStyleOuter(w::bvShadow);
  source.Bevel.SetWidthOuter(7);
  source.Bevel.SetLightColor(vcl::clYellow);
  paint_fixtures::PaintHolder copy;
  // Starting from another mode shows that the stored one really overwrites what was there.
  copy.Bevel.SetMode(w::bmWindows);
  paint_fixtures::Load(copy, paint_fixtures::Store(source));
  EXPECT_EQ(copy.Bevel.Mode(), w::bmEdge);
  EXPECT_EQ(copy.Bevel.BorderSides(), Side(w::fsTop) | Side(w::fsLeft));
  EXPECT_EQ(copy.Bevel.EdgeStyle(), w::etRaisedInner);
  EXPECT_EQ(copy.Bevel.StyleInner(), w::bvShadow);
  EXPECT_EQ(copy.Bevel.WidthOuter(), 7);
  EXPECT_EQ(copy.Bevel.LightColor(), vcl::clYellow);
  EXPECT_EQ(copy.Bevel.BevelWidth(), source.Bevel.BevelWidth());

  struct Case { const char* name; std::function<void(vcl::TWriter&)> value; };
  // Each entry writes one property that the reader must refuse: two numbers out of range, an
  // unknown identifier, and a string where a colour is expected.
  const Case bad[] = {
      {"WidthInner 51", [](vcl::TWriter& wr) { wr.WriteName("WidthInner"); wr.WriteInteger(51); }},
      {"BorderWidth 256", [](vcl::TWriter& wr) { wr.WriteName("BorderWidth"); wr.WriteInteger(256); }},
      {"unknown mode", [](vcl::TWriter& wr) { wr.WriteName("Mode"); wr.WriteIdent("bmRound"); }},
      {"colour as text", [](vcl::TWriter& wr) { wr.WriteName("ShadowColor"); wr.WriteString("red"); }}};
  for (const Case& k : bad) {
    paint_fixtures::PaintHolder t;
    // 4 is set beforehand so that a refused load can be seen to leave the old value, neither
    // overwriting nor resetting it.
    t.Bevel.SetWidthInner(4);
    EXPECT_THROW(paint_fixtures::Load(t, paint_fixtures::FormWithObject("Bevel", k.value)),
                 vcl::EReadError)
        << k.name;
    EXPECT_EQ(t.Bevel.WidthInner(), 4) << k.name;
    EXPECT_EQ(t.Bevel.Mode(), w::bmCustom) << k.name;
    EXPECT_EQ(t.Bevel.ShadowColor(), vcl::clBtnShadow) << k.name;
  }
}

}  // namespace
