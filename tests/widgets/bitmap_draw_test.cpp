// Placing and copying pictures: natural, centred, stretched, fit, tiled, clipped, colour key,
// mask and brush copy, on bitmap canvases.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/graphics.h"
#include "widgets/bitmap_draw.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::RGB;
using vcl::TBitmap;
using vcl::TColor;
using vcl::TRect;

namespace {

// The two colours share some bits but neither contains the other: OR-ed together they give
// RGB(0xFC, 0x3F, 0xAF), which is neither of them. The mask test relies on this to tell a kept, a
// replaced and a merged pixel apart.
constexpr TColor kDrawBack = RGB(0xF0, 0x0F, 0xAA), kPicture = RGB(0x3C, 0x3C, 0x0F);

// Each case fixes where a picture lands. Centring halves the difference of the sizes and also
// works when it is negative: a 16-pixel picture in a 10-pixel area starts at 20 - 3 = 17, and a
// 5-pixel one in 10 starts at 2, the half pixel being dropped. A 100 x 50 picture in a 40 x 40
// area is scaled by 0.4 to 40 x 20 when the width rules, but by 0.8 to 80 x 40 when the height
// rules, so it may leave the area.
TEST(BitmapDraw, PlacementRulesReportWhereThePictureLanded) {
  struct Case { const char* name; int sw, sh; TRect area; vcl::Word flags; TRect drawn; };
  const Case cases[] = {
      {"natural", 16, 16, TRect(20, 20, 60, 60), 0, TRect(20, 20, 36, 36)},
      {"centred larger", 16, 16, TRect(20, 20, 30, 30), w::sdfCenter, TRect(17, 17, 33, 33)},
      {"centred odd", 5, 5, TRect(0, 0, 10, 10), w::sdfCenter, TRect(2, 2, 7, 7)},
      {"stretched", 16, 16, TRect(0, 0, 40, 30), w::sdfStretch, TRect(0, 0, 40, 30)},
      {"fit", 100, 50, TRect(0, 0, 40, 40), 0x0610, TRect(0, 0, 40, 20)},
      {"keep width", 100, 50, TRect(0, 0, 40, 40), 0x0410, TRect(0, 0, 40, 20)},
      {"keep height", 100, 50, TRect(0, 0, 40, 40), 0x0210, TRect(0, 0, 80, 40)},
      {"stretch wins over centre", 16, 16, TRect(0, 0, 40, 30), 0x0018, TRect(0, 0, 40, 30)},
  };
  for (const Case& c : cases) {
    auto source = FilledBitmap(c.sw, c.sh, kPicture);
    auto target = FilledBitmap(100, 80, kDrawBack);
    TRect drawn;
    w::SknDrawBitmapRect(target->Canvas(), c.area, source.get(), drawn, 0, c.flags);
    EXPECT_EQ(drawn, c.drawn) << c.name;
    // The reported rectangle is cut to the 100 x 80 canvas before it is used for reading, so that
    // a placement reaching past the edge does not ask for pixels that do not exist.
    TRect visible = drawn;
    vcl::IntersectRect(visible, visible, TRect(0, 0, 100, 80));
    EXPECT_EQ(target->Canvas()->Pixels(visible.Left, visible.Top), kPicture) << c.name;
    // Right and Bottom are exclusive, so the last painted pixel is one before them and the pixel
    // at Right or Bottom itself must still be background.
    EXPECT_EQ(target->Canvas()->Pixels(visible.Right - 1, visible.Bottom - 1), kPicture) << c.name;
    if (visible.Right < 100) {
      EXPECT_EQ(target->Canvas()->Pixels(visible.Right, visible.Top), kDrawBack) << c.name;
    }
    if (visible.Bottom < 80) {
      EXPECT_EQ(target->Canvas()->Pixels(visible.Left, visible.Bottom), kDrawBack) << c.name;
    }
  }
}

// The rectangle goes in non-empty, at (1, 1)-(2, 2), before the empty-bitmap call and in each pass
// of the flag loop. Finding it empty afterwards proves that the function wrote it, not merely that
// it returned early.
TEST(BitmapDraw, PicturesWithoutPixelsDrawNothing) {
  auto target = FilledBitmap(20, 20, kDrawBack);
  auto source = FilledBitmap(10, 10, kPicture);
  TBitmap empty;
  TRect drawn(1, 1, 2, 2);
  w::SknDrawBitmapRect(target->Canvas(), TRect(0, 0, 20, 20), &empty, drawn, 0, 0x0610);
  EXPECT_TRUE(drawn.IsEmpty());
  // A source rectangle of no width or height: no placement rule may divide by it.
  for (vcl::Word flags : {vcl::Word(0x0610), vcl::Word(0x0410), vcl::Word(0x0210),
                          w::sdfTile, w::sdfCenter}) {
    drawn = TRect(1, 1, 2, 2);
    // The source canvas is a valid 10 x 10 picture here; only the last argument, the source
    // rectangle, has zero width. A rule that scales by the ratio of the sizes would have 0 as its
    // divisor.
    w::SknDrawGlyph(target->Canvas(), TRect(0, 0, 20, 20), source->Canvas(), drawn, nullptr,
                    nullptr, 0, flags, TRect(0, 0, 0, 10));
    EXPECT_TRUE(drawn.IsEmpty()) << flags;
  }
  EXPECT_EQ(target->Canvas()->Pixels(0, 0), kDrawBack);
  // An empty area draws nothing either.
  w::SknDrawBitmapRect(target->Canvas(), TRect(5, 5, 5, 9), source.get(), drawn, 0, 0);
  EXPECT_TRUE(drawn.IsEmpty());
  EXPECT_EQ(target->Canvas()->Pixels(5, 5), kDrawBack);
}

// The number of tiles per direction is the whole quotient plus one, even when the tiles fit
// exactly. Size 50 gives 100 / 50 + 1 = 3 tiles, ending at column 149; size 30 gives 3 + 1 = 4
// tiles, ending at 119. The canvas is twice as large as the area so that this overshoot can be
// seen.
TEST(BitmapDraw, TilesCoverTheAreaAndOneMore) {
  struct Case { int size; int lastCovered; };  // the last column inside a 200-pixel canvas
  for (Case c : {Case{50, 149}, Case{30, 119}}) {
    auto source = FilledBitmap(c.size, c.size, kPicture);
    auto target = FilledBitmap(200, 200, kDrawBack);
    TRect drawn;
    w::SknDrawBitmapRect(target->Canvas(), TRect(0, 0, 100, 100), source.get(), drawn, 0,
                         w::sdfTile);
    EXPECT_EQ(target->Canvas()->Pixels(c.lastCovered, c.lastCovered), kPicture) << c.size;
    // The first column and the first row after the last tile are probed separately, because the
    // tile count is worked out for each direction.
    EXPECT_EQ(target->Canvas()->Pixels(c.lastCovered + 1, 0), kDrawBack) << c.size;
    EXPECT_EQ(target->Canvas()->Pixels(0, c.lastCovered + 1), kDrawBack) << c.size;
  }
}

TEST(BitmapDraw, ClipOffsetMovesTheClipAndTheClipIsRemovedAfterwards) {
  auto source = FilledBitmap(20, 20, kPicture);
  auto target = FilledBitmap(50, 50, kDrawBack);
  // The clip offset is packed into one number: the low word 3 moves the clip to the right and the
  // high word 5 moves it down. The picture itself stays where the area puts it.
  w::SknDrawBitmap(target->Canvas(), TRect(10, 10, 30, 30), source.get(), 0, 0x00050003,
                   w::sdfClip);
  // The picture covers (10, 10)-(30, 30); the clip is (13, 15)-(33, 35).
  EXPECT_EQ(target->Canvas()->Pixels(12, 20), kDrawBack);
  // One pixel above the clip, as the check before it is one pixel left of it; both lie inside the
  // picture and would be painted without the clip.
  EXPECT_EQ(target->Canvas()->Pixels(20, 14), kDrawBack);
  EXPECT_EQ(target->Canvas()->Pixels(13, 15), kPicture);
  EXPECT_EQ(target->Canvas()->Pixels(29, 29), kPicture);
  // A clip left on the canvas would cut off whatever is drawn there next.
  EXPECT_FALSE(target->Canvas()->HasUserClip());
  // Without the clip flag the offset is ignored.
  auto plain = FilledBitmap(50, 50, kDrawBack);
  w::SknDrawBitmap(plain->Canvas(), TRect(10, 10, 30, 30), source.get(), 0, 0x00050003, 0);
  EXPECT_EQ(plain->Canvas()->Pixels(10, 10), kPicture);
}

// A 4 x 1 picture: opaque red, the key colour, opaque red, the key colour.
std::unique_ptr<TBitmap> KeyedPicture() {
  auto bmp = FilledBitmap(4, 1, vcl::clRed);
  bmp->Canvas()->SetPixels(1, 0, vcl::clFuchsia);
  bmp->Canvas()->SetPixels(3, 0, vcl::clFuchsia);
  return bmp;
}

// Stretching 4 x 1 to 8 x 2 turns each source pixel into a block two wide and two high, so the key
// colour at source column 1 leaves target columns 2 and 3 alone. Reading row 1 shows that the
// second row is treated like the first.
TEST(BitmapDraw, ColourKeyLeavesTheDestinationWhereTheKeyWas) {
  auto source = KeyedPicture();
  auto target = FilledBitmap(8, 2, kDrawBack);
  TRect drawn;
  w::SknDrawBitmapRect(target->Canvas(), TRect(0, 0, 8, 2), source.get(), drawn, vcl::clFuchsia,
                       w::sdfTransparent | w::sdfStretch);
  const TColor expect[] = {vcl::clRed, vcl::clRed, kDrawBack, kDrawBack,
                           vcl::clRed, vcl::clRed, kDrawBack, kDrawBack};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(target->Canvas()->Pixels(x, 1), expect[x]) << x;
  // The canvas must come back with its copy mode and its text and background colours at these
  // values. GDI uses the two colours when it converts between monochrome and colour bitmaps, so a
  // leftover value would tint later copies.
  EXPECT_EQ(target->Canvas()->CopyMode(), vcl::cmSrcCopy);
  EXPECT_EQ(vcl::GetBkColor(target->Canvas()->Handle()), vcl::clWhite);
  EXPECT_EQ(vcl::GetTextColor(target->Canvas()->Handle()), vcl::clBlack);
}

// The result is (destination AND mask) OR image. At x 0 the black mask clears the destination and
// the image replaces it; at x 1 the white mask keeps it and the black image adds nothing; at x 2
// both are kept and their bits merge.
TEST(BitmapDraw, MaskModeIsDestinationAndMaskOrImage) {
  // Mask: white (keep the destination) at x 1 and 2; the image is black at x 1 only, so x 2
  // shows destination OR image.
  auto mask = FilledBitmap(3, 1, vcl::clBlack);
  mask->Canvas()->SetPixels(1, 0, vcl::clWhite);
  mask->Canvas()->SetPixels(2, 0, vcl::clWhite);
  // The mask is painted in black and white first and reduced to one bit per pixel afterwards, so
  // no other colour has to be mapped.
  mask->SetPixelFormat(vcl::pf1bit);
  auto image = FilledBitmap(3, 1, kPicture);
  image->Canvas()->SetPixels(1, 0, vcl::clBlack);
  auto target = FilledBitmap(3, 1, kDrawBack);
  TRect drawn;
  w::SknDrawGlyph(target->Canvas(), TRect(0, 0, 3, 1), image->Canvas(), drawn, mask->Canvas(),
                  nullptr, 0, w::sdfMasked, TRect(0, 0, 3, 1));
  EXPECT_EQ(target->Canvas()->Pixels(0, 0), kPicture);
  EXPECT_EQ(target->Canvas()->Pixels(1, 0), kDrawBack);
  EXPECT_EQ(target->Canvas()->Pixels(2, 0), kDrawBack | kPicture);
}

// Asking for a mask without passing one is allowed. The remaining flags then decide, and the
// colour argument counts only if the colour-key bit is among them.
TEST(BitmapDraw, MaskFlagWithoutMaskFallsBack) {
  auto source = KeyedPicture();
  // With the colour-key bit: transparent by the colour.
  auto keyed = FilledBitmap(4, 1, kDrawBack);
  TRect drawn;
  w::SknDrawGlyph(keyed->Canvas(), TRect(0, 0, 4, 1), source->Canvas(), drawn, nullptr, nullptr,
                  vcl::clFuchsia, w::sdfMasked | w::sdfTransparent, TRect(0, 0, 4, 1));
  EXPECT_EQ(keyed->Canvas()->Pixels(1, 0), kDrawBack);
  EXPECT_EQ(keyed->Canvas()->Pixels(0, 0), vcl::clRed);
  // Without it: a plain copy.
  auto plain = FilledBitmap(4, 1, kDrawBack);
  w::SknDrawGlyph(plain->Canvas(), TRect(0, 0, 4, 1), source->Canvas(), drawn, nullptr, nullptr,
                  vcl::clFuchsia, w::sdfMasked, TRect(0, 0, 4, 1));
  EXPECT_EQ(plain->Canvas()->Pixels(1, 0), vcl::clFuchsia);
}

// With this flag the colour argument is the paint, not the key. The key comes from the bitmap:
// lime at (0, 1) makes lime the transparent colour, so the lime pixel at (2, 0) turns blue as
// well.
TEST(BitmapDraw, BrushCopyPaintsTheBitmapsTransparentColourWithTheGivenColour) {
  auto source = FilledBitmap(3, 2, vcl::clRed);
  source->Canvas()->SetPixels(0, 1, vcl::clLime);  // bottom-left: the automatic transparent colour
  source->Canvas()->SetPixels(2, 0, vcl::clLime);
  auto target = FilledBitmap(3, 2, kDrawBack);
  TRect drawn;
  w::SknDrawBitmapRect(target->Canvas(), TRect(0, 0, 3, 2), source.get(), drawn, vcl::clBlue,
                       w::sdfBrushCopy);
  EXPECT_EQ(target->Canvas()->Pixels(2, 0), vcl::clBlue);
  EXPECT_EQ(target->Canvas()->Pixels(0, 1), vcl::clBlue);
  EXPECT_EQ(target->Canvas()->Pixels(1, 0), vcl::clRed);
}

TEST(BitmapDraw, MakeMaskSplitsImageAndMask) {
  auto source = KeyedPicture();
  TBitmap mask, image;
  // The two results are made for the AND and OR steps of the mask mode: where the key was, the
  // mask is white and the image black, so the destination survives there; elsewhere the mask is
  // black and the image keeps its colour.
  w::SknMakeBitmapMask(source.get(), &mask, &image, vcl::clFuchsia);
  ASSERT_TRUE(mask.Monochrome());
  EXPECT_EQ(mask.Canvas()->Pixels(0, 0), vcl::clBlack);
  EXPECT_EQ(mask.Canvas()->Pixels(1, 0), vcl::clWhite);
  EXPECT_EQ(image.Canvas()->Pixels(0, 0), vcl::clRed);
  EXPECT_EQ(image.Canvas()->Pixels(1, 0), vcl::clBlack);
  // Nothing without a mask or an image bitmap.
  w::SknMakeBitmapMask(source.get(), nullptr, &image, vcl::clFuchsia);
  // Nothing is compared after these two calls; reaching the end of the test without a crash is the
  // check.
  w::SknMakeBitmapMask(source.get(), &mask, nullptr, vcl::clFuchsia);
}

}  // namespace
