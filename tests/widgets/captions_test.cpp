// Captions with font effects: where each copy lands, the disabled looks, outlines, extrusion,
// rotation and its measured position, summaries, assignment and stored properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/widgets/paint_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using paint_fixtures::BoxOf;
using paint_fixtures::WhiteBitmap;
using vcl::TRect;

namespace {

// With DT_NOPREFIX an ampersand would be drawn as it stands instead of underlining the next
// letter.
constexpr vcl::UINT kOneLine = vcl::DT_SINGLELINE | vcl::DT_NOPREFIX;
// Leaves ten pixels free on all sides of a 300 x 70 bitmap, so copies shifted by a few pixels
// still land on it.
const TRect kTextRect(10, 10, 290, 60);

// Draws the same word with and without the effect and compares the boxes of the coloured pixels.
// The plain drawing gives the reference position, which keeps font metrics out of the expected
// numbers.
TEST(Captions, RaisedPutsTheLightCopyAtTheTextPositionAndTheTextBelowRight) {
  auto plain = WhiteBitmap(300, 70);
  // Without a caption object the text comes out black even though sctEnabled is not set. With a
  // caption the same flags give the disabled look.
  w::SknDraw3DText(plain->Canvas(), "HIH", nullptr, nullptr, 0, kOneLine, kTextRect);
  const TRect at = BoxOf(*plain, vcl::clBlack);

  auto bmp = WhiteBitmap(300, 70);
  w::TSkn3DCaption caption;
  caption.SetStyle(w::tdRaised);
  caption.SetLightDepth(2);
  caption.SetLightColor(vcl::clRed);
  w::SknDraw3DText(bmp->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  // The text lies over the light copy, yet the copy's top and left edges stay visible because the
  // text is shifted right and down by the light depth of 2.
  const TRect light = BoxOf(*bmp, vcl::clRed), text = BoxOf(*bmp, vcl::clBlack);
  EXPECT_EQ(light.TopLeft(), at.TopLeft());
  EXPECT_EQ(text.Left, at.Left + 2);
  EXPECT_EQ(text.Top, at.Top + 2);
  EXPECT_EQ(text.Width(), at.Width());
}

TEST(Captions, DisabledAutoKeepsItsStyleUnlessAskedForTheSunkenLook) {
  w::TSkn3DCaption caption;
  caption.SetStyle(w::tdRaised);
  caption.SetLightDepth(2);
  caption.SetLightColor(vcl::clRed);
  struct Case { vcl::Word flags; int textDx; };  // text offset from the light copy
  // Neither case sets sctEnabled, so both are disabled. Flags 0 keep the raised look, with the
  // text 2 right of and below the light copy; the flag turns it into the sunken look, where the
  // light copy is 2 right of and below the text.
  for (const Case k : {Case{0, 2}, Case{w::sctSunkenDisabled, -2}}) {
    auto bmp = WhiteBitmap(300, 70);
    w::SknDraw3DText(bmp->Canvas(), "HIH", &caption, nullptr, k.flags, kOneLine, kTextRect);
    const TRect light = BoxOf(*bmp, vcl::clRed), gray = BoxOf(*bmp, vcl::clGrayText);
    ASSERT_FALSE(gray.IsEmpty()) << k.flags;
    // An empty TRect means that no pixel of the colour was found.
    EXPECT_EQ(BoxOf(*bmp, vcl::clBlack), TRect()) << "a disabled caption is drawn in clGrayText";
    EXPECT_EQ(gray.Left - light.Left, k.textDx) << k.flags;
    EXPECT_EQ(gray.Top - light.Top, k.textDx) << k.flags;
  }
  // dsStandard keeps the style even with the flag; dsNone keeps the font colour.
  caption.SetDisabledStyle(w::dsNone);
  auto bmp = WhiteBitmap(300, 70);
  w::SknDraw3DText(bmp->Canvas(), "HIH", &caption, nullptr, w::sctSunkenDisabled, kOneLine,
                   kTextRect);
  // Black text at +2 shows both effects of dsNone: the font colour survives and the raised offsets
  // are used despite the sunken flag.
  EXPECT_EQ(BoxOf(*bmp, vcl::clBlack).Left, BoxOf(*bmp, vcl::clRed).Left + 2);
}

TEST(Captions, ShadowStylesPlaceEveryCopy) {
  // Offsets of the shadow, light and text copies from the shadow-free start, l = 1, s = 3.
  struct Case { w::TSknThreeDStyle style; int shadow, light, text; };
  // In the sunken style the text sits at s = 3 and the light at s + l = 4. In the raised style the
  // text sits at l = 1 and the shadow at l + s = 4. The -1 marks a style without a light copy,
  // which the check below leaves out.
  const Case cases[] = {{w::tdSunkenShadow, 0, 4, 3},
                        {w::tdRaisedShadow, 4, 0, 1},
                        {w::tdShadow, 3, -1, 0}};
  auto plain = WhiteBitmap(300, 70);
  w::SknDraw3DText(plain->Canvas(), "I", nullptr, nullptr, 0, kOneLine, kTextRect);
  const TRect at = BoxOf(*plain, vcl::clBlack);
  for (const Case& k : cases) {
    w::TSkn3DCaption caption;
    caption.SetStyle(k.style);
    caption.SetLightDepth(1);
    caption.SetShadowDepth(3);
    caption.SetLightColor(vcl::clRed);
    caption.SetShadowColor(vcl::clBlue);
    auto bmp = WhiteBitmap(300, 70);
    w::SknDraw3DText(bmp->Canvas(), "I", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
    EXPECT_EQ(BoxOf(*bmp, vcl::clBlack).Left - at.Left, k.text) << int(k.style);
    // The leftmost copy shows its left edge, the rightmost its right edge.
    struct Copy { vcl::TColor colour; int offset; };
    // The copies overlap, so a middle one can be partly covered and its box tells little. The
    // outermost two always show their outer edge: for tdSunkenShadow that is the blue left edge at
    // 0 and the red right edge at 4.
    std::vector<Copy> copies = {{vcl::clBlue, k.shadow}, {vcl::clBlack, k.text}};
    if (k.light >= 0) copies.push_back({vcl::clRed, k.light});
    auto byOffset = [](const Copy& a, const Copy& b) { return a.offset < b.offset; };
    const Copy left = *std::min_element(copies.begin(), copies.end(), byOffset);
    const Copy right = *std::max_element(copies.begin(), copies.end(), byOffset);
    EXPECT_EQ(BoxOf(*bmp, left.colour).Left - at.Left, left.offset) << int(k.style);
    EXPECT_EQ(BoxOf(*bmp, right.colour).Right - at.Right, right.offset) << int(k.style);
  }
}

TEST(Captions, PaperColouredStylesTakeTheBrushColour) {
  auto bmp = WhiteBitmap(300, 70);
  // Serves as the paper colour. The style paints the text itself with it instead of the font
  // colour, so no black may appear.
  bmp->Canvas()->Brush()->SetColor(vcl::clLime);
  w::TSkn3DCaption caption;
  caption.SetStyle(w::tdPColorRaised);
  w::SknDraw3DText(bmp->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  EXPECT_FALSE(BoxOf(*bmp, vcl::clLime).IsEmpty());
  EXPECT_EQ(BoxOf(*bmp, vcl::clBlack), TRect());
}

TEST(Captions, ExtrudeWithoutDepthDrawsTheTextOnce) {
  auto plain = WhiteBitmap(300, 70);
  w::SknDraw3DText(plain->Canvas(), "HIH", nullptr, nullptr, 0, kOneLine, kTextRect);
  w::TSkn3DCaption caption;
  caption.SetStyle(w::tdExtrude);
  // At depth 0 there is no body, so no red pixel may show and the text must stay exactly where the
  // plain one is.
  caption.SetShadowDepth(0);
  caption.SetShadowColor(vcl::clRed);
  auto bmp = WhiteBitmap(300, 70);
  w::SknDraw3DText(bmp->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  EXPECT_EQ(BoxOf(*bmp, vcl::clRed), TRect());
  EXPECT_EQ(BoxOf(*bmp, vcl::clBlack), BoxOf(*plain, vcl::clBlack));

  // Depth 4 towards the top left: copies at 0..3 steps, the text on the last one.
  caption.SetShadowDepth(4);
  auto deep = WhiteBitmap(300, 70);
  w::SknDraw3DText(deep->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  const TRect at = BoxOf(*plain, vcl::clBlack);
  EXPECT_EQ(BoxOf(*deep, vcl::clRed).TopLeft(), at.TopLeft());
  // The text moves by the depth minus one: depth 4 gives copies at 0, 1, 2 and 3, with the text at
  // 3. The far end of the body keeps the plain position.
  EXPECT_EQ(BoxOf(*deep, vcl::clBlack).TopLeft(), vcl::Point(at.Left + 3, at.Top + 3));

  // The enhanced extrusion blends from the light colour (farthest) to the shadow colour.
  caption.SetStyle(w::tdExtrudeEnh);
  caption.SetLightColor(vcl::clWhite);
  caption.SetShadowColor(vcl::RGB(0, 0, 200));
  auto enh = WhiteBitmap(300, 70);
  w::SknDraw3DText(enh->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  // Red and green go from 0 to 255 and blue from 200 to 255. Three quarters of the way gives
  // 191.25 and 241.25, one quarter gives 63.75 and 213.75, and the fractions are cut off. The
  // offsets 0 and 2 show that the colour nears the shadow colour as the copies approach the text.
  EXPECT_EQ(BoxOf(*enh, vcl::RGB(191, 191, 241)).Left, at.Left);  // step 3 of 4 towards white
  EXPECT_EQ(BoxOf(*enh, vcl::RGB(63, 63, 213)).Left, at.Left + 2);  // step 1 of 4
}

// Uses a filled letter as a map: pixels well inside its strokes must be white in the outlined
// drawing, while the outline itself must start where the filled letter does, give or take a pixel.
TEST(Captions, OutlineStrokesTheOutlineAndLeavesTheInside) {
  auto filled = WhiteBitmap(200, 90, -64);
  const TRect r(10, 5, 190, 85);
  w::SknDraw3DText(filled->Canvas(), "H", nullptr, nullptr, 0, kOneLine, r);
  w::TSkn3DCaption caption;
  caption.SetStyle(w::tdOutline);
  auto outlined = WhiteBitmap(200, 90, -64);
  w::SknDraw3DText(outlined->Canvas(), "H", &caption, nullptr, w::sctEnabled, kOneLine, r);
  const TRect ink = BoxOf(*filled, vcl::clBlack), outline = BoxOf(*outlined, vcl::clBlack);
  ASSERT_FALSE(outline.IsEmpty());
  EXPECT_LE(std::abs(outline.Left - ink.Left), 1);
  int inside = 0;
  // The margin of 3 keeps the probes, which reach 2 pixels out, within the ink box.
  for (int y = ink.Top + 3; y < ink.Bottom - 3; ++y)
    for (int x = ink.Left + 3; x < ink.Right - 3; ++x) {
      // A pixel counts as deep when it and its neighbours up to 2 pixels away in all four
      // directions are black, so the stroked contour cannot reach it.
      bool deep = true;
      for (int d = -2; d <= 2 && deep; ++d)
        deep = filled->Canvas()->Pixels(x + d, y) == vcl::clBlack &&
               filled->Canvas()->Pixels(x, y + d) == vcl::clBlack;
      if (!deep) continue;
      ++inside;
      EXPECT_EQ(outlined->Canvas()->Pixels(x, y), vcl::clWhite) << x << "," << y;
    }
  // Guards against an empty pass: without deep pixels the loop would compare nothing.
  EXPECT_GT(inside, 20);
}

TEST(Captions, ClipFlagKeepsTheTextInItsRectangle) {
  auto bmp = WhiteBitmap(300, 70);
  const TRect narrow(10, 10, 30, 60);
  w::TSkn3DCaption caption;
  // DT_NOCLIP switches off the clipping of the text call itself, so it is sctClip that has to keep
  // the letters within the 20 pixel wide rectangle.
  w::SknDraw3DText(bmp->Canvas(), "HHHHHH", &caption, nullptr, w::sctEnabled | w::sctClip,
                   kOneLine | vcl::DT_NOCLIP, narrow);
  const TRect ink = BoxOf(*bmp, vcl::clBlack);
  EXPECT_LE(ink.Right, narrow.Right);
  vcl::TCanvas* c = bmp->Canvas();
  // The line runs well outside the narrow rectangle, so it would not appear if the clip were still
  // set on the canvas.
  c->Pen()->SetColor(vcl::clRed);
  c->MoveTo(200, 65);
  c->LineTo(250, 65);
  EXPECT_EQ(c->Pixels(220, 65), vcl::clRed) << "the clip is removed afterwards";
}

TEST(Captions, TracingSpacesTheCharactersAndIsResetAfterwards) {
  auto plain = WhiteBitmap(300, 70);
  w::TSkn3DCaption caption;
  w::SknDraw3DText(plain->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  caption.SetTracing(5);
  auto spaced = WhiteBitmap(300, 70);
  w::SknDraw3DText(spaced->Canvas(), "HIH", &caption, nullptr, w::sctEnabled, kOneLine, kTextRect);
  // Three characters have two gaps, so a tracing of 5 widens the ink by 10. The space added after
  // the last character leaves no ink.
  EXPECT_EQ(BoxOf(*spaced, vcl::clBlack).Width(), BoxOf(*plain, vcl::clBlack).Width() + 10);
  // The extra spacing is a state of the canvas and would otherwise stretch whatever text is drawn
  // next.
  EXPECT_EQ(vcl::GetTextCharacterExtra(spaced->Canvas()), 0);
}

// Follows the order a rotated caption needs: measure first, which yields the box and stores the
// start point in the caption, then draw with the same object in a rectangle of that size.
TEST(Captions, RotatedCaptionMeasuresTallAndStoresItsStart) {
  vcl::TFont font;
  font.SetName("Arial");
  font.SetHeight(-20);
  vcl::TCanvas measure;
  measure.Font()->Assign(font);
  const int tw = measure.TextWidth("Rotated"), th = measure.TextHeight("Rotated");

  w::TSknFxCaption caption;
  int changes = 0;
  caption.OnChange = [&](vcl::TObject*) { ++changes; };
  caption.SetAngle(90);
  // SetAngle notifies as well, so the counter restarts here to count the notices from measuring
  // alone.
  changes = 0;
  TRect r(0, 0, 0, 0);
  w::SknGetCaptionRect("Rotated", &caption, 0, 0, false, false, &font, r);
  EXPECT_GT(r.Height(), r.Width());
  // At 90 degrees the sides swap: the box is as wide as the text is high and as high as the text
  // is wide, plus 2 in each direction. The tolerance of 1 allows for rounding.
  EXPECT_NEAR(r.Width(), th + 2, 1);
  EXPECT_NEAR(r.Height(), tw + 2, 1);
  EXPECT_LE(caption.PosX(), 1);
  // The text runs upwards from its start, so the start lies near the bottom of the box, about one
  // text width down.
  EXPECT_NEAR(caption.PosY(), tw, 1);
  EXPECT_GT(changes, 0) << "storing the position notifies";

  // Drawn at that start, the text fills the measured box.
  auto bmp = WhiteBitmap(100, 140);
  bmp->Canvas()->Font()->Assign(font);
  // The offset of (20, 10) shows that the stored position counts from the corner of the drawing
  // rectangle, not from the canvas origin.
  const TRect area(20, 10, 20 + r.Width(), 10 + r.Height());
  w::SknDraw3DText(bmp->Canvas(), "Rotated", &caption, nullptr, w::sctEnabled, 0, area);
  const TRect ink = BoxOf(*bmp, vcl::clBlack);
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  EXPECT_GE(ink.Left, area.Left - 1);
  EXPECT_LE(ink.Right, area.Right + 1);
  EXPECT_GE(ink.Top, area.Top - 1);
  EXPECT_LE(ink.Bottom, area.Bottom + 1);
  // Font orientation is in tenths of a degree, so 90 degrees become 900. A caller that draws level
  // text afterwards has to reset it.
  EXPECT_EQ(bmp->Canvas()->Font()->Orientation(), 900) << "the canvas keeps the rotated font";

  // Back to 0 degrees, measuring resets the position.
  caption.SetAngle(0);
  TRect flat(0, 0, 0, 0);
  w::SknGetCaptionRect("Rotated", &caption, 0, 0, false, false, &font, flat);
  EXPECT_EQ(caption.PosX(), 0);
  EXPECT_EQ(caption.PosY(), 0);
  EXPECT_GT(flat.Width(), flat.Height());
}

TEST(Captions, MeasuringAnEmptyCaptionGivesOneSpacePlusTheMargins) {
  vcl::TFont font;
  font.SetName("Arial");
  font.SetHeight(-20);
  vcl::TCanvas measure;
  measure.Font()->Assign(font);
  const int sw = measure.TextWidth(" "), sh = measure.TextHeight(" ");
  w::TSkn3DCaption caption;
  // A lone ampersand is just a prefix mark with nothing to show, so it measures like the empty
  // text: one space.
  for (const char* text : {"", "&"}) {
    TRect r(0, 0, 0, 0);
    w::SknGetCaptionRect(text, &caption, 0, 3, true, false, &font, r);
    // The 8 is made of the margin of 3 on both sides plus the 2 that also appear with a margin of
    // 0.
    EXPECT_EQ(r, TRect(0, 0, sw + 8, sh + 8)) << '"' << text << '"';
  }
  caption.SetStyle(w::tdRaisedShadow);
  caption.SetShadowDepth(2);
  TRect r(5, 5, 5, 5);
  w::SknGetCaptionRect("", &caption, 0, 0, false, false, &font, r);
  // The top left corner stays at 5 and the far corner is computed from it. The 3 is the shadow
  // depth of 2 plus a light depth of 1, which is the default here, and the 2 is the fixed
  // addition.
  EXPECT_EQ(r, TRect(5, 5, 5 + sw + 3 + 2, 5 + sh + 3 + 2));

  TRect aligned;
  w::SknGetAlignedCaptionRect(w::agBottomRight, "", &caption, aligned, 0, false, false, &font,
                              TRect(0, 0, 100, 50));
  // The same size of sw + 5 by sh + 5 is pushed into the bottom right corner. The incoming value
  // of aligned plays no part; it receives the result.
  EXPECT_EQ(aligned, TRect(100 - (sw + 5), 50 - (sh + 5), 100, 50));
}

TEST(Captions, LineHeightsAndTrueType) {
  vcl::TFont font;
  font.SetName("Arial");
  font.SetHeight(-20);
  vcl::TCanvas measure;
  measure.Font()->Assign(font);
  const int h = measure.TextHeight("W");
  w::TSkn3DCaption caption;
  caption.SetLightDepth(2);
  caption.SetShadowDepth(3);
  struct Case { w::TSknThreeDStyle style; int extra; };
  // With light 2 and shadow 3, tdRaised adds the light depth, tdShadow the shadow depth and
  // tdPColorSunken both. tdExtrude adds nothing, although its copies are shifted too.
  for (const Case k : {Case{w::tdNone, 0}, Case{w::tdRaised, 2}, Case{w::tdPColorSunken, 5},
                       Case{w::tdShadow, 3}, Case{w::tdExtrude, 0}}) {
    caption.SetStyle(k.style);
    EXPECT_EQ(w::SknCaptionLineHeight(&caption, &font), h + k.extra) << int(k.style);
  }
  EXPECT_EQ(w::SknFontLineHeight(&font), measure.TextHeight("Wq"));
  EXPECT_EQ(w::SknFontLineHeight(nullptr), 0);

  EXPECT_TRUE(w::SknIsTrueTypeFont(&font));
  vcl::TFont standard;  // "MS Sans Serif", a bitmap font where the program came from
  EXPECT_FALSE(w::SknIsTrueTypeFont(&standard));
  measure.Font()->SetName("Small Fonts");
  EXPECT_FALSE(w::SknCanvasIsTrueType(&measure));
}

TEST(Captions, AngleSummariesAndAssignment) {
  w::TSknFxCaption fx;
  // A full turn is stored as 0, so the summary treats the caption as having no effect.
  fx.SetAngle(360);
  EXPECT_EQ(fx.Angle(), 0);
  EXPECT_EQ(fx.GetDisplayText(), "{Disabled}");
  fx.SetAngle(90);
  // The blank after the brace is there when no style name precedes the rotation; with a style, a
  // comma and a blank separate the two.
  EXPECT_EQ(fx.GetDisplayText(), "{ rot: 90\u00B0}");
  fx.SetStyle(w::tdRaised);
  fx.SetAngle(45);
  EXPECT_EQ(fx.GetDisplayText(), "{raised, rot: 45\u00B0}");
  fx.SetAngle(400);
  EXPECT_EQ(fx.Angle(), 45) << "past 360 is ignored";

  const char* const names[] = {"{Disabled}", "{sunken}", "{raised}", "{sunken shadow}",
                               "{raised shadow}", "{PColor sunken}", "{PColor raised}",
                               "{shadow}", "{outline}", "{extrude}", "{extrude enh}"};
  w::TSkn3DCaption plain;
  // names is indexed by the enum value and has to follow its order.
  for (int s = 0; s <= w::tdExtrudeEnh; ++s) {
    plain.SetStyle(w::TSknThreeDStyle(s));
    EXPECT_EQ(plain.GetDisplayText(), names[s]);
  }

  w::TSknFxCaption source, target;
  source.SetStyle(w::tdShadow);
  source.SetLightDepth(4);
  source.SetShadowColor(vcl::clRed);
  source.SetTracing(2);
  source.SetOrientation(w::toBottomRight);
  source.SetAngle(30);
  source.SetPosition(7, 9);
  target.SetOrientation(w::toTopRight);
  int changes = 0;
  // Installed after the setup, so it counts the notices of Assign alone. Copying many properties
  // must give a single one.
  target.OnChange = [&](vcl::TObject*) { ++changes; };
  target.Assign(&source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(target.Style(), w::tdShadow);
  EXPECT_EQ(target.LightDepth(), 4);
  EXPECT_EQ(target.ShadowColor(), vcl::clRed);
  EXPECT_EQ(target.Tracing(), 2);
  EXPECT_EQ(target.Angle(), 30);
  EXPECT_EQ(target.PosX(), 7);
  EXPECT_EQ(target.PosY(), 9);
  // Orientation is left out of the copy: the target keeps its own value although the source has
  // toBottomRight.
  EXPECT_EQ(target.Orientation(), w::toTopRight);

  w::TSkn3DCaption three;
  three.Assign(&source);  // the effect part only
  EXPECT_EQ(three.Style(), w::tdShadow);
  EXPECT_EQ(three.Orientation(), w::toTopLeft);
  w::TSknFxCaption fromPlain;
  fromPlain.SetAngle(10);
  // A source without an angle leaves the target's angle alone and brings over just the effect
  // part.
  fromPlain.Assign(&three);
  EXPECT_EQ(fromPlain.Angle(), 10);
  EXPECT_EQ(fromPlain.Style(), w::tdShadow);
  w::TSknBevel bevel;
  // A bevel is no caption, so the assignment is refused with the usual conversion error.
  EXPECT_THROW(three.Assign(&bevel), vcl::EConvertError);
}

TEST(Captions, StoredPropertiesRoundTripAndBadValuesAreRefused) {
  paint_fixtures::PaintHolder source;
  source.FontFX.SetStyle(w::tdPColorRaised);
  source.FontFX.SetLightDepth(2);
  source.FontFX.SetLightColor(vcl::clBlack);
  source.FontFX.SetAngle(45);
  source.FontFX.SetOrientation(w::toBottomLeft);
  // A negative tracing is valid and must keep its sign in the stream.
  source.FontFX.SetTracing(-1);
  source.Font3D.SetDisabledStyle(w::ds3d);
  paint_fixtures::PaintHolder copy;
  paint_fixtures::Load(copy, paint_fixtures::Store(source));
  EXPECT_EQ(copy.FontFX.Style(), w::tdPColorRaised);
  EXPECT_EQ(copy.FontFX.LightDepth(), 2);
  EXPECT_EQ(copy.FontFX.LightColor(), vcl::clBlack);
  // Never set on the source, so the default must come back.
  EXPECT_EQ(copy.FontFX.ShadowColor(), vcl::clBtnShadow);
  EXPECT_EQ(copy.FontFX.Angle(), 45);
  EXPECT_EQ(copy.FontFX.Orientation(), w::toBottomLeft);
  EXPECT_EQ(copy.FontFX.Tracing(), -1);
  EXPECT_EQ(copy.Font3D.DisabledStyle(), w::ds3d);

  struct Case { const char* name; std::function<void(vcl::TWriter&)> value; };
  // Each entry writes one wrong property. SetAngle silently ignores a value past 360, but a stored
  // 361 stops the loading with an error. The number 2 would be the position of tdRaised, yet a
  // style has to be stored by name.
  const Case bad[] = {
      {"LightDepth 300", [](vcl::TWriter& wr) { wr.WriteName("LightDepth"); wr.WriteInteger(300); }},
      {"Angle 361", [](vcl::TWriter& wr) { wr.WriteName("Angle"); wr.WriteInteger(361); }},
      {"unknown style", [](vcl::TWriter& wr) { wr.WriteName("Style"); wr.WriteIdent("tdFancy"); }},
      {"style as number", [](vcl::TWriter& wr) { wr.WriteName("Style"); wr.WriteInteger(2); }},
      {"PosX -1", [](vcl::TWriter& wr) { wr.WriteName("PosX"); wr.WriteInteger(-1); }}};
  for (const Case& k : bad) {
    paint_fixtures::PaintHolder target;
    // Values other than the defaults, so that both an overwritten and a reset property would show
    // after the failed load.
    target.FontFX.SetStyle(w::tdShadow);
    target.FontFX.SetLightDepth(3);
    target.FontFX.SetAngle(20);
    EXPECT_THROW(paint_fixtures::Load(target, paint_fixtures::FormWithObject("FontFX", k.value)),
                 vcl::EReadError)
        << k.name;
    EXPECT_EQ(target.FontFX.Style(), w::tdShadow) << k.name;
    EXPECT_EQ(target.FontFX.LightDepth(), 3) << k.name;
    EXPECT_EQ(target.FontFX.Angle(), 20) << k.name;
    EXPECT_EQ(target.FontFX.PosX(), 0) << k.name;
  }
}

}  // namespace
