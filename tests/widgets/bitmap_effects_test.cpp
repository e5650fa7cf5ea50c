/*
 * Runs the bitmap effects on tiny pictures with known pixels and compares the raw bytes
 * afterwards, in blue, green, red, fourth-byte order. An effect reads a rectangle of the source
 * and writes it at a point of the destination, which may be the same bitmap and takes over the
 * source's pixel format. The effects with one source share a call signature, so one table sends
 * them through the same fallback and clipping tests. The blend has two sources and is tested
 * apart: it throws on a format it cannot handle, where the others copy the source.
 */
#include "widgets/bitmap_effects.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/widgets/pixel_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using pixel_fixtures::Bgra;
using pixel_fixtures::Filled;
using pixel_fixtures::Get;
using pixel_fixtures::Numbered;
using pixel_fixtures::NumberedAt;
using pixel_fixtures::Put;
using vcl::TPoint;
using vcl::TRect;

namespace {

using EffectCall = std::function<void(vcl::TBitmap*, const TRect&, vcl::TBitmap*, const TPoint&)>;

// The name is more than a label for messages: the clipping test compares it with "flip vertical"
// and "flip horizontal" to choose the mirrored source pixel, so a renamed entry must be renamed
// there too.
struct NamedEffect {
  const char* name;
  EffectCall run;
};

// Brightness takes an amount between the destination and the point, so a lambda binds it to 40 to
// fit the common signature.
const NamedEffect kSingleEffects[] = {
    {"flip vertical", w::SknEffectFlipVertical},
    {"flip horizontal", w::SknEffectFlipHorizontal},
    {"grayscale", w::SknEffectGrayScale},
    {"invert", w::SknEffectInvert},
    {"brightness", [](vcl::TBitmap* s, const TRect& r, vcl::TBitmap* d, const TPoint& at) {
       w::SknEffectBrightness(s, r, d, 40, at);
     }}};

}  // namespace

// Pure red, green and blue give 76, 150 and 28. White gives their sum, 254 and not 255, so white
// is slightly darkened and a change in rounding shows up here.
TEST(BitmapEffects, GrayScaleWeightsAndTheFourthByteStays) {
  struct Case { Bgra in; int grey; } cases[] = {
      {{0, 0, 255, 0x5A}, 76}, {{0, 255, 0, 0x5A}, 150}, {{255, 0, 0, 0x5A}, 28},
      {{255, 255, 255, 0x5A}, 254}};
  for (vcl::TPixelFormat f : {vcl::pf24bit, vcl::pf32bit})
    for (const Case& c : cases) {
      auto b = Filled(2, 1, f, c.in);
      w::SknEffectGrayScale(b.get(), TRect(0, 0, 2, 1), b.get(), TPoint{0, 0});
      // A 24-bit pixel has no fourth byte, and the expected value there is 0; in 32 bits the 0x5A
      // has to survive the effect.
      const int fourth = f == vcl::pf32bit ? 0x5A : 0;
      EXPECT_EQ(Get(*b, 1, 0), (Bgra{c.grey, c.grey, c.grey, fourth})) << c.in[2] << " " << f;
    }
}

// Each colour byte is limited to 0..255 by itself. Adding 40 turns 230 into 255 instead of 270 and
// 30 into 70; subtracting 40 turns 30 into 0 instead of -10.
TEST(BitmapEffects, InvertAndBrightnessClampPerByte) {
  auto b = Filled(1, 1, vcl::pf32bit, {230, 30, 100, 7});
  auto up = std::make_unique<vcl::TBitmap>(1, 1, vcl::pf24bit);
  w::SknEffectBrightness(b.get(), TRect(0, 0, 1, 1), up.get(), 40, TPoint{0, 0});
  EXPECT_EQ(up->PixelFormat(), vcl::pf32bit);  // the destination takes the source's format
  EXPECT_EQ(Get(*up, 0, 0)[0], 255);
  EXPECT_EQ(Get(*up, 0, 0)[1], 70);
  w::SknEffectBrightness(b.get(), TRect(0, 0, 1, 1), b.get(), -40, TPoint{0, 0});
  EXPECT_EQ(Get(*b, 0, 0), (Bgra{190, 0, 60, 7}));
  // Inverts the result of the previous step, so {190, 0, 60} becomes {65, 255, 195}; the fourth
  // byte is still the 7 from the start.
  w::SknEffectInvert(b.get(), TRect(0, 0, 1, 1), b.get(), TPoint{0, 0});
  EXPECT_EQ(Get(*b, 0, 0), (Bgra{65, 255, 195, 7}));
}

// Source and destination are the same bitmap, so rows and columns have to be exchanged, not copied
// over each other. With three of them the middle one is its own partner and must stay unchanged.
TEST(BitmapEffects, FlipsInPlaceSwapRowsAndColumns) {
  auto v = Numbered(3, 3);
  w::SknEffectFlipVertical(v.get(), TRect(0, 0, 3, 3), v.get(), TPoint{0, 0});
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(Get(*v, x, 0), NumberedAt(x, 2, false));
    EXPECT_EQ(Get(*v, x, 1), NumberedAt(x, 1, false));
    EXPECT_EQ(Get(*v, x, 2), NumberedAt(x, 0, false));
  }
  auto h = Numbered(3, 2, vcl::pf32bit);
  // Gives the left pixel a fourth byte different from its partner's 0x5A. If whole pixels were
  // exchanged, the 0x11 would move to column 2.
  Put(*h, 0, 0, {0, 0, 0, 0x11});  // the fourth bytes stay where they are
  w::SknEffectFlipHorizontal(h.get(), TRect(0, 0, 3, 2), h.get(), TPoint{0, 0});
  EXPECT_EQ(Get(*h, 0, 0), (Bgra{2, 0, 20, 0x11}));
  EXPECT_EQ(Get(*h, 1, 0), NumberedAt(1, 0, true));
  EXPECT_EQ(Get(*h, 2, 0), (Bgra{0, 0, 0, 0x5A}));
  EXPECT_EQ(Get(*h, 2, 1), NumberedAt(0, 1, true));
}

TEST(BitmapEffects, BlockMovesFromRectToAtPoint) {
  auto src = Numbered(4, 4);
  auto dst = Filled(4, 4, vcl::pf24bit, {9, 9, 9, 0});
  // The 2 x 2 block from (1, 1) lands at (0, 2). The flip works within the block, so its top left
  // pixel comes from the block's lower row, source (1, 2), and its bottom right pixel from source
  // (2, 1).
  w::SknEffectFlipVertical(src.get(), TRect(1, 1, 3, 3), dst.get(), TPoint{0, 2});
  EXPECT_EQ(Get(*dst, 0, 2), NumberedAt(1, 2, false));
  EXPECT_EQ(Get(*dst, 1, 3), NumberedAt(2, 1, false));
  EXPECT_EQ(Get(*dst, 0, 0), (Bgra{9, 9, 9, 0}));
  // In place to another point: every pixel is read before it is overwritten.
  auto same = Numbered(4, 1);
  // Source and destination overlap, shifted by one column. Writing from left to right without
  // saving the old values would make column 2 the inverse of the 255 just written to column 1,
  // giving 0 instead of 254.
  w::SknEffectInvert(same.get(), TRect(0, 0, 3, 1), same.get(), TPoint{1, 0});
  for (int x = 1; x < 4; ++x) EXPECT_EQ(Get(*same, x, 0)[0], 255 - (x - 1)) << x;
}

// For an 8-bit source the effect is not applied and the destination becomes a copy of the whole
// source, in format and size. The rectangle and the point are ignored: (2, 1) lies outside the
// requested 1 x 1 block and is red all the same.
TEST(BitmapEffects, UnsupportedSourceIsCopied) {
  for (const NamedEffect& e : kSingleEffects) {
    vcl::TBitmap src(3, 2, vcl::pf8bit);
    src.Canvas()->Brush()->SetColor(vcl::clRed);
    src.Canvas()->FillRect(TRect(0, 0, 3, 2));
    auto dst = Filled(5, 5, vcl::pf24bit, {1, 2, 3, 0});
    e.run(&src, TRect(0, 0, 1, 1), dst.get(), TPoint{1, 1});
    EXPECT_EQ(dst->PixelFormat(), vcl::pf8bit) << e.name;
    EXPECT_EQ(dst->Width(), 3) << e.name;
    EXPECT_EQ(dst->Canvas()->Pixels(2, 1), vcl::clRed) << e.name;
  }
}

// The strength is the share of source 1: 0.6 * 200 + 0.4 * 100 = 160, 0.4 * 255 = 102 and 0.6 *
// 255 = 153. The two sources may differ in format, and the fourth byte of source 2 does not reach
// the target.
TEST(BitmapEffects, BlendByStrength) {
  for (vcl::TPixelFormat f2 : {vcl::pf24bit, vcl::pf32bit}) {
    auto a = Filled(2, 2, vcl::pf32bit, {200, 0, 255, 0x33});
    auto b = Filled(2, 2, f2, {100, 255, 0, 0x44});
    w::SknEffectAlphaBlend(a.get(), b.get(), TRect(0, 0, 2, 2), TPoint{0, 0}, 0.6f, a.get(),
                           TPoint{0, 0});
    EXPECT_EQ(Get(*a, 1, 1), (Bgra{160, 102, 153, 0x33})) << f2;
  }
  // Strength 1 keeps source 1, 0 gives source 2; the target takes source 1's format.
  auto a = Filled(1, 1, vcl::pf24bit, {10, 20, 30, 0});
  auto b = Filled(1, 1, vcl::pf24bit, {40, 50, 60, 0});
  auto t = Filled(1, 1, vcl::pf32bit, {0, 0, 0, 0});
  w::SknEffectAlphaBlend(a.get(), b.get(), TRect(0, 0, 1, 1), TPoint{0, 0}, 1.0f, t.get(), TPoint{0, 0});
  EXPECT_EQ(t->PixelFormat(), vcl::pf24bit);
  EXPECT_EQ(Get(*t, 0, 0), (Bgra{10, 20, 30, 0}));
  w::SknEffectAlphaBlend(a.get(), b.get(), TRect(0, 0, 1, 1), TPoint{0, 0}, 0.0f, t.get(), TPoint{0, 0});
  EXPECT_EQ(Get(*t, 0, 0), (Bgra{40, 50, 60, 0}));
}

// The message names the bitmap at fault. In the first case all three formats are unsupported and
// source 1 is reported, so it is checked first. The last case shows that an 8-bit target is
// refused although a 32-bit one is converted to source 1's format.
TEST(BitmapEffects, BlendRefusesUnsupportedFormatsByRoleAndWritesNothing) {
  struct Case { vcl::TPixelFormat f1, f2, ft; const char* message; } cases[] = {
      {vcl::pf16bit, vcl::pf16bit, vcl::pf16bit, "Wrong PixelFormat in Source 1 bitmap!"},
      {vcl::pf24bit, vcl::pf16bit, vcl::pf24bit, "Wrong PixelFormat in Source 2 bitmap!"},
      {vcl::pf24bit, vcl::pf24bit, vcl::pf8bit, "Wrong PixelFormat in Target bitmap!"}};
  for (const Case& c : cases) {
    vcl::TBitmap s1(2, 2, c.f1), s2(2, 2, c.f2);
    auto target = Filled(2, 2, vcl::pf24bit, {1, 2, 3, 0});
    vcl::TBitmap* t = target.get();
    // Declared outside the condition so that the bitmap outlives the call using it. Despite the
    // name, it holds the 16-bit target in the first case and the 8-bit one in the last.
    std::unique_ptr<vcl::TBitmap> eight;
    if (c.ft != vcl::pf24bit) {
      eight = std::make_unique<vcl::TBitmap>(2, 2, c.ft);
      t = eight.get();
    }
    try {
      w::SknEffectAlphaBlend(&s1, &s2, TRect(0, 0, 2, 2), TPoint{0, 0}, 0.5f, t, TPoint{0, 0});
      ADD_FAILURE() << c.message;
    } catch (const w::ESknWrongPixelFormat& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // A refused blend must leave the target alone, which includes not having switched it to source
    // 1's format before throwing.
    EXPECT_EQ(t->PixelFormat(), c.ft);
    if (t == target.get()) {
      EXPECT_EQ(Get(*target, 1, 1), (Bgra{1, 2, 3, 0}));
    }
  }
}

// Blocks that reach past a bitmap change only the pixels inside and read nothing outside (the
// sanitizer build catches a stray read or write).
TEST(BitmapEffects, BlocksAreClippedToEveryBitmap) {
  // In the last case the block begins at row 7, below the four rows of the destination, so no
  // pixel may change.
  struct Case { TRect rect; TPoint at; } cases[] = {
      {TRect(2, 2, 6, 6), TPoint{0, 0}},    // past the source's right and bottom
      {TRect(-2, -1, 2, 2), TPoint{1, 1}},  // before the source's left and top
      {TRect(0, 0, 4, 4), TPoint{2, 3}},    // past the destination
      {TRect(0, 0, 4, 4), TPoint{-3, -1}},  // before the destination
      {TRect(0, 0, 9, 9), TPoint{-5, 7}}};
  for (const NamedEffect& e : kSingleEffects)
    for (const Case& c : cases) {
      auto src = Numbered(4, 4);
      auto dst = Filled(4, 4, vcl::pf24bit, {250, 250, 250, 0});
      e.run(src.get(), c.rect, dst.get(), c.at);
      // Compare with the same effect of an unclipped copy: source and destination enlarged so
      // the block fits, with the picture in the middle.
      const int m = 10;
      // The black margin around the picture stands for pixels outside the small source. Results
      // computed from it are not used as expectations; those places must keep the 250 fill.
      auto bigSrc = Filled(24, 24, vcl::pf24bit, {0, 0, 0, 0});
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Put(*bigSrc, x + m, y + m, Get(*src, x, y));
      auto bigDst = Filled(24, 24, vcl::pf24bit, {250, 250, 250, 0});
      TRect shifted(c.rect.Left + m, c.rect.Top + m, c.rect.Right + m, c.rect.Bottom + m);
      e.run(bigSrc.get(), shifted, bigDst.get(), TPoint{c.at.X + m, c.at.Y + m});
      const int w = c.rect.Width(), h = c.rect.Height();
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          // Inside the block, the pixel's source must lie in the small source, else untouched.
          int bx = x - c.at.X, by = y - c.at.Y;
          bool inBlock = bx >= 0 && by >= 0 && bx < w && by < h;
          int sx = c.rect.Left + bx, sy = c.rect.Top + by;
          // Mirroring refers to the full rectangle, not to the part left after clipping. In the
          // second case, destination (2, 2) has block column 1: unflipped it would need source
          // column -1 and stays untouched, while the horizontal flip takes column -2 + 4 - 1 - 1 =
          // 0 and paints it.
          if (std::string(e.name) == "flip vertical") sy = c.rect.Top + h - 1 - by;
          if (std::string(e.name) == "flip horizontal") sx = c.rect.Left + w - 1 - bx;
          bool sourced = inBlock && sx >= 0 && sy >= 0 && sx < 4 && sy < 4;
          const Bgra want = sourced ? Get(*bigDst, x + m, y + m) : Bgra{250, 250, 250, 0};
          EXPECT_EQ(Get(*dst, x, y), want) << e.name << " case " << &c - cases << " at " << x
                                           << "," << y;
        }
    }
  // The blend clips to all three bitmaps.
  auto s1 = Filled(3, 3, vcl::pf24bit, {200, 200, 200, 0});
  auto s2 = Filled(2, 2, vcl::pf24bit, {100, 100, 100, 0});
  auto t = Filled(3, 3, vcl::pf24bit, {7, 7, 7, 0});
  // Source 2 is only 2 x 2 and counts from (1, 1), so the blend can reach columns and rows 1 and 2
  // of the target: 0.5 * 200 + 0.5 * 100 = 150. Row 0 has no partner in source 2 and keeps its 7.
  w::SknEffectAlphaBlend(s1.get(), s2.get(), TRect(0, 0, 5, 5), TPoint{1, 1}, 0.5f, t.get(),
                         TPoint{0, 0});
  EXPECT_EQ(Get(*t, 1, 1)[0], 150);
  EXPECT_EQ(Get(*t, 2, 2)[0], 150);
  EXPECT_EQ(Get(*t, 0, 0)[0], 7);
  EXPECT_EQ(Get(*t, 1, 0)[0], 7);
}
