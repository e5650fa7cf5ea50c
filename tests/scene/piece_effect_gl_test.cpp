// A piece of set 0 (the turned pawn, a .x object from the program's Data/) drawn with per-pixel
// point lighting by the OpenGL device (needs the test display): its brightest pixel lies on the
// side of the light, wherever the light is. Pictures are saved.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings/paths.h"
#include "scene/xobject.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

class PieceEffectOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (settings::FindFileNoCase(settings::ProgramDir(), "Data/bauer0.x").empty())
      GTEST_SKIP() << "Data/bauer0.x is missing: assetgen has not run";
    scene_.Start();
    ASSERT_TRUE(scene_.Engine().Initialized);
  }
  GlScene scene_;
};

TEST_F(PieceEffectOnScreen, BrightestPixelIsTowardTheLight) {
  TEngine& e = scene_.Engine();
  e.BackgroundColor = 0xFF000000;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  const int32_t i = e.CreateObject("bauer0.x", D3DVECTOR{0, 0, 0}, D3DVECTOR{}, D3DVECTOR{0.002f, 0.002f, 0.002f},
                                   0, 0, 0, 1.0f);
  ASSERT_GE(i, 0);
  ASSERT_TRUE(e.Objects[std::size_t(i)]->AddEffect(2, "PerPixelPointLighting"));
  const D3DXVECTOR3 centre(0, 0.25f, 0);
  e.SetCameraMode(1, &centre, -1, KindNone);
  e.SetCameraEye(D3DXVECTOR3(0, 1.0f, -2.8f));
  e.CameraOrbitCommand(0);

  for (float side : {1.0f, -1.0f}) {
    SCOPED_TRACE(side);
    TLightSource lamp{};
    lamp.Position = {3 * side, 0.4f, -1};
    lamp.Diffuse = lamp.Specular = {1, 1, 1, 1};
    lamp.Ambient = {0, 0, 0, 1};
    lamp.On = 1;
    e.LightSources = {lamp};
    ASSERT_EQ(e.Render(), D3D_OK);
    const std::vector<DWORD> pixels = scene_.ReadBackBuffer();
    scene_.Save(pixels, side > 0 ? "piece_lit_from_right.png" : "piece_lit_from_left.png");

    // The piece's pixels (not background): their mean column, and the brightest one's.
    long sumX = 0, count = 0;
    int brightest = -1, brightestX = 0;
    for (int y = 0; y < GlScene::kHeight; ++y)
      for (int x = 0; x < GlScene::kWidth; ++x) {
        const int b = Brightness(pixels[std::size_t(y) * GlScene::kWidth + std::size_t(x)]);
        if (b == 0) continue;
        sumX += x;
        ++count;
        if (b > brightest) {
          brightest = b;
          brightestX = x;
        }
      }
    ASSERT_GT(count, 200) << "the piece covers too little of the picture";
    const float meanX = float(sumX) / float(count);
    EXPECT_GT(brightest, 3 * 0x80);
    EXPECT_GT((float(brightestX) - meanX) * side, 2.0f) << brightestX << " vs " << meanX;
  }
}

}  // namespace
}  // namespace korvane::engine
