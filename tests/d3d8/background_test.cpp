// The older build's screen background on the null device: the game's background picture tiled
// or stretched, freed by an empty name, and none for a picture that does not load.
#include "d3d8/background.h"

#include "d3d8/textures.h"

#include "tests/d3d8/overlay_fixture.h"

namespace korvane::d3d8 {
namespace {

class BackgroundTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Make();  // 64 x 48
    WritePicture("sky.bmp", 16, 16);
  }
};

TEST_F(BackgroundTest, PictureTiledTexelForPixelOrStretched) {
  TEngine& e = *engine_;
  e.SetBackgroundPicture("sky.bmp", 1);
  ASSERT_NE(e.Background, nullptr);
  const engine::TVertexScreenTex* v = e.Background->Vertices;
  EXPECT_FLOAT_EQ(v[3].Tu, 4);
  EXPECT_FLOAT_EQ(v[3].Tv, 3);
  EXPECT_FLOAT_EQ(v[3].X, 63.5f);
  EXPECT_FLOAT_EQ(v[0].X, -0.5f);
  EXPECT_NE(e.Background->QuadBuffer, nullptr);
  EXPECT_EQ(e.Textures[std::size_t(e.Background->Texture)]->AlphaBlend, 0);

  e.SetBackgroundPicture("sky.bmp", 0);
  ASSERT_NE(e.Background, nullptr);
  EXPECT_FLOAT_EQ(e.Background->Vertices[3].Tu, 1);
  EXPECT_FLOAT_EQ(e.Background->Vertices[3].Tv, 1);

  // Drawn by the frame: depth testing on afterwards.
  e.Device->SetRenderState(D3DRS_ZENABLE, FALSE);
  int32_t drawn = 0;
  InScene([&] { drawn = e.Background->Render(); });
  EXPECT_EQ(drawn, 4);
  DWORD z = 0;
  e.Device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, DWORD(TRUE));
}

TEST_F(BackgroundTest, EmptyNameOrAPictureThatDoesNotLoadLeavesNone) {
  TEngine& e = *engine_;
  e.SetBackgroundPicture("sky.bmp", 1);
  ASSERT_NE(e.Background, nullptr);
  e.SetBackgroundPicture("", 1);
  EXPECT_EQ(e.Background, nullptr);
  e.SetBackgroundPicture("sky.bmp", 1);
  e.SetBackgroundPicture("nowhere.jpg", 1);
  EXPECT_EQ(e.Background, nullptr);
  EXPECT_EQ(e.Render(), D3D_OK);  // the colour clears the frame
}

TEST_F(BackgroundTest, TheBuffersGoAndComeBackWithTheDevice) {
  TEngine& e = *engine_;
  e.SetBackgroundPicture("sky.bmp", 1);
  e.InvalidateDeviceObjects();
  EXPECT_EQ(e.Background->QuadBuffer, nullptr);
  EXPECT_EQ(e.RestoreDeviceObjects(), 0);
  EXPECT_NE(e.Background->QuadBuffer, nullptr);
  e.Background->SetColor(0xFF808080);
  EXPECT_EQ(e.Background->Vertices[2].Diffuse, 0xFF808080u);
}

}  // namespace
}  // namespace korvane::d3d8
