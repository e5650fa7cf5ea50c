// Stencil shadows drawn by the OpenGL device (needs the test display): a box above a floor under
// a point light darkens the floor where its shadow falls, with and without two-sided stencil.
#include <string>
#include <vector>

#include "scene/light.h"
#include "scene/simple_obj.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

class ShadowOnScreen : public ::testing::TestWithParam<bool>, public GlScene {
 protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    ASSERT_GT(Engine().StencilBits, 0);
  }
};

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

TEST_P(ShadowOnScreen, FloorUnderTheShadowIsDarkenedByTheQuadAlpha) {
  const bool twoSided = GetParam();
  TEngine& e = Engine();
  if (!twoSided) e.DeviceCaps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
  e.CreateBox(D3DVECTOR{0, -0.5f, 0}, D3DVECTOR{}, D3DVECTOR{20, 1, 20}, int32_t(0xFFC0C0C0), true);
  e.Boxes[0]->CastShadow = false;
  e.CreateBox(D3DVECTOR{0, 2, 0}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, int32_t(0xFFC04040), true);
  TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
  lamp.Light.Attenuation0 = 1;
  lamp.SetPosition(D3DVECTOR{4, 8, 0});
  lamp.Apply();
  e.ShadowsOn = true;
  e.SetCameraEyeRotation(D3DVECTOR{0, 12, 0}, D3DVECTOR{float(M_PI / 2), 0, 0});
  ASSERT_EQ(e.Render(), D3D_OK);
  const std::vector<DWORD> pixels = ReadBackBuffer();

  Save(pixels, twoSided ? "shadow_two_sided.png" : "shadow_one_sided.png");

  // The box at x = 0 throws its shadow toward -x (about -2.1 .. -0.6); +1.5 is lit floor.
  const DWORD shadow = PixelAt(pixels, D3DXVECTOR3(-1.4f, 0, 0));
  const DWORD lit = PixelAt(pixels, D3DXVECTOR3(1.5f, 0, 0));
  for (int shift : {0, 8, 16}) {
    SCOPED_TRACE(shift);
    EXPECT_GT(Channel(lit, shift), 60);
    EXPECT_NEAR(Channel(shadow, shift), Channel(lit, shift) * 155 / 255, 3);
  }
  // Far from the shadow the floor keeps its colour.
  EXPECT_EQ(PixelAt(pixels, D3DXVECTOR3(-1.4f, 0, 1.3f)) & 0xFFFFFF, lit & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Stencil, ShadowOnScreen, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TwoSided" : "OneSided"; });

}  // namespace
}  // namespace korvane::engine
