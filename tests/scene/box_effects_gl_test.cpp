// Boxes drawn with the three lighting effects by the OpenGL device (needs the test display). A
// box's vertices carry no normals, so the effects light it by its faces' own normals: the face
// toward the light is brighter than a face the light only grazes. Pictures are saved.
#include <gtest/gtest.h>

#include "scene/simple_obj.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

struct EffectCase {
  uint8_t kind;
  const char* technique;
};

class BoxEffectOnScreen : public ::testing::TestWithParam<EffectCase> {
 protected:
  void SetUp() override {
    scene_.Start();
    ASSERT_TRUE(scene_.Engine().Initialized);
  }
  GlScene scene_;
};

TEST_P(BoxEffectOnScreen, FaceTowardTheLightIsBrighter) {
  TEngine& e = scene_.Engine();
  ASSERT_GE(e.GetShaderVersion(false), 2.0f);
  e.BackgroundColor = 0xFF000000;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
  const int32_t i = e.CreateBox(D3DVECTOR{0, 0, 0}, D3DVECTOR{}, D3DVECTOR{2, 2, 2}, int32_t(0xFFC0C0C0), true);
  TSObjCube& box = *e.Boxes[std::size_t(i)];
  ASSERT_TRUE(box.AddEffect(GetParam().kind, GetParam().technique));
  TLightSource lamp{};
  lamp.Position = {6, 0.5f, -0.5f};  // right of the box, level with it
  lamp.Diffuse = lamp.Specular = {1, 1, 1, 1};
  lamp.Ambient = {0, 0, 0, 1};
  lamp.On = 1;
  e.LightSources = {lamp};
  const D3DXVECTOR3 centre(0, 0, 0);
  e.SetCameraMode(1, &centre, -1, KindNone);
  e.SetCameraEye(D3DXVECTOR3(4, 5, -7));
  e.CameraOrbitCommand(0);
  ASSERT_EQ(e.Render(), D3D_OK);
  const std::vector<DWORD> pixels = scene_.ReadBackBuffer();

  scene_.Save(pixels, std::string("box_effect_") + GetParam().technique + ".png");

  const DWORD right = scene_.PixelAt(pixels, D3DXVECTOR3(1, 0, 0));   // faces the light
  const DWORD front = scene_.PixelAt(pixels, D3DXVECTOR3(0, 0, -1));  // the light grazes it
  const DWORD top = scene_.PixelAt(pixels, D3DXVECTOR3(0, 1, 0));
  EXPECT_GT(Brightness(right), Brightness(front) + 60) << std::hex << right << " " << front;
  // Every visible face is drawn (ambient at least), none black from a missing normal.
  for (DWORD c : {right, front, top}) EXPECT_GT(Brightness(c), 3 * 0x18) << std::hex << c;
}

INSTANTIATE_TEST_SUITE_P(Effects, BoxEffectOnScreen,
                         ::testing::Values(EffectCase{2, "PerPixelPointLighting"},
                                           EffectCase{3, "NormalMappingPointLighting"},
                                           EffectCase{4, "ParallaxNormalMappingPointLighting"}),
                         [](const auto& info) { return std::string(info.param.technique); });

}  // namespace
}  // namespace korvane::engine
