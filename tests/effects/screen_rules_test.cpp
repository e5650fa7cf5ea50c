// The engine-free rules of screen sprites, screen texts and the texture font.
#include <gtest/gtest.h>

#include "effects/screen_rules.h"

namespace korvane::engine {
namespace {

TEST(SpriteAnchor, EachPlacementCodeMovesTheFrameCorner) {
  const struct {
    uint8_t code;
    bool moves;
    float dx, dy;
  } cases[] = {{1, true, -32, -16}, {2, true, -32, 0},  {13, true, -32, 0}, {4, true, -64, -16},
               {5, true, 0, -16},   {6, true, 0, 0},    {7, true, 0, -32},  {9, true, -64, -32},
               {10, true, -64, 0},  {12, true, -32, -32}, {0, false, 7, 7}, {3, false, 7, 7},
               {8, false, 7, 7},    {11, false, 7, 7},  {14, false, 7, 7},  {255, false, 7, 7}};
  for (const auto& c : cases) {
    float dx = 7, dy = 7;  // a code that does not anchor keeps the old offset
    EXPECT_EQ(SpriteAnchorOffset(c.code, 64, 32, 1, 1, dx, dy), c.moves) << int(c.code);
    EXPECT_FLOAT_EQ(dx, c.dx) << int(c.code);
    EXPECT_FLOAT_EQ(dy, c.dy) << int(c.code);
  }
  float dx = 0, dy = 0;
  SpriteAnchorOffset(1, 64, 32, 2, 0.5f, dx, dy);  // the scale stretches the frame
  EXPECT_FLOAT_EQ(dx, -64);
  EXPECT_FLOAT_EQ(dy, -8);
}

TEST(SpriteAnchor, BoundsAreRightLeftBottomTopWithWholePixelSizes) {
  const TSpriteBounds b = SpriteBounds(100, 50, -32, -16, 65, 33, 0.5f, 1.5f);
  EXPECT_FLOAT_EQ(b.Left, 68);
  EXPECT_FLOAT_EQ(b.Top, 34);
  EXPECT_FLOAT_EQ(b.Right, 68 + 32);   // 32.5 to the even neighbour
  EXPECT_FLOAT_EQ(b.Bottom, 34 + 50);  // 49.5 likewise
}

// Frames until the text ends, from its first frame after the duration; -1 when it stands.
int FramesToEnd(double duration, int32_t fadeStep, int32_t alpha, std::vector<int32_t>* alphas) {
  float fadeAlpha = float(alpha);
  for (int frame = 1; frame <= 1000; ++frame) {
    ScreenTextFade(duration + 0.5 + frame * 0.02, duration, fadeStep, 0.02, fadeAlpha, alpha);
    if (alphas) alphas->push_back(alpha);
    if (ScreenTextEnded(alpha, fadeStep, ScreenTextExpired(duration + 0.5 + frame * 0.02, duration)))
      return frame;
  }
  return -1;
}

TEST(ScreenTextFade, FadesByFrameTimeAndEndsAtZero) {
  std::vector<int32_t> alphas;
  EXPECT_EQ(FramesToEnd(3, -255, 255, &alphas), 50);  // 5.1 alpha units a frame
  EXPECT_EQ(alphas[0], 250);                          // 249.9
  EXPECT_EQ(alphas[1], 245);                          // 244.8
  EXPECT_EQ(FramesToEnd(-1, -255, 255, nullptr), -1);  // forever
  EXPECT_EQ(FramesToEnd(3, 0, 255, nullptr), 1);       // gone at once
  EXPECT_EQ(FramesToEnd(3, 20, 255, nullptr), 1);      // a positive step too
  EXPECT_EQ(FramesToEnd(-1, 0, 0, nullptr), 1);        // born invisible
  EXPECT_FALSE(ScreenTextEnded(0, 20, false));         // a positive step waits for its time

  float fadeAlpha = 255;
  int32_t alpha = 255;
  ScreenTextFade(2.9, 3, -255, 0.02, fadeAlpha, alpha);  // within the duration
  EXPECT_EQ(alpha, 255);
  EXPECT_FLOAT_EQ(fadeAlpha, 255);
}

TEST(PictureBesideText, EachPlacementJoinsTextAndPicture) {
  const struct {
    uint8_t code;
    int textW, textH, picW, picH;
    TPicturePlacement want;
  } cases[] = {
      {4, 100, 20, 16, 16, {116, 20, 0, 0, 100, 2}},   // right
      {5, 100, 20, 16, 16, {116, 20, 16, 0, 0, 0}},    // left
      {13, 100, 20, 16, 16, {100, 36, 0, 16, 0, 0}},   // above
      {12, 100, 20, 16, 16, {100, 36, 0, 0, 42, 20}},  // below
      {0, 100, 20, 16, 16, {100, 36, 0, 0, 42, 20}},
      {5, 10, 8, 16, 40, {26, 40, 16, 16, 0, 0}},      // a picture larger than its text
      {12, 10, 8, 17, 40, {17, 48, 0, 0, 0, 8}},
      {4, 0, 0, 16, 16, {16, 16, 0, 0, 0, 0}},         // no text
  };
  for (const auto& c : cases) {
    const TPicturePlacement p = PlacePictureBesideText(c.code, c.textW, c.textH, c.picW, c.picH);
    SCOPED_TRACE(int(c.code));
    EXPECT_EQ(p.Width, c.want.Width);
    EXPECT_EQ(p.Height, c.want.Height);
    EXPECT_EQ(p.TextX, c.want.TextX);
    EXPECT_EQ(p.TextY, c.want.TextY);
    EXPECT_EQ(p.PictureX, c.want.PictureX);
    EXPECT_EQ(p.PictureY, c.want.PictureY);
    // Both fit inside the joined bitmap.
    EXPECT_LE(p.TextX + c.textW, p.Width);
    EXPECT_LE(p.TextY + c.textH, p.Height);
    EXPECT_LE(p.PictureX + c.picW, p.Width);
    EXPECT_LE(p.PictureY + c.picH, p.Height);
  }
}

TEST(TextureFontRules, CellsGlyphsAndAdvance) {
  const TFontMetrics m = FontMetrics(512, 512, 0.5f);
  EXPECT_FLOAT_EQ(m.CellWidth, 32);
  EXPECT_FLOAT_EQ(m.GlyphHeight, 31.36f);
  EXPECT_FLOAT_EQ(m.Advance, 16);
  const TGlyphCoords a = FontGlyphCoords('A');  // column 1, row 4
  EXPECT_FLOAT_EQ(a.U0, 0.0625f);
  EXPECT_FLOAT_EQ(a.U1, 0.125f);
  EXPECT_FLOAT_EQ(a.V0, 0.25f);
  EXPECT_FLOAT_EQ(a.V1, 0.31125f);
  const TGlyphCoords last = FontGlyphCoords(255);
  EXPECT_FLOAT_EQ(last.U1, 1);
  EXPECT_FLOAT_EQ(last.V1, 15.98f / 16);
}

TEST(TextureFontRules, LinesBreakAtTheLastSpaceBeforeTheEdge) {
  // Ten characters of 16 pixels fill a 160-pixel viewport.
  using Lines = std::vector<std::pair<int32_t, int32_t>>;  // start x, first character
  auto lines = [](const std::string& text, float x, bool centred) {
    Lines out;
    for (const TFontLine& l : LayoutFontLines(text, x, 16, 160, centred)) out.emplace_back(l.StartX, l.First);
    return out;
  };
  EXPECT_EQ(lines("aaaa bbbb cccc", 0, false), (Lines{{0, 0}, {0, 9}}));
  EXPECT_EQ(lines("aaaa bbbb cccc", 0, true), (Lines{{8, 0}, {48, 9}}));
  EXPECT_EQ(lines("aaaa bbbb cccc dddd eeee", 0, false), (Lines{{0, 0}, {0, 9}, {0, 19}}));
  EXPECT_EQ(lines(std::string(30, 'x'), 0, false), (Lines{{0, 0}}));  // no space, no break
  EXPECT_EQ(lines(" xxxxxxxxxxxxxxxxxx", 0, false), (Lines{{0, 0}}));  // a break at x 0 is none
  EXPECT_EQ(lines("ab\ncd", 3, false), (Lines{{3, 0}, {3, 2}}));
  EXPECT_EQ(lines("ab\ncd", 0, true), (Lines{{56, 0}, {64, 2}}));
  EXPECT_EQ(lines(std::string(20, 'x'), 0, true), (Lines{{0, 0}}));  // wider than the viewport
  EXPECT_EQ(lines("", 0, false), (Lines{{0, 0}}));
}

}  // namespace
}  // namespace korvane::engine
