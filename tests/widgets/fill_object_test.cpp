/*
 * Paints fill objects onto small bitmaps and counts pixels of known colours to see which layer
 * reached the canvas: picture, brush pattern or background. Each test builds its own object, sets
 * style, tile mode and picture, then calls Fill and checks both its result and the pixels. Further
 * tests watch change notifications, the summary text, Assign, and a trip through a memory stream.
 * Distinct colours for canvas, background and picture matter throughout, since the counts could
 * not tell the layers apart otherwise.
 */
#include "widgets/fill_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/filer.h"
#include "tests/widgets/paint_fixtures.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using paint_fixtures::BoxOf;
using paint_fixtures::CountOf;
using vcl::TRect;

namespace {

}  // namespace

// With no style set, Fill reports false and leaves all 20 * 10 = 200 white pixels alone, so the
// red back colour is not used either.
TEST(FillObject, NewObjectPaintsNothing) {
  w::TSknFillObject fill;
  EXPECT_EQ(fill.Style(), w::sfNone);
  EXPECT_TRUE(fill.IsEmpty());
  auto canvas = FilledBitmap(20, 10, vcl::clWhite);
  EXPECT_FALSE(fill.Fill(canvas->Canvas(), TRect(0, 0, 20, 10), vcl::clRed));
  EXPECT_EQ(CountOf(*canvas, vcl::clWhite), 200);
}

// The area is 10 wide and 5 high, so a filled background gives 50 red pixels. Fill still returns
// false in that case: its result tells whether the fill itself was painted, not whether the canvas
// changed.
TEST(FillObject, EmptyBitmapFillsBackColorOnlyWithFillInner) {
  for (bool inner : {true, false}) {
    w::TSknFillObject fill;
    fill.SetStyle(w::sfBitmap);
    fill.SetOptions(inner ? unsigned(w::foFillInner) : 0u);
    auto canvas = FilledBitmap(20, 10, vcl::clWhite);
    EXPECT_FALSE(fill.Fill(canvas->Canvas(), TRect(2, 2, 12, 7), vcl::clRed));
    EXPECT_EQ(CountOf(*canvas, vcl::clRed), inner ? 50 : 0);
  }
}

TEST(FillObject, PlacedBitmapFollowsAlignmentAndOffsets) {
  w::TSknFillObject fill;
  fill.SetStyle(w::sfBitmap);
  fill.SetTileMode(w::tmNone);
  // The bitmap passed in is a temporary that dies at the end of this statement, so the Fill below
  // depends on the fill object holding a picture of its own.
  fill.SetBitmap(FilledBitmap(16, 16, vcl::clRed).get());
  fill.SetAlignment(w::agBottomRight);
  fill.SetOffsetX(-2);
  fill.SetOffsetY(-2);
  auto canvas = FilledBitmap(100, 50, vcl::clWhite);
  EXPECT_TRUE(fill.Fill(canvas->Canvas(), TRect(0, 0, 100, 50), vcl::clBlue));
  // Bottom right alignment puts the 16 x 16 picture at (100 - 16, 50 - 16) = (84, 34); the offsets
  // of -2 move it to (82, 32), so it ends at (98, 48), two pixels short of both edges.
  EXPECT_EQ(BoxOf(*canvas, vcl::clRed), TRect(82, 32, 98, 48));
  EXPECT_EQ(CountOf(*canvas, vcl::clBlue), 100 * 50 - 16 * 16);  // the background around it
}

// Which tile modes paint the background first: tmStretch and tmTile cover the area themselves.
TEST(FillObject, BackgroundFirstOnlyWhereThePictureLeavesRoom) {
  // A centred picture covers 256 of the 5000 pixels and leaves 4744 for the background; the other
  // two modes leave none.
  struct Case { w::TSknTileMode mode; int backPixels; int redPixels; } cases[] = {
      {w::tmCenter, 100 * 50 - 16 * 16, 16 * 16},
      {w::tmStretch, 0, 100 * 50},
      {w::tmTile, 0, 100 * 50}};
  for (const Case& c : cases) {
    w::TSknFillObject fill;
    fill.SetStyle(w::sfBitmap);
    fill.SetTileMode(c.mode);
    fill.SetBitmap(FilledBitmap(16, 16, vcl::clRed).get());
    auto canvas = FilledBitmap(100, 50, vcl::clWhite);
    // Lime is a marker that no fill here uses, so a brush that is still lime afterwards was not
    // touched.
    canvas->Canvas()->Brush()->SetColor(vcl::clLime);
    EXPECT_TRUE(fill.Fill(canvas->Canvas(), TRect(0, 0, 100, 50), vcl::clBlue));
    EXPECT_EQ(CountOf(*canvas, vcl::clBlue), c.backPixels) << int(c.mode);
    EXPECT_EQ(CountOf(*canvas, vcl::clRed), c.redPixels) << int(c.mode);
    // No background fill also means the canvas brush was not set to the back colour.
    if (c.mode == w::tmStretch) {
      EXPECT_EQ(canvas->Canvas()->Brush()->Color(), vcl::clLime);
    }
  }
}

// The hatch lines take the brush colour and the gaps take the back colour passed to Fill. The two
// counts must add up to 1024, which proves that no white canvas pixel shows through.
TEST(FillObject, HatchedBrushShowsBackColorInTheGaps) {
  w::TSknFillObject fill;
  fill.SetStyle(w::sfBrush);
  fill.Brush()->SetColor(vcl::clBlack);
  fill.Brush()->SetStyle(vcl::bsCross);
  auto canvas = FilledBitmap(32, 32, vcl::clWhite);
  EXPECT_TRUE(fill.Fill(canvas->Canvas(), TRect(0, 0, 32, 32), vcl::clYellow));
  const int black = CountOf(*canvas, vcl::clBlack), yellow = CountOf(*canvas, vcl::clYellow);
  EXPECT_GT(black, 0);
  EXPECT_GT(yellow, black);
  EXPECT_EQ(black + yellow, 32 * 32);
  // A solid brush is just its colour.
  fill.Brush()->SetStyle(vcl::bsSolid);
  fill.Brush()->SetColor(vcl::clNavy);
  fill.Fill(canvas->Canvas(), TRect(0, 0, 32, 32), vcl::clYellow);
  EXPECT_EQ(CountOf(*canvas, vcl::clNavy), 32 * 32);
}

// The object holds a red picture and a blue list picture at once, so the colour on the canvas
// tells which of them the style chose: blue for sfBitmapList, red for sfBrushBitmap.
TEST(FillObject, BitmapListPaintsTheListPictureAndBrushBitmapPatterns) {
  w::TSknFillObject fill;
  fill.SetBitmap(FilledBitmap(8, 8, vcl::clRed).get());
  fill.SetListBitmap(FilledBitmap(8, 8, vcl::clBlue).get());
  fill.SetStyle(w::sfBitmapList);
  fill.SetTileMode(w::tmStretch);
  auto canvas = FilledBitmap(40, 20, vcl::clWhite);
  EXPECT_TRUE(fill.Fill(canvas->Canvas(), TRect(0, 0, 40, 20), vcl::clWhite));
  EXPECT_EQ(CountOf(*canvas, vcl::clBlue), 40 * 20);
  fill.SetStyle(w::sfBrushBitmap);
  canvas->Canvas()->Brush()->SetStyle(vcl::bsClear);  // the pattern paints whatever the style
  EXPECT_TRUE(fill.Fill(canvas->Canvas(), TRect(0, 0, 40, 20), vcl::clWhite));
  EXPECT_EQ(CountOf(*canvas, vcl::clRed), 40 * 20);
  EXPECT_EQ(canvas->Canvas()->Brush()->Bitmap(), nullptr);  // the pattern is taken off again
}

// Alignment and offsets have no effect on a stretched picture, so changing them there stays
// silent, though the value is still stored. With tmNone they move the picture, and each setter
// notifies once.
TEST(FillObject, PlacementChangesNotifyOnlyWhereTheyCount) {
  w::TSknFillObject fill;
  int changes = 0;
  fill.OnChange = [&](vcl::TObject*) { ++changes; };
  fill.SetStyle(w::sfBitmap);
  fill.SetTileMode(w::tmStretch);
  // Drops the notifications from the setup above, so that only the placement setters are counted.
  changes = 0;
  fill.SetAlignment(w::agCenter);
  fill.SetOffsetX(5);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(fill.Alignment(), w::agCenter);
  fill.SetTileMode(w::tmNone);
  changes = 0;
  fill.SetAlignment(w::agTopRight);
  fill.SetOffsetY(3);
  EXPECT_EQ(changes, 2);
  fill.Bitmap()->SetSize(4, 4);  // the owned picture reports its changes
  EXPECT_GT(changes, 2);
}

TEST(FillObject, SummariesEmptinessAndBackgroundNeeds) {
  // The bitmap styles count as empty here because no picture is set, while sfBrushBitmap does not,
  // even without one. For sfBitmap the need for a background depends on the tile mode: none when
  // tiled, one when stretched.
  struct Case { w::TSknFillStyle style; w::TSknTileMode mode; const char* text; bool empty, needs; } cases[] = {
      {w::sfNone, w::tmTile, "{Disabled}", true, true},
      {w::sfBrushBitmap, w::tmTile, "{BitmapBrush}", false, false},
      {w::sfBrush, w::tmTile, "{Brush}", false, false},
      {w::sfBitmap, w::tmTile, "{Bitmap}", true, false},
      {w::sfBitmap, w::tmStretch, "{Bitmap}", true, true},
      {w::sfBitmapList, w::tmCenter, "{BitmapList}", true, true},
      {w::sfGradient, w::tmTile, "{Gradient}", false, true}};
  for (const Case& c : cases) {
    // This type starts as sfBrush, so even the sfNone case has to set its style explicitly.
    w::TSknShapeFill fill;
    fill.SetStyle(c.style);
    fill.SetTileMode(c.mode);
    EXPECT_EQ(fill.GetDisplayText(), c.text);
    EXPECT_EQ(fill.IsEmpty(), c.empty) << c.text;
    EXPECT_EQ(fill.NeedsBackground(), c.needs) << c.text;
  }
  w::TSknShapeFill shape;
  EXPECT_EQ(shape.Style(), w::sfBrush);  // the plain shape fill starts as a brush
}

// Assign carries over style, brush and picture but leaves alignment and offsets at the target's
// own values. The stream, in contrast, has to bring back the placement too.
TEST(FillObject, AssignLeavesPlacementAndStoredFormRoundTrips) {
  w::TSknFillObject a;
  a.SetStyle(w::sfBitmap);
  a.SetTileMode(w::tmNone);
  a.SetAlignment(w::agCenter);
  a.SetOffsetX(4);
  a.SetBitmap(FilledBitmap(3, 2, vcl::clRed).get());
  a.Brush()->SetColor(vcl::clGreen);
  a.Brush()->SetStyle(vcl::bsDiagCross);
  a.SetOptions(w::foQuickDraw);
  a.Gradient()->SetStyle(w::gstHorizontal);
  w::TSknFillObject b;
  b.Assign(&a);
  EXPECT_EQ(b.Style(), w::sfBitmap);
  EXPECT_EQ(b.Brush()->Style(), vcl::bsDiagCross);
  EXPECT_EQ(b.Bitmap()->Width(), 3);
  EXPECT_EQ(b.Alignment(), w::agTopLeft);
  EXPECT_EQ(b.OffsetX(), 0);

  vcl::TMemoryStream s;
  {
    vcl::TWriter wr(s);
    wr.WriteProperties(&a);
    // Ends the property list, which is where the reader stops.
    wr.WriteListEnd();
  }
  s.SetPosition(0);
  w::TSknFillObject c;
  vcl::TReader rd(s);
  rd.ReadProperties(&c);
  EXPECT_EQ(c.Style(), w::sfBitmap);
  EXPECT_EQ(c.TileMode(), w::tmNone);
  EXPECT_EQ(c.Alignment(), w::agCenter);
  EXPECT_EQ(c.OffsetX(), 4);
  EXPECT_EQ(c.Brush()->Color(), vcl::clGreen);
  EXPECT_EQ(c.Brush()->Style(), vcl::bsDiagCross);
  EXPECT_EQ(c.Options(), w::foQuickDraw);
  EXPECT_EQ(c.Gradient()->Style(), w::gstHorizontal);
  ASSERT_EQ(c.Bitmap()->Width(), 3);
  // Pixel (2, 1) is the last one of the 3 x 2 picture, so the pixel data has come through and not
  // just the size.
  EXPECT_EQ(c.Bitmap()->Canvas()->Pixels(2, 1), vcl::clRed);
}

TEST(FillObject, BrokenStoredBitmapIsAReadError) {
  vcl::TMemoryStream s;
  {
    vcl::TWriter wr(s);
    // Builds a stored property by hand: the name, the binary tag, a four-byte length and then that
    // many bytes. The data starts with the BM signature of a bitmap file but ends long before a
    // full header.
    wr.WriteName("Bitmap");
    wr.WriteValue(vcl::vaBinary);
    const std::int32_t n = 4;
    s.Write(&n, 4);
    s.Write("BMxx", 4);
    wr.WriteListEnd();
  }
  s.SetPosition(0);
  w::TSknFillObject fill;
  fill.SetBitmap(FilledBitmap(2, 2, vcl::clRed).get());
  vcl::TReader rd(s);
  EXPECT_THROW(rd.ReadProperties(&fill), vcl::EReadError);
  // The failed read must leave the earlier 2 x 2 picture in place.
  EXPECT_EQ(fill.Bitmap()->Width(), 2);
}
