// Texts on the OpenGL device: "Check" as the game shows it, with the black king's icon left of
// the text, its blue key transparent; a rank of the board's lit labels lying flat, seen from
// above. The pictures are saved.
#include <algorithm>
#include <cmath>

#include "effects/sprite.h"
#include "effects/text3d.h"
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
  EXPECT_LT(kingRight, textLeft);  // the king left of the letters
  // The text's bitmap is a power of two wide with the letters centred in it, and the picture
  // stands left of that bitmap: the letters sit a little right of the middle.
  EXPECT_NEAR((textLeft + textRight) / 2.0, 160, 30);
  EXPECT_NEAR((top + bottom) / 2.0, 30, 12);  // around height 30
}

class LabelsOnScreen : public ::testing::Test, public GlScene {
 protected:
  LabelsOnScreen() : GlScene(320, 160) {}
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    Engine().BackgroundColor = 0xFF202830;
  }
};

TEST_F(LabelsOnScreen, LitLabelsLyingOnTheBoardAreSeenFromAbove) {
  const char set[] = "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";
  // The labels of the files as the game lays them along the near edge, and the far copies
  // turned for Black; squares of 0.3, labels of 0.12.
  for (int k = 0; k < 8; ++k)
    for (int far = 0; far < 2; ++far) {
      const D3DVECTOR at{0.15f + 0.3f * float(k), 0.005f, far ? 0.5f : 0.0f};
      const int32_t i = Engine().CreateText3D(std::string(1, char('A' + k)), at, 0.06f, 0.06f, 0, 0, true,
                                              set, false, 5, 255);
      ASSERT_GE(i, 0);
      Engine().Texts3D[std::size_t(i)]->SetRotation(D3DXVECTOR3(float(M_PI) / 2, far ? float(M_PI) : 0, 0));
    }
  Engine().Device->SetRenderState(D3DRS_AMBIENT, 0xFF646464);  // the game's level 100
  Engine().Eye = D3DXVECTOR3(1.2f, 4.4f, -4.2f);
  Engine().CameraRotation = D3DXVECTOR3(0.77f, 0, 0);
  Engine().SetupView();
  const std::vector<DWORD> p = Frame();
  Save(p, "board_labels.png");
  for (int k = 0; k < 8; ++k)
    for (int far = 0; far < 2; ++far) {
      int x = 0, y = 0;
      ToScreen(D3DXVECTOR3(0.15f + 0.3f * float(k), 0.005f, (far ? 0.5f : 0.0f) + (far ? -0.06f : 0.06f)), x, y);
      int brightest = 0;
      for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx) {
          const int px = std::clamp(x + dx, 0, 319), py = std::clamp(y + dy, 0, 159);
          brightest = std::max(brightest, Brightness(p[std::size_t(py * 320 + px)]));
        }
      EXPECT_GT(brightest, Brightness(0xFF202830) + 60) << char('A' + k) << (far ? " far" : " near");
    }
}

}  // namespace
}  // namespace korvane::engine
