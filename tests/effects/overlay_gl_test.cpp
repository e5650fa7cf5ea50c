// Screen text on the OpenGL device: "Check" as the game shows it, with the black king's icon
// left of the text, its blue key transparent; the picture is saved.
#include <algorithm>

#include "effects/sprite.h"
#include "engine/assets.h"
#include "platform/vcl/graphics.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

class ScreenTextOnScreen : public ::testing::Test, public GlScene {
 protected:
  ScreenTextOnScreen() : GlScene(320, 120) {}
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    Engine().BackgroundColor = 0xFF707070;
  }
};

TEST_F(ScreenTextOnScreen, CheckStandsCentredAtTheTopWithItsKingLeftOfIt) {
  vcl::TBitmap* icon = nullptr;
  ASSERT_TRUE(LoadPictureBitmap(icon, "schachs.bmp", true, vcl::TColor(0xFF0000)));
  TTextPicture picture{icon, 5};
  const int32_t i = Engine().CreateScreenText("Times New Roman", "Check", 28, 0xFFFFFF, 160, 30, 2,
                                              -1, 1, 255, -50, &picture, 0x303030, false);
  ASSERT_GE(i, 0);
  const std::vector<DWORD> p = Frame();
  Save(p, "screen_text_check.png");
  delete icon;

  int textLeft = 320, textRight = -1, kingLeft = 320, kingRight = -1, blue = 0, top = 120, bottom = -1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) {
      const DWORD c = p[std::size_t(y * 320 + x)];
      const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
      if (b > 150 && r < 90 && g < 90) ++blue;
      if (r > 240 && g > 240 && b > 240) {  // the letters
        textLeft = std::min(textLeft, x);
        textRight = std::max(textRight, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      if (r < 30 && g < 30 && b < 30) {  // the king
        kingLeft = std::min(kingLeft, x);
        kingRight = std::max(kingRight, x);
      }
    }
  EXPECT_EQ(blue, 0);  // the icon's key is transparent
  ASSERT_GT(textRight, textLeft);
  ASSERT_GT(kingRight, kingLeft);
  EXPECT_LT(kingRight, textLeft + 4);               // the king left of the letters
  EXPECT_NEAR((kingLeft + textRight) / 2.0, 160, 12);  // together centred on the middle
  EXPECT_GT(top, 5);                                 // around height 30
  EXPECT_LT(bottom, 60);
}

}  // namespace
}  // namespace korvane::engine
