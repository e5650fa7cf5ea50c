// .x objects drawn by the OpenGL device (needs the test display): the generated pawn textured and
// lit from one side, and the king reflecting the metal cube map. Pictures are saved.
#include <string>
#include <vector>

#include "scene/light.h"
#include "scene/xobject.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

constexpr int kSize = 160;  // a square picture

int ChannelOf(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

class PieceOnScreen : public ::testing::Test, public GlScene {
 protected:
  PieceOnScreen() : GlScene(kSize, kSize) {}
  void SetUp() override {
    Start();
    engine_ = &Engine();
    ASSERT_TRUE(engine_->Initialized);
    TD3DLight& lamp = *engine_->Lights[std::size_t(engine_->CreateLight("lamp"))];
    lamp.Light.Attenuation0 = 1;
    lamp.Light.Range = 100;
    lamp.SetPosition(D3DVECTOR{6, 1.5f, -2});  // to the right of the camera
    lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
    lamp.Apply();
    engine_->SetCameraEyeRotation(D3DVECTOR{0, 1.1f, -6.5f}, D3DVECTOR{0, 0, 0});
  }
  // The piece about 2 units tall.
  TD3DObject* Piece(const char* model, float scale) {
    const int32_t i = engine_->CreateObject(model, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0},
                                            D3DVECTOR{scale, scale, scale}, 1, 0, 3, 0.5f);
    EXPECT_GE(i, 0) << model << " (built by assetgen into Data/)";
    if (i < 0) return nullptr;
    // A grey material of the object's own, so that the light does not saturate it.
    TD3DObject* piece = engine_->Objects[std::size_t(i)];
    piece->SetMaterial(MakeMaterial(ColorValue(0.8f, 0.8f, 0.8f, 1), ColorValue(0.3f, 0.3f, 0.3f, 1),
                                    ColorValue(0.3f, 0.3f, 0.3f, 1), ColorValue(0, 0, 0, 1), 40));
    piece->UseOwnMaterial = true;
    return piece;
  }

  // Renders a frame, saves it as artifacts/<name>.png and returns its pixels.
  std::vector<DWORD> Shot(const std::string& name) {
    const std::vector<DWORD> pixels = Frame();
    Save(pixels, name + ".png");
    return pixels;
  }

  // Means over the piece's pixels (everything not background) left and right of the middle.
  struct Stats {
    int count = 0;
    double left = 0, right = 0;  // brightness
    double redMinusBlue = 0, blueMinusRed = 0;
  };
  static Stats Measure(const std::vector<DWORD>& pixels) {
    Stats s;
    int nl = 0, nr = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const DWORD c = pixels[std::size_t(y) * kSize + x];
        const int r = ChannelOf(c, 16), g = ChannelOf(c, 8), b = ChannelOf(c, 0);
        if (r + g + b == 0) continue;
        ++s.count;
        s.redMinusBlue += r - b;
        s.blueMinusRed += b - r;
        (x < kSize / 2 ? s.left : s.right) += (r + g + b) / 3.0;
        ++(x < kSize / 2 ? nl : nr);
      }
    if (nl) s.left /= nl;
    if (nr) s.right /= nr;
    if (s.count) s.redMinusBlue /= s.count, s.blueMinusRed /= s.count;
    return s;
  }

  TEngine* engine_ = nullptr;
};

TEST_F(PieceOnScreen, APawnIsTexturedAndLitFromItsLightsSide) {
  TD3DObject* pawn = Piece("bauer0.x", 0.01f);
  ASSERT_NE(pawn, nullptr);
  const Stats grey = Measure(Shot("pawn_untextured"));
  pawn->SetTexture(std::string("white1.jpg"));
  ASSERT_GE(pawn->Texture, 0);
  const Stats wood = Measure(Shot("pawn_textured"));
  ASSERT_GT(wood.count, kSize * kSize / 20);  // the pawn fills a good part of the picture
  EXPECT_GT(wood.right, wood.left + 10);          // the side toward the light is brighter
  EXPECT_NEAR(grey.redMinusBlue, 0, 3);           // grey material, white light
  EXPECT_GT(wood.redMinusBlue, 25);               // the maple's warm colour
}

TEST_F(PieceOnScreen, AKingReflectsTheMetalCubeMap) {
  TD3DObject* king = Piece("koenig0.x", 0.005f);
  ASSERT_NE(king, nullptr);
  const Stats plain = Measure(Shot("king_plain"));
  king->SetEnvTexture(std::string("metal1.dds"));
  ASSERT_GE(king->EnvTexture, 0);
  const Stats metal = Measure(Shot("king_metal"));
  ASSERT_GT(metal.count, kSize * kSize / 30);
  EXPECT_NEAR(plain.blueMinusRed, 0, 3);
  EXPECT_GT(metal.blueMinusRed, 4);  // the map's sky and horizon are bluish
}

}  // namespace
}  // namespace korvane::engine
