// The older build's screen-text pictures, drawn offscreen: the size of the lines, centring, the
// shadow's offset, untrimmed single lines and the key colour.
#include "d3d8/text_bitmap.h"
#include "platform/vcl/graphics.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using TextBitmapTest = OlderEngineTest;

// Draws text with MakeTxtBmp and checks the pictures by their pixels. Each test fills a TTextInfo
// through Info, has the engine draw it into a TBitmap, and compares the size with what
// LineHeightOf and WidthOf measure on their own. BoxOf then finds where one colour lies, so
// placement is judged by exact colour matches. TColor keeps red in its low byte, which makes
// 0xFF0000 blue.
constexpr vcl::TColor White = 0xFFFFFF, Blue = 0xFF0000;

TTextInfo Info(const std::string& text, uint8_t shadow = 0) {
  TTextInfo info;
  info.Text = text;
  info.FontName = "Times New Roman";
  info.Size = 24;
  info.Color = White;
  info.Shadow = shadow;
  info.ShadowColor = Blue;
  return info;
}

// The box of the pixels of one colour in rows [top, bottom): left, right (inclusive), top, bottom.
struct Box {
  // left and top start far too large and right and bottom too small, so the first hit sets all
  // four. Without a hit right stays -1, the sign of an empty box.
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
Box BoxOf(vcl::TBitmap& b, vcl::TColor colour, int top = 0, int bottom = -1) {
  Box box;
  if (bottom < 0) bottom = b.Height();
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Canvas()->Pixels(x, y) == colour) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

void SaveArtifact(vcl::TBitmap& b, const std::string& name) {
  std::filesystem::create_directories(KORVANE_ARTIFACTS);
  b.SaveToFile(std::string(KORVANE_ARTIFACTS "/") + name);
}

// Measures in bold although Info sets no style: the expected sizes hold only while name, size and
// style here match what MakeTxtBmp draws with.
int LineHeightOf(const std::string& line) {
  vcl::TBitmap probe(1, 1);
  probe.Canvas()->Font()->SetName("Times New Roman");
  probe.Canvas()->Font()->SetSize(24);
  probe.Canvas()->Font()->SetStyle({vcl::fsBold});
  return probe.Canvas()->TextExtent(line).Y;
}
int WidthOf(const std::string& line) {
  vcl::TBitmap probe(1, 1);
  probe.Canvas()->Font()->SetName("Times New Roman");
  probe.Canvas()->Font()->SetSize(24);
  probe.Canvas()->Font()->SetStyle({vcl::fsBold});
  return probe.Canvas()->TextExtent(line).X;
}

TEST_F(TextBitmapTest, TwoLinesAreTwoLineHeightsHighWithTheShorterOneCentred) {
  TEngine& e = *Construct();
  vcl::TBitmap b;
  e.MakeTxtBmp(Info("A\r BB \x01"), b);
  const int h = LineHeightOf("BB");
  EXPECT_EQ(b.Width(), WidthOf("BB")) << "the second line is trimmed";
  EXPECT_EQ(b.Height(), 2 * h);
  const Box a = BoxOf(b, White, 0, h), bb = BoxOf(b, White, h, 2 * h);
  ASSERT_GE(a.right, 0);
  // left + right is twice the centre, so a tolerance of 2 lets the centres lie one pixel apart.
  EXPECT_NEAR(a.left + a.right, bb.left + bb.right, 2) << "A centred above BB";
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.TransparentColor(), TextKeyColour);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), TextKeyColour);
  SaveArtifact(b, "d3d8_text_two_lines.bmp");
}

TEST_F(TextBitmapTest, TheShadowLiesTwoRightAndOneBelow) {
  TEngine& e = *Construct();
  vcl::TBitmap b;
  e.MakeTxtBmp(Info("Lo", 1), b);
  EXPECT_EQ(b.Width(), WidthOf("Lo") + 2);
  EXPECT_EQ(b.Height(), LineHeightOf("Lo") + 2);
  const Box letters = BoxOf(b, White), shadow = BoxOf(b, Blue);
  ASSERT_GE(letters.right, 0);
  ASSERT_GE(shadow.right, 0);
  // The right and bottom edges are compared because letters overlapping the shadow can hide its
  // other edges.
  EXPECT_EQ(shadow.right, letters.right + 2);
  EXPECT_EQ(shadow.bottom, letters.bottom + 1);
  SaveArtifact(b, "d3d8_text_shadow.bmp");
}

TEST_F(TextBitmapTest, OneLineIsNotTrimmedAndTheKeyColourIsDrawnOffTheKey) {
  TEngine& e = *Construct();
  vcl::TBitmap b;
  TTextInfo info = Info("  X  ");
  info.Color = TextKeyColour;
  e.MakeTxtBmp(info, b);
  EXPECT_EQ(b.Width(), WidthOf("  X  "));
  // Letters in the key colour itself would vanish with the background, so they are expected one
  // step beside it, at TextKeyColour + 1.
  const Box x = BoxOf(b, TextKeyColour + 1);
  EXPECT_GE(x.right, 0) << "the letters are visible";
  // A bigger bitmap is never shrunk.
  vcl::TBitmap big(300, 100);
  e.MakeTxtBmp(Info("X"), big);
  EXPECT_EQ(big.Width(), 300);
  EXPECT_EQ(big.Height(), 100);
}

}  // namespace
}  // namespace korvane::d3d8
