// Billboard images on the OpenGL device: each blend mode over a known background gives the
// Direct3D blend of the texel and the background, an atlas shows the cell of each frame, and a
// picture of the seven modes side by side over a checker wall is saved.
#include <algorithm>
#include <cmath>

#include "tests/effects/image_fixture.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine::testing {
namespace {

constexpr D3DCOLOR kBackground = 0xFF334D66;  // (0.2, 0.3, 0.4)
constexpr D3DCOLOR kTexel = 0x80669933;       // alpha 0.5, (0.4, 0.6, 0.2)

class ImageOnScreen : public ::testing::Test, public GlScene {
 protected:
  ImageOnScreen() : GlScene(280, 80) {}
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    Engine().BackgroundColor = kBackground;
    // The eye one unit up, looking along +z at images standing on z = 0.
    Engine().Eye = D3DXVECTOR3(0, 1, -10);
    Engine().CameraRotation = D3DXVECTOR3(0, 0, 0);
    Engine().SetupView();
  }
  DWORD Centre(const std::vector<DWORD>& pixels, float x = 0) const {
    return PixelAt(pixels, D3DXVECTOR3(x, 1, 0));
  }
};

float Channel(D3DCOLOR c, int shift) { return float((c >> shift) & 0xFF) / 255.0f; }

// What Direct3D makes of the texel over the background in each blend mode.
D3DCOLOR Expected(uint8_t mode) {
  const float a = Channel(kTexel, 24), f = 50.0f / 255.0f;
  int out[3];
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;
    const float s = Channel(kTexel, shift), d = Channel(kBackground, shift);
    float r = 0;
    switch (mode) {
      case 0: r = s; break;
      case 1: r = s * s + d; break;
      case 2: r = s + d * s; break;
      case 3: r = s * s + d * (1 - s); break;
      case 4: r = s + d; break;
      case 5: r = s * d + d * (1 - a); break;
      case 6: r = (f + s * (1 - f)) * a + d * (1 - a); break;
    }
    out[k] = int(std::lround(std::clamp(r, 0.0f, 1.0f) * 255));
  }
  return D3DCOLOR_ARGB(0xFF, out[0], out[1], out[2]);
}

void ExpectColour(DWORD got, D3DCOLOR want, int tolerance, const std::string& what) {
  for (int shift : {16, 8, 0}) {
    const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
    EXPECT_NEAR(g, w, tolerance) << what << std::hex << ": got 0x" << got << ", want 0x" << want;
  }
}

TEST_F(ImageOnScreen, EachBlendModeGivesTheDirect3DBlend) {
  const int32_t t = SolidTexture(Engine(), "texel", 8, 8, kTexel);
  TD3DImage* image = AddImage(Engine(), {0, 0, 0}, 2, 2);
  image->AddAnimation(t, 1, 5, 1, 1, 1);
  for (uint8_t mode = 0; mode < 7; ++mode) {
    image->SetBlendMode(mode);
    ExpectColour(Centre(Frame()), Expected(mode), 3, "mode " + std::to_string(mode));
  }
}

TEST_F(ImageOnScreen, AnAtlasShowsTheCellOfEachFrame) {
  const D3DCOLOR cells[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  const int32_t t = MakeTexture(Engine(), "atlas", 16, 16, [&](int x, int y) {
    return cells[(y / 8) * 2 + x / 8];
  });
  for (bool lit : {false, true}) {
    Engine().Textures[std::size_t(t)]->IncRef();
    TD3DImage* image = AddImage(Engine(), {0, 0, 0}, 2, 2, 0, lit);
    image->AddAnimation(t, 1, 5, 4, 2, 2);
    // Lit, the quad takes its colour from a white light along its normal.
    if (lit) Engine().Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    for (int frame = 0; frame < 4; ++frame) {
      image->Animations[0].CurrentFrame = int8_t(frame);
      ExpectColour(Centre(Frame()), cells[frame], 8,
                   std::string(lit ? "lit" : "unlit") + " frame " + std::to_string(frame));
    }
    Engine().DeleteObject(KindImage, image->Tag);
  }
}

TEST_F(ImageOnScreen, PictureOfTheSevenBlendModes) {
  // A checker wall behind, then one glow per mode: a round spot, opaque and bright in the
  // middle, fading out to transparent black at its rim.
  const int32_t checker = MakeTexture(Engine(), "checker", 32, 32, [](int x, int y) {
    return ((x / 4 + y / 4) % 2) ? 0xFFE0E0E0u : 0xFF404850u;
  });
  TD3DImage* wall = AddImage(Engine(), {0, -0.4f, 1}, 12, 3);
  wall->AddAnimation(checker, 1, 5, 1, 1, 1);
  wall->SetTiling(5, 1);
  const int32_t glow = MakeTexture(Engine(), "glow", 32, 32, [](int x, int y) {
    const float dx = (float(x) - 15.5f) / 15.5f, dy = (float(y) - 15.5f) / 15.5f;
    const float v = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
    const int c = int(v * 255);
    return D3DCOLOR_ARGB(c, c, int(c * 0.7f), int(c * 0.3f));
  });
  for (uint8_t mode = 0; mode < 7; ++mode) {
    if (mode) Engine().Textures[std::size_t(glow)]->IncRef();
    TD3DImage* image = AddImage(Engine(), {-3.9f + 1.3f * float(mode), 0.45f, 0}, 1.1f, 1.1f, mode);
    image->AddAnimation(glow, 1, 5, 1, 1, 1);
  }
  const std::vector<DWORD> pixels = Frame();
  Save(pixels, "effects_image_blend_modes.png");
  // Mode 0 is opaque: its black rim covers the wall; mode 4 adds: its middle is brighter than
  // the wall behind.
  EXPECT_LT(Brightness(PixelAt(pixels, D3DXVECTOR3(-3.9f + 0.5f, 0.5f, 0))), 30);
  EXPECT_GT(Brightness(PixelAt(pixels, D3DXVECTOR3(-3.9f + 5.2f, 1.0f, 0))), 600);
}

}  // namespace
}  // namespace korvane::engine::testing
