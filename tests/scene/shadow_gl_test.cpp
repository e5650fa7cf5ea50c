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

// A shadow volume that leaves the floor and reaches into empty space darkens nothing there: seen
// from behind the lamp, every pixel that shows the background without shadows shows it with them,
// while the floor still takes the box's shadow.
TEST_P(ShadowOnScreen, NoShadowFallsOnEmptySpace) {
  const bool twoSided = GetParam();
  TEngine& e = Engine();
  if (!twoSided) e.DeviceCaps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
  e.BackgroundColor = 0xFF203048;
  e.CreateBox(D3DVECTOR{0, -0.5f, 0}, D3DVECTOR{}, D3DVECTOR{4, 1, 4}, int32_t(0xFFC0C0C0), true);
  e.Boxes[0]->CastShadow = false;
  e.CreateBox(D3DVECTOR{0, 1.5f, 0}, D3DVECTOR{}, D3DVECTOR{0.6f, 2, 0.6f}, int32_t(0xFFC04040), true);
  TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
  lamp.Light.Attenuation0 = 1;
  lamp.SetPosition(D3DVECTOR{0, 3.5f, -2.5f});  // in front of the box: its shadow runs back off the floor
  lamp.Apply();
  const D3DXVECTOR3 centre(0, 0, 1);
  e.SetCameraMode(1, &centre, -1, KindNone);
  e.SetCameraEye(D3DXVECTOR3(0, 7, -9));
  e.CameraOrbitCommand(0);
  const std::vector<DWORD> plain = Frame();
  e.ShadowsOn = true;
  const std::vector<DWORD> shadowed = Frame();
  Save(shadowed, twoSided ? "shadow_empty_space_two_sided.png" : "shadow_empty_space_one_sided.png");

  int background = 0, darkenedBackground = 0, darkenedFloor = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const bool changed = (shadowed[i] & 0xFFFFFF) != (plain[i] & 0xFFFFFF);
    if ((plain[i] & 0xFFFFFF) == (e.BackgroundColor & 0xFFFFFF)) {
      ++background;
      darkenedBackground += changed;
    } else {
      darkenedFloor += changed;
    }
  }
  EXPECT_GT(background, 1000);
  EXPECT_EQ(darkenedBackground, 0);
  EXPECT_GT(darkenedFloor, 100);
}

INSTANTIATE_TEST_SUITE_P(Stencil, ShadowOnScreen, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TwoSided" : "OneSided"; });

}  // namespace
}  // namespace korvane::engine
