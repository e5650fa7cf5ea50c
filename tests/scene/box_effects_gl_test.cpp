// Boxes drawn with the three lighting effects by the OpenGL device (needs the test display). A
// box's vertices carry no normals and it has no normal map, so the effects light it by its faces'
// own normals: the faces toward the lamp are lit, the others show the ambient light only, with
// the lamp beside, above and in front of the box. Pictures are saved.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "scene/simple_obj.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

struct EffectCase {
  uint8_t kind;
  const char* technique;
};

// Where the lamp stands, and which of the three faces the camera sees face it.
struct LampCase {
  const char* name;
  D3DVECTOR position;
  bool rightLit, frontLit, topLit;
};

constexpr LampCase kLamps[] = {
    {"Beside", {6, 0.5f, -0.5f}, true, false, false},  // right of the box, level with it
    {"Above", {0.5f, 6, -0.5f}, false, false, true},
    {"InFront", {-0.5f, 0.5f, -6}, false, true, false},
};

void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.technique; }
void PrintTo(const LampCase& c, std::ostream* os) { *os << c.name; }

class BoxEffectOnScreen : public ::testing::TestWithParam<std::tuple<EffectCase, LampCase>> {
 protected:
  void SetUp() override {
    scene_.Start();
    ASSERT_TRUE(scene_.Engine().Initialized);
  }
  GlScene scene_;
};

// The faces toward the lamp are lit, those turned away from it show the ambient light only
// (and are still drawn: none black from a missing normal).
TEST_P(BoxEffectOnScreen, FacesTowardTheLampAreLitAndTheOthersDark) {
  const auto& [effect, lampCase] = GetParam();
  TEngine& e = scene_.Engine();
  ASSERT_GE(e.GetShaderVersion(false), 2.0f);
  e.BackgroundColor = 0xFF000000;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
  const int32_t i = e.CreateBox(D3DVECTOR{0, 0, 0}, D3DVECTOR{}, D3DVECTOR{2, 2, 2}, int32_t(0xFFC0C0C0), true);
  TSObjCube& box = *e.Boxes[std::size_t(i)];
  ASSERT_TRUE(box.AddEffect(effect.kind, effect.technique));
  TLightSource lamp{};
  lamp.Position = lampCase.position;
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

  scene_.Save(pixels, std::string("box_effect_") + effect.technique + "_" + lampCase.name + ".png");

  const struct {
    const char* face;
    D3DXVECTOR3 at;
    bool lit;
  } faces[] = {{"right", D3DXVECTOR3(1, 0, 0), lampCase.rightLit},
               {"front", D3DXVECTOR3(0, 0, -1), lampCase.frontLit},
               {"top", D3DXVECTOR3(0, 1, 0), lampCase.topLit}};
  for (const auto& f : faces) {
    const DWORD c = scene_.PixelAt(pixels, f.at);
    SCOPED_TRACE(testing::Message() << f.face << " " << std::hex << c);
    if (f.lit) {
      EXPECT_GT(Brightness(c), 3 * 150);
    } else {
      EXPECT_LT(Brightness(c), 3 * 70);
      EXPECT_GT(Brightness(c), 3 * 0x18);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Effects, BoxEffectOnScreen,
    ::testing::Combine(::testing::Values(EffectCase{2, "PerPixelPointLighting"},
                                         EffectCase{3, "NormalMappingPointLighting"},
                                         EffectCase{4, "ParallaxNormalMappingPointLighting"}),
                       ::testing::ValuesIn(kLamps)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).technique) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace korvane::engine
