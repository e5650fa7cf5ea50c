// Text pictures for screen texts: size, colours, centring, the shadow and the picture variant,
// read back pixel by pixel. The pictures are saved to the artifacts folder.
#include <QImage>
#include <set>

#include "tests/engine/asset_fixture.h"

namespace korvane::engine::testing {
namespace {

class TextPictureTest : public AssetTest {
 protected:
  TTextInfo Info(const std::string& text, int32_t colour, int32_t shadowOffset,
                 int32_t shadowColour) {
    TTextInfo info;
    info.Text = text;
    info.FontName = "Times New Roman";
    info.Size = 24;
    info.FontColour = colour;
    info.ShadowOffset = shadowOffset;
    info.ShadowColour = shadowColour;
    return info;
  }
  // The height of one line in the font MakeTxtBmp uses.
  static int LineHeight(const std::string& line) {
    vcl::TBitmap b(1, 1);
    vcl::TFont& f = *b.Canvas()->Font();
    f.SetName("Times New Roman");
    f.SetSize(24);
    f.SetStyle({vcl::fsBold});
    f.SetQuality(vcl::fqNonAntialiased);
    return b.Canvas()->TextHeight(line);
  }
  static QImage Pixels(vcl::TBitmap& b, const std::string& name) {
    QImage image = b.Image().convertToFormat(QImage::Format_RGB32);
    if (const char* dir = std::getenv("KORVANE_ARTIFACTS")) {
      std::filesystem::create_directories(dir);
      image.save(QString::fromStdString(std::string(dir) + "/text_picture_" + name + ".png"));
    }
    return image;
  }
  // The x range of pixels of one colour (0xRRGGBB) within rows y0..y1.
  static std::pair<int, int> Columns(const QImage& image, QRgb colour, int y0, int y1) {
    int lo = image.width(), hi = -1;
    for (int y = y0; y < y1 && y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == colour) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return {lo, hi};
  }
};

TEST_F(TextPictureTest, TwoShadowedLinesHaveThePowerOfTwoSize) {
  TEngine& e = Start();
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf16bit);
  ASSERT_TRUE(e.MakeTxtBmp(Info("Check\r\nmate", 0x0000FF, -2, 0xFF0000), b));
  const int h = LineHeight("Check");
  EXPECT_EQ(b.Height(), NextPowerOfTwo(2 * (h + 2)));
  EXPECT_EQ(b.Width() & (b.Width() - 1), 0);
  EXPECT_EQ(b.PixelFormat(), vcl::pf16bit);
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.TransparentColor(), vcl::TColor(0));

  // Letters in red, shadow in blue, ground black: nothing in between (no smoothed edges).
  const QImage image = Pixels(b, "shadow");
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(colours, (std::set<QRgb>{0x000000, 0xFF0000, 0x0000FF}));
  // The shadow stands 2 pixels right of the letters.
  const auto red = Columns(image, 0xFF0000, 0, h), blue = Columns(image, 0x0000FF, 0, h + 1);
  ASSERT_GE(red.second, 0);
  EXPECT_EQ(blue.second, red.second + 2);
}

TEST_F(TextPictureTest, LinesAreTrimmedAndCentredAndBlackBecomesNearBlack) {
  TEngine& e = Start();
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf16bit);
  ASSERT_TRUE(e.MakeTxtBmp(Info("  Wide line here \r\n\n  ab  ", 0, 0, 0), b));
  const int h = LineHeight("ab");
  EXPECT_EQ(b.Height(), NextPowerOfTwo(2 * h));
  const QImage image = Pixels(b, "centred");
  for (int line = 0; line < 2; ++line) {
    const auto cols = Columns(image, 0x101010, line * h, (line + 1) * h);
    ASSERT_GE(cols.second, 0) << line;
    // The inked middle is the picture's middle, within the letters' side bearings.
    EXPECT_NEAR((cols.first + cols.second + 1) / 2.0, b.Width() / 2.0, 3.0) << line;
  }
}

TEST_F(TextPictureTest, PictureShowsThroughTheLetters) {
  TEngine& e = Start();
  std::unique_ptr<vcl::TBitmap> green(Filled(8, 8, vcl::clLime));
  TTextInfo info = Info("Go", 0x0000FF, 0, 0);
  info.Picture = green.get();
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf16bit);
  ASSERT_TRUE(e.MakeTxtBmp(info, b));
  const QImage image = Pixels(b, "picture");
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(colours, (std::set<QRgb>{0x000000, 0x00FF00}));
}

TEST_F(TextPictureTest, BitmapNeverShrinksAndTheDeviceLimitsIt) {
  TEngine& e = Start();
  vcl::TBitmap b;
  b.SetPixelFormat(vcl::pf16bit);
  b.SetSize(300, 10);
  ASSERT_TRUE(e.MakeTxtBmp(Info("x", 0xFFFFFF, 0, 0), b));
  EXPECT_EQ(b.Width(), 300);
  EXPECT_GE(b.Height(), LineHeight("x"));
  e.DeviceCaps.MaxTextureWidth = 64;
  vcl::TBitmap wide;
  ASSERT_TRUE(e.MakeTxtBmp(Info("a rather long line of text for 64 pixels", 0xFFFFFF, 0, 0), wide));
  EXPECT_EQ(wide.Width(), 64);
}

}  // namespace
}  // namespace korvane::engine::testing
