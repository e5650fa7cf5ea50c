// A sheet for the eye: captions in the eleven effect styles (one rotated), bevels in the four
// modes, the ten gradient styles and a caption beside a glyph with a drop-down arrow, saved as
// widgets-captions.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <functional>

#include "tests/widgets/paint_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TRect;

namespace {

// Sets every font property it depends on, because the drawing before it leaves its own height,
// bold style, navy colour or rotation on the shared canvas font. The clear brush keeps the label
// from painting a box behind its letters, and it stays clear after the call, so code that fills
// next must set a solid brush again.
void CaptionLabel(vcl::TCanvas* c, int x, int y, const std::string& text) {
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-10);
  c->Font()->SetStyle({});
  c->Font()->SetColor(vcl::clBlack);
  c->Font()->SetOrientation(0);
  c->Brush()->SetStyle(vcl::bsClear);
  c->TextOut(x, y, text);
}

TEST(CaptionsSheet, CaptionsBevelsAndGradients) {
  vcl::TBitmap sheet(780, 470);
  vcl::TCanvas* c = sheet.Canvas();
  c->Brush()->SetColor(vcl::clBtnFace);
  c->FillRect(TRect(0, 0, 780, 470));

  // Captions: 130 x 70 cells, two rows of six.
  const char* const names[] = {"tdNone", "tdSunken", "tdRaised", "tdSunkenShadow",
                               "tdRaisedShadow", "tdPColorSunken", "tdPColorRaised", "tdShadow",
                               "tdOutline", "tdExtrude", "tdExtrudeEnh"};
  // The enum value doubles as the index into names, so the array needs one entry per style in the
  // order of the enum.
  for (int s = 0; s <= w::tdExtrudeEnh; ++s) {
    // Style 7 lands in column 1, row 1, at x = 135, y = 80. The styles 0 to 10 leave column 5 of
    // the second row free for the disabled caption.
    const int x = (s % 6) * 130 + 5, y = (s / 6) * 75 + 5;
    w::TSknFxCaption caption;
    caption.SetStyle(w::TSknThreeDStyle(s));
    caption.SetLightDepth(2);
    // Relies on the two extruded styles being the last in the enum. They get a depth of 5 so that
    // the body behind the text is visible.
    caption.SetShadowDepth(s >= w::tdExtrude ? 5 : 2);
    caption.SetLightColor(vcl::clWhite);
    caption.SetShadowColor(vcl::clGray);
    vcl::TFont font;
    font.SetName("Arial");
    font.SetHeight(-24);
    font.SetStyle({vcl::fsBold});
    font.SetColor(vcl::clNavy);
    if (s == w::tdRaisedShadow) caption.SetAngle(30);
    TRect r(0, 0, 120, 0);
    // Measured at the origin and then moved into the cell. For the rotated caption this call also
    // stores the start point in the caption object, so it has to come before the drawing and use
    // the same object.
    w::SknGetCaptionRect("Chess", &caption, vcl::DT_SINGLELINE, 0, false, false, &font, r);
    vcl::OffsetRect(r, x, y);
    // The text is drawn with the canvas font, which the label of the previous cell has changed.
    c->Font()->Assign(font);
    c->Brush()->SetColor(vcl::clYellow);  // the paper colour of the PColor styles
    w::SknDraw3DText(c, "Chess", &caption, nullptr, w::sctEnabled, vcl::DT_SINGLELINE, r);
    CaptionLabel(c, x, y + 58, names[s] + std::string(s == w::tdRaisedShadow ? " 30\u00B0" : ""));
  }
  // A disabled caption in the twelfth cell.
  {
    w::TSkn3DCaption caption;
    caption.SetStyle(w::tdRaised);
    // Height and style are enough here, since the last label left Arial and an orientation of 0 on
    // the canvas.
    c->Font()->SetHeight(-24);
    c->Font()->SetStyle({vcl::fsBold});
    w::SknDraw3DText(c, "Chess", &caption, nullptr, w::sctSunkenDisabled, vcl::DT_SINGLELINE,
                     TRect(5 * 130 + 5, 80, 5 * 130 + 125, 120));
    CaptionLabel(c, 5 * 130 + 5, 80 + 58, "disabled");
  }

  // Bevels: custom, custom shadow, standard, edge, windows.
  struct BevelCell { const char* name; std::function<void(w::TSknBevel&)> setUp; };
  // Every closure receives a fresh bevel, so an entry sets just what differs from the defaults.
  // The first two keep the default mode.
  const BevelCell bevels[] = {
      {"custom", [](w::TSknBevel& b) {
         b.SetStyleOuter(w::bvLowered);
         b.SetStyleInner(w::bvFrameRaised);
         b.SetBorderWidth(2);
         b.SetBorderColor(vcl::clSilver);
       }},
      {"custom shadow", [](w::TSknBevel& b) {
         b.SetStyleOuter(w::bvShadow);
         b.SetWidthOuter(4);
         b.SetLightColor(vcl::clNavy);
       }},
      {"standard", [](w::TSknBevel& b) {
         b.SetMode(w::bmStandard);
         b.SetStandardStyle(w::lsDoubleRaised);
       }},
      {"edge, 3 sides", [](w::TSknBevel& b) {
         b.SetMode(w::bmEdge);
         b.SetEdgeStyle(w::etRaised);
         // The side constants are bit numbers, hence the shifts. The left side is missing from the
         // mask.
         b.SetBorderSides((1u << w::fsBottom) | (1u << w::fsRight) | (1u << w::fsTop));
       }},
      {"windows", [](w::TSknBevel& b) { b.SetMode(w::bmWindows); }}};
  for (int i = 0; i < 5; ++i) {
    const int x = i * 130 + 10, y = 160;
    w::TSknBevel bevel;
    bevels[i].setUp(bevel);
    // The previous label left the brush clear.
    c->Brush()->SetStyle(vcl::bsSolid);
    c->Brush()->SetColor(vcl::clWhite);
    TRect inner;
    // Returns in inner the area left inside the edges. Filling it with cream shows where the bevel
    // ends.
    bevel.PaintBevel(c, TRect(x, y, x + 110, y + 50), inner, false);
    c->Brush()->SetColor(vcl::clCream);
    c->FillRect(inner);
    CaptionLabel(c, x, y + 54, bevels[i].name);
  }

  // A caption beside a glyph with a drop-down arrow.
  {
    auto glyph = std::make_unique<vcl::TBitmap>(16, 16);
    glyph->Canvas()->Brush()->SetColor(vcl::clFuchsia);
    glyph->Canvas()->FillRect(TRect(0, 0, 16, 16));
    glyph->Canvas()->Brush()->SetColor(vcl::clRed);
    glyph->Canvas()->Pen()->SetColor(vcl::clMaroon);
    glyph->Canvas()->Ellipse(1, 1, 15, 15);
    // Fuchsia fills the square around the disc, so the corners drop out when the glyph is drawn.
    glyph->SetTransparentColor(vcl::clFuchsia);
    w::TSknButtonLayout layout;
    layout.SetAlignText2Glyph(w::taRight);
    layout.SetArrow(true);
    w::TSknBevel bevel;
    bevel.SetMode(w::bmStandard);
    bevel.SetStandardStyle(w::lsRaised);
    TRect inner;
    bevel.PaintBevel(c, TRect(660, 160, 770, 210), inner, true);
    c->Font()->SetHeight(-12);
    c->Font()->SetStyle({});
    w::SknDrawTextAndGlyphBitmap(c, "Open", nullptr, inner, glyph.get(), nullptr, &layout, false,
                                 false, true, w::sglEnabled, vcl::DT_SINGLELINE);
    CaptionLabel(c, 660, 214, "glyph, arrow");
  }

  // Gradients: two rows of five, blue to yellow in 16 steps, clipped.
  const char* const gradients[] = {"horizontal", "vertical", "square", "elliptic", "top left",
                                   "top right", "bottom left", "bottom right", "top left diag",
                                   "top right diag"};
  for (int s = 0; s <= w::gstTopRightDiagonal; ++s) {
    // Style 7 goes to column 2, row 1, at x = 320, y = 355.
    const int x = (s % 5) * 155 + 10, y = 240 + (s / 5) * 115;
    w::TSknGradient g;
    g.SetStyle(w::TSknGradientStyle(s));
    g.SetEndColor(vcl::clYellow);
    w::SknGradientFill(c, TRect(x, y, x + 140, y + 90), g.Style(), 0, w::sgfClip, nullptr,
                       &g.Steps());
    CaptionLabel(c, x, y + 93, gradients[s]);
  }

  // The sheet's own checks: the clipped diagonals stay inside their cells.
  EXPECT_EQ(c->Pixels(4 * 155 + 10 + 141, 240 + 115 + 45), vcl::ColorToRGB(vcl::clBtnFace));
  const QString dir = KORVANE_ARTIFACTS;
  QDir().mkpath(dir);
  // Saving fails if the directory could not be made, so this also covers the mkpath call above.
  EXPECT_TRUE(sheet.ToImage().save(dir + "/widgets-captions.png"));
}

}  // namespace
