// The text-and-glyph layout: spacing, the block arrangements, placement, the drop-down arrow,
// focus rectangles, measuring without drawing, glyph copies, and the button layout object.
#include <gtest/gtest.h>

#include "tests/widgets/paint_fixtures.h"
#include "widgets/bitmap_draw.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using paint_fixtures::BoxOf;
using paint_fixtures::WhiteBitmap;
using vcl::TRect;

namespace {

constexpr vcl::UINT kLine = vcl::DT_SINGLELINE;

// A glyph of the given size: a red square in the middle of fuchsia.
std::unique_ptr<vcl::TBitmap> BlankGlyph(int Width, int Height) {
  auto g = std::make_unique<vcl::TBitmap>(Width, Height);
  g->Canvas()->Brush()->SetColor(vcl::clFuchsia);
  g->Canvas()->FillRect(TRect(0, 0, Width, Height));
  g->Canvas()->Brush()->SetColor(vcl::clRed);
  // The margin is a quarter of each side and the right and bottom edges are exclusive: a 16 x 16
  // glyph is red from 4 to 12, a 40 x 40 one from 10 to 30. The tests find a drawn glyph by this
  // square.
  g->Canvas()->FillRect(TRect(Width / 4, Height / 4, Width - Width / 4, Height - Height / 4));
  return g;
}

// The caption's measured rectangle (margin 0) with the given available width, at the origin.
TRect Measured(vcl::TCanvas* Canvas, const std::string& Text, int Width, bool Wrap = false) {
  // Only the width is given; the call replaces the rectangle with the measured one, so the
  // result's Right and Bottom are the text's width and height.
  TRect r(0, 0, Width, 0);
  // Wrapping clears the single-line flag, which would otherwise keep the caption on one line.
  w::SknGetCaptionRect(Text, nullptr, kLine & (Wrap ? 0 : ~0u), 0, false, Wrap, Canvas->Font(), r);
  return r;
}

TEST(TextAndGlyph, TextOnlyIsPlacedOnePixelInsideItsBlockWithoutSpacing) {
  auto bmp = WhiteBitmap(220, 120, -12);
  vcl::TCanvas* c = bmp->Canvas();
  w::TSknGlyphTextLayout layout;
  layout.SetSpacing(30);  // not used without a glyph
  TRect focus;            // no glyph
  const TRect area(10, 10, 210, 110);
  w::TSknGlyphTextRects r = w::SknDrawTextAndGlyph(c, "Hello", nullptr, area, nullptr, focus,
                                                   nullptr, vcl::clNone, &layout, false, false,
                                                   false, w::sglEnabled, kLine);
  // Without a glyph the text may use the full 200 pixels of the area, and the spacing of 30 takes
  // nothing from it.
  TRect want = Measured(c, "Hello", 200);
  // 11 is the area's corner at 10 plus the one pixel by which the text is set in.
  vcl::OffsetRect(want, 11, 11);
  EXPECT_EQ(r.Text, want);
  EXPECT_EQ(r.Bounds, want);
  EXPECT_TRUE(r.Glyph.IsEmpty());
  EXPECT_EQ(r.Reserved, TRect());
  EXPECT_EQ(focus, TRect(11, 11, 209, 109)) << "no focus option: the area shrunk by 1";
  // The pixels really drawn must lie within the reported rectangle, which ties the returned
  // numbers to the picture.
  const TRect ink = BoxOf(*bmp, vcl::clBlack);
  EXPECT_GE(ink.Left, want.Left);
  EXPECT_LE(ink.Right, want.Right);

  layout.SetAlignment(w::agBottomRight);
  r = w::SknDrawTextAndGlyph(c, "Hello", nullptr, area, nullptr, focus, nullptr, vcl::clNone,
                             &layout, false, false, false, w::sglEnabled, kLine);
  // The one-pixel shift is added after aligning, so at the bottom right the rectangle reaches one
  // pixel past the area, to 211 and 111.
  EXPECT_EQ(r.Text.Right, 210 + 1);
  EXPECT_EQ(r.Text.Bottom, 110 + 1);
}

TEST(TextAndGlyph, ArrangementsMoveTextAndGlyphInsideTheBlock) {
  auto bmp = WhiteBitmap(300, 200, -10);
  vcl::TCanvas* c = bmp->Canvas();
  auto glyph = BlankGlyph(40, 40);
  const int S = 4;
  // Beside a glyph the text gets what is left of the width: 300 - 4 - 40 = 256.
  const TRect m = Measured(c, "Hi", 300 - S - 40);
  const int TW = m.Right, TH = m.Bottom, GW = 40, GH = 40;
  // The table below holds only while the glyph is the larger in both directions; otherwise the
  // centring offsets would be negative and the glyph would have to move instead of the text.
  ASSERT_LT(TW, GW);
  ASSERT_LT(TH, GH);
  // A text 16 pixels high beside the 40-pixel glyph would start at (40 - 16) / 2 = 12.
  const int ts = (GH - TH) / 2, tt = (GW - TW) / 2;  // the text centred across the glyph
  struct Case { w::TSknTextArrange arrange; int tx, ty, gx, gy; };
  // The positions count from the block's own corner. The arrangement names the side on which the
  // text stands: with taRight the glyph is at 0 and the text starts at 40 + 4 = 44, with taLeft
  // the glyph follows at the text's width plus 4. taRightTop differs from taRight only in a glyph
  // one pixel lower.
  const Case cases[] = {{w::taLeft, 0, ts, TW + S, 0},       {w::taLeftTop, 0, ts, TW + S, 0},
                        {w::taRight, GW + S, ts, 0, 0},      {w::taRightTop, GW + S, ts, 0, 1},
                        {w::taTop, tt, 0, 0, TH + S},        {w::taTopLeft, tt, 0, 0, TH + S},
                        {w::taBottom, tt, GH + S, 0, 0},     {w::taBottomLeft, tt, GH + S, 0, 0}};
  for (const Case& k : cases) {
    w::TSknGlyphTextLayout layout;
    layout.SetSpacing(S);
    layout.SetAlignText2Glyph(k.arrange);
    // The glyph rectangle is reset for each case because the call takes it by reference and
    // returns the focus rectangle in it.
    TRect glyphRect(0, 0, 40, 40);
    // With sglAtOrigin the block is not placed in the area and the one-pixel inset of the text is
    // left out, so the results compare directly with the table.
    const w::TSknGlyphTextRects r = w::SknDrawTextAndGlyph(
        c, "Hi", nullptr, TRect(0, 0, 300, 200), glyph->Canvas(), glyphRect, nullptr,
        vcl::clNone, &layout, false, false, false, w::sglAtOrigin | w::sglMeasureOnly, kLine);
    EXPECT_EQ(r.Text, TRect(k.tx, k.ty, k.tx + TW, k.ty + TH)) << int(k.arrange);
    EXPECT_EQ(r.Glyph, TRect(k.gx, k.gy, k.gx + GW, k.gy + GH)) << int(k.arrange);
  }
}

TEST(TextAndGlyph, SmallGlyphCentresAgainstATallerCaption) {
  // A 16 x 16 glyph beside a caption: the lower of the two moves down by half the difference.
  for (int fontHeight : {-8, -20}) {
    // The two font heights are meant to give one caption lower and one higher than the glyph.
    auto bmp = WhiteBitmap(200, 100, fontHeight);
    vcl::TCanvas* c = bmp->Canvas();
    auto glyph = BlankGlyph(16, 16);
    w::TSknGlyphTextLayout layout;
    layout.SetAlignText2Glyph(w::taLeft);
    TRect glyphRect(0, 0, 16, 16);
    const w::TSknGlyphTextRects r = w::SknDrawTextAndGlyph(
        c, "Caption", nullptr, TRect(5, 5, 195, 95), glyph->Canvas(), glyphRect, nullptr,
        vcl::clNone, &layout, false, false, false, w::sglEnabled, kLine);
    const int TH = r.Text.Height();
    // The branch goes by the height actually measured, since the pixel height of a caption depends
    // on the font the system supplies.
    if (TH < 16) {
      EXPECT_EQ(r.Glyph.Top, 5) << fontHeight;
      // For a text 10 pixels high this gives 5 + 1 + 3 = 9: the area's top, the inset and half the
      // difference.
      EXPECT_EQ(r.Text.Top, 5 + 1 + (16 - TH) / 2) << fontHeight;
    } else {
      EXPECT_EQ(r.Text.Top, 5 + 1) << fontHeight;
      // The glyph has no inset of its own: beside a text 24 pixels high it starts at 5 + 4 = 9.
      EXPECT_EQ(r.Glyph.Top, 5 + (TH - 16) / 2) << fontHeight;
    }
    // The inset pixel is part of the text's rectangle but not of the glyph's position, so it is
    // taken off again before the default spacing of 2 is added.
    EXPECT_EQ(r.Glyph.Left, r.Text.Right - 1 + 2) << "after the text and the spacing";
    EXPECT_EQ(BoxOf(*bmp, vcl::clRed), TRect(r.Glyph.Left + 4, r.Glyph.Top + 4,
                                             r.Glyph.Left + 12, r.Glyph.Top + 12));
  }
}

TEST(TextAndGlyph, AGlyphWiderThanTheAreaLeavesTheTextTheRemaindersAbsoluteValue) {
  auto bmp = WhiteBitmap(200, 200, -12);
  vcl::TCanvas* c = bmp->Canvas();
  auto glyph = BlankGlyph(60, 10);
  w::TSknGlyphTextLayout layout;  // spacing 2
  TRect glyphRect(0, 0, 60, 10);
  const std::string text = "aa bb cc dd ee ff gg hh ii jj kk ll";
  const w::TSknGlyphTextRects r = w::SknDrawTextAndGlyph(
      c, text, nullptr, TRect(0, 0, 20, 200), glyph->Canvas(), glyphRect, nullptr, vcl::clNone,
      &layout, true, false, false, w::sglAtOrigin | w::sglMeasureOnly, 0);
  // The remainder is 20 - 2 - 60 = -42, and the text is laid out in 42 pixels. Measuring the same
  // text at that width gives the expected size.
  const TRect want = Measured(c, text, 42, true);  // |20 - 2 - 60|
  EXPECT_EQ(r.Text.Width(), want.Width());
  EXPECT_EQ(r.Text.Height(), want.Height());
  // This proves that the width of 42 really breaks the text into more than two lines; equal sizes
  // alone would also come out if neither call wrapped.
  EXPECT_GT(want.Height(), 2 * c->TextHeight(text)) << "the text wraps in that width";
}

TEST(TextAndGlyph, ArrowBesideTheTextWidensItAndSitsAtItsRight) {
  auto plainBmp = WhiteBitmap(200, 60, -12);
  w::TSknButtonLayout plain;
  // A button layout is centred by default. Fixing both layouts at the top left keeps the wider
  // text with arrow from also shifting the start of the block.
  plain.SetAlignment(w::agTopLeft);
  TRect focus;
  const TRect area(0, 0, 200, 60);
  const w::TSknGlyphTextRects without = w::SknDrawTextAndGlyph(
      plainBmp->Canvas(), "Menu", nullptr, area, nullptr, focus, nullptr, vcl::clNone, &plain,
      false, false, false, w::sglEnabled, kLine);

  struct Case { w::TSknArrowPosition pos; int textDx; };
  // The extra 8 pixels are the default indent of 3 and an arrow 5 wide. On the left they push the
  // text along; on the right the text keeps its place and its rectangle grows.
  for (const Case k : {Case{w::apRightText, 0}, Case{w::apLeftText, 8}}) {
    // Each case draws on a fresh bitmap, as the search for red must find one arrow only.
    auto bmp = WhiteBitmap(200, 60, -12);
    w::TSknButtonLayout layout;
    layout.SetAlignment(w::agTopLeft);
    layout.SetArrow(true);
    layout.SetArrowColor(vcl::clRed);
    layout.SetArrowPosition(k.pos);
    const w::TSknGlyphTextRects with = w::SknDrawTextAndGlyph(
        bmp->Canvas(), "Menu", nullptr, area, nullptr, focus, nullptr, vcl::clNone, &layout, false,
        false, false, w::sglEnabled, kLine);
    EXPECT_EQ(with.Text.Width(), without.Text.Width() + 8) << int(k.pos);
    EXPECT_EQ(with.Text.Left, without.Text.Left + k.textDx) << int(k.pos);
    const TRect arrow = BoxOf(*bmp, vcl::clRed);
    // The arrow's three rows lie about the middle of the text: for a height of 14 they are rows 6,
    // 7 and 8 below its top.
    const int y = with.Text.Top + with.Text.Height() / 2 - 1;
    // On the left the arrow ends 3 pixels before the text: with the text at 9 it covers 1 to 6. On
    // the right it ends one pixel inside the widened rectangle, which carries the inset.
    const int x = k.pos == w::apRightText ? with.Text.Right - 6 : with.Text.Left - 3 - 5;
    EXPECT_EQ(arrow, TRect(x, y, x + 5, y + 3)) << int(k.pos);
  }
}

TEST(TextAndGlyph, MeasuringDrawsNothingAndFocusRectanglesFollowTheFlags) {
  auto glyph = BlankGlyph(16, 16);
  w::TSknGlyphTextLayout layout;
  auto run = [&](vcl::TBitmap& bmp, vcl::Word flags, TRect& focus) {
    // The rectangle goes in as the glyph's size and comes back as the focus rectangle, so every
    // run has to set it anew.
    focus = TRect(0, 0, 16, 16);
    return w::SknDrawTextAndGlyph(bmp.Canvas(), "Focus", nullptr, TRect(0, 0, 200, 60),
                                  glyph->Canvas(), focus, nullptr, vcl::clNone, &layout, false,
                                  false, false, flags, kLine);
  };
  auto drawnBmp = WhiteBitmap(200, 60, -12);
  TRect focus;
  const w::TSknGlyphTextRects drawn = run(*drawnBmp, w::sglEnabled, focus);
  EXPECT_EQ(focus, TRect(1, 1, 199, 59));

  auto measuredBmp = WhiteBitmap(200, 60, -12);
  const w::TSknGlyphTextRects measured = run(*measuredBmp, w::sglMeasureOnly, focus);
  // All 12000 pixels are still white, so neither text nor glyph was drawn.
  EXPECT_EQ(paint_fixtures::CountOf(*measuredBmp, vcl::clWhite), 200 * 60);
  EXPECT_EQ(measured.Bounds, drawn.Bounds);
  EXPECT_EQ(measured.Text, drawn.Text);
  // Without a focus flag the two modes return different focus rectangles: drawing gives the area
  // shrunk by 1, measuring gives the block's bounds grown by 2.
  TRect grown = drawn.Bounds;
  vcl::InflateRect(grown, 2, 2);
  EXPECT_EQ(focus, grown);

  struct Case { vcl::Word flag; TRect want; };
  // The text and the whole block get a margin of 1, while the glyph's focus rectangle is the glyph
  // itself.
  TRect text1 = drawn.Text, both1 = drawn.Bounds;
  vcl::InflateRect(text1, 1, 1);
  vcl::InflateRect(both1, 1, 1);
  for (const Case& k : {Case{w::sglFocusText, text1}, Case{w::sglFocusGlyph, drawn.Glyph},
                        Case{w::sglFocusBoth, both1}}) {
    auto bmp = WhiteBitmap(200, 60, -12);
    run(*bmp, k.flag, focus);
    EXPECT_EQ(focus, k.want) << k.flag;
  }

  // Keeping the text inside cuts its rectangle at the area's edge.
  auto narrow = WhiteBitmap(60, 60, -12);
  focus = TRect(0, 0, 16, 16);
  const w::TSknGlyphTextRects kept = w::SknDrawTextAndGlyph(
      narrow->Canvas(), "Focus focus", nullptr, TRect(0, 0, 30, 10), glyph->Canvas(), focus,
      nullptr, vcl::clNone, &layout, false, false, false, w::sglKeepInside | w::sglMeasureOnly,
      kLine);
  EXPECT_EQ(kept.Text.Right, 30);
  EXPECT_EQ(kept.Text.Bottom, 10);
}

TEST(TextAndGlyph, GlyphsCopyPlainlyByColourKeyAndThroughAMask) {
  auto glyph = BlankGlyph(16, 16);
  auto mask = std::make_unique<vcl::TBitmap>();
  auto image = std::make_unique<vcl::TBitmap>();
  w::SknMakeBitmapMask(glyph.get(), mask.get(), image.get(), vcl::clFuchsia);
  image->SetTransparentColor(vcl::clFuchsia);
  glyph->SetTransparentColor(vcl::clFuchsia);
  w::TSknGlyphTextLayout layout;
  // keyShows tells whether the fuchsia border of the glyph is expected on the target; only the
  // plain copy carries it over.
  struct Case { const char* name; bool transparent; bool useMask; bool keyShows; };
  for (const Case& k : {Case{"plain", false, false, true}, Case{"colour key", true, false, false},
                        Case{"mask", true, true, false}}) {
    auto bmp = WhiteBitmap(40, 40);
    w::SknDrawTextAndGlyphBitmap(bmp->Canvas(), "", nullptr, TRect(10, 10, 40, 40),
                                 k.useMask ? image.get() : glyph.get(),
                                 k.useMask ? mask.get() : nullptr, &layout, false, false,
                                 k.transparent, w::sglEnabled, 0);
    // The empty caption takes no room, so the glyph starts at the area's corner: 10 + 4 = 14 to 10
    // + 12 = 22.
    EXPECT_EQ(BoxOf(*bmp, vcl::clRed), TRect(14, 14, 22, 22)) << k.name;
    EXPECT_EQ(BoxOf(*bmp, vcl::clFuchsia).IsEmpty(), !k.keyShows) << k.name;
    // This is the glyph's corner pixel, which belongs to the border: fuchsia after the plain copy,
    // the white background in the two others.
    EXPECT_EQ(bmp->Canvas()->Pixels(10, 10), k.keyShows ? vcl::clFuchsia : vcl::clWhite) << k.name;
  }
  // No glyph bitmap: nothing but the text.
  auto bmp = WhiteBitmap(40, 40);
  w::SknDrawTextAndGlyphBitmap(bmp->Canvas(), "", nullptr, TRect(0, 0, 40, 40), nullptr, nullptr,
                               &layout, false, false, true, w::sglEnabled, 0);
  EXPECT_EQ(paint_fixtures::CountOf(*bmp, vcl::clWhite), 1600);
}

TEST(TextAndGlyph, ButtonLayoutDefaultsAssignmentAndStoredProperties) {
  w::TSknButtonLayout layout;
  EXPECT_EQ(layout.Alignment(), w::agCenter);
  EXPECT_FALSE(layout.Arrow());
  EXPECT_EQ(layout.ArrowIndent(), 3);
  EXPECT_EQ(layout.ArrowSize(), 3);
  layout.SetArrowSize(11);  // outside 2..10: ignored
  EXPECT_EQ(layout.ArrowSize(), 3);

  w::TSknButtonLayout source;
  source.SetAlignment(w::agTopLeft);
  source.SetAlignText2Glyph(w::taBottomLeft);
  source.SetSpacing(30);
  source.SetOffsetY(-2);
  source.SetArrow(true);
  source.SetArrowPosition(w::apLeftGlyph);
  source.SetArrowSize(5);
  source.SetArrowIndent(-1);
  int changes = 0;
  // The handler is set on the target before the assignment. The source differs in eight
  // properties, yet taking them over must report a single change.
  layout.OnChange = [&](vcl::TObject*) { ++changes; };
  layout.Assign(&source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(layout.Alignment(), w::agTopLeft);
  EXPECT_EQ(layout.Spacing(), 30);
  EXPECT_EQ(layout.ArrowPosition(), w::apLeftGlyph);
  EXPECT_EQ(layout.ArrowIndent(), -1);

  paint_fixtures::PaintHolder holder;
  holder.Layout.Assign(&source);
  paint_fixtures::PaintHolder copy;
  paint_fixtures::Load(copy, paint_fixtures::Store(holder));
  // The plain layout's default is agTopLeft but the button layout's is agCenter. Were agTopLeft
  // left out when storing, the copy would come back centred.
  EXPECT_EQ(copy.Layout.Alignment(), w::agTopLeft) << "stored although it is the plain default";
  EXPECT_EQ(copy.Layout.AlignText2Glyph(), w::taBottomLeft);
  EXPECT_EQ(copy.Layout.Spacing(), 30);
  EXPECT_EQ(copy.Layout.OffsetY(), -2);
  EXPECT_TRUE(copy.Layout.Arrow());
  EXPECT_EQ(copy.Layout.ArrowSize(), 5);
  EXPECT_EQ(copy.Layout.ArrowIndent(), -1);

  paint_fixtures::PaintHolder plain, plainCopy;
  // The target starts with a third value, which shows that the property is missing from the stored
  // data: a written agCenter would have replaced it.
  plainCopy.Layout.SetAlignment(w::agBottomLeft);
  paint_fixtures::Load(plainCopy, paint_fixtures::Store(plain));
  EXPECT_EQ(plainCopy.Layout.Alignment(), w::agBottomLeft) << "the default agCenter is not written";

  paint_fixtures::PaintHolder bad;
  // A stored size below 2 raises an error on reading, whereas the setter drops a value out of
  // range silently. In both cases the old size stays.
  EXPECT_THROW(paint_fixtures::Load(bad, paint_fixtures::FormWithObject("Layout", [](vcl::TWriter& wr) {
                 wr.WriteName("ArrowSize");
                 wr.WriteInteger(1);
               })),
               vcl::EReadError);
  EXPECT_EQ(bad.Layout.ArrowSize(), 3);
}

}  // namespace
