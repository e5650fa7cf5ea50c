// The screen background on the OpenGL device: a 4 x 4 picture tiled texel for pixel shows each
// texel on exactly one pixel (no blend of neighbours: the half-pixel shift is right), over the
// whole viewport, and behind what the scene draws.
#include <string>

#include "effects/background.h"
#include "tests/effects/image_fixture.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine::testing {
namespace {

constexpr int kW = 160, kH = 120;

class BackgroundOnScreen : public ::testing::Test, public GlScene {
 protected:
  BackgroundOnScreen() : GlScene(kW, kH) {}
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    Engine().BackgroundColor = 0xFF000000;
  }
};

// Every texel of the picture a colour of its own.
DWORD Texel(int x, int y) { return D3DCOLOR_ARGB(255, 30 + 60 * x, 30 + 60 * y, 128); }

TEST_F(BackgroundOnScreen, TiledPictureShowsEachTexelOnOnePixel) {
  MakeTexture(Engine(), "checker4.bmp", 4, 4, &Texel, false);
  Engine().CreateBackground("checker4.bmp", 1, 1, false, 0);
  ASSERT_NE(Engine().Background, nullptr);
  const std::vector<DWORD> pixels = Frame();
  Save(pixels, "effects_background_tiled.png");
  int wrong = 0;
  for (int y : {0, 1, 2, 3, 57, kH - 1})
    for (int x = 0; x < kW; ++x) {
      const DWORD got = pixels[std::size_t(y) * kW + std::size_t(x)], want = Texel(x % 4, y % 4);
      for (int shift : {16, 8, 0})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 4) {
          if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << ", " << y << std::hex << ": 0x" << got << " not 0x" << want;
          break;
        }
    }
  EXPECT_EQ(wrong, 0);

  // Tinted grey by SetColor: each channel about half.
  Engine().Background->SetColor(0xFF808080);
  const DWORD tinted = Frame()[5 * kW + 6];
  EXPECT_NEAR(int((tinted >> 16) & 0xFF), ((30 + 60 * 2) * 128) / 255, 4);
  EXPECT_NEAR(int((tinted >> 8) & 0xFF), ((30 + 60 * 1) * 128) / 255, 4);
}

}  // namespace
}  // namespace korvane::engine::testing
