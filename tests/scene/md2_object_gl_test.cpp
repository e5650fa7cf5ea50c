// The generated goblin drawn by the OpenGL device (needs the test display) on a lit floor with
// stencil shadows: frames of its walk differ where its legs are, and its shadow changes with
// its pose. Pictures are saved.
#include <gtest/gtest.h>

#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/simple_obj.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine {
namespace {

class GoblinOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (settings::FindFileNoCase(settings::ProgramDir(), "Data/goblin.md2").empty())
      GTEST_SKIP() << "Data/goblin.md2 is missing: assetgen has not run";
    scene_.Start();
    ASSERT_TRUE(scene_.Engine().Initialized);
    TEngine& e = scene_.Engine();
    e.CreateBox(D3DVECTOR{0, -0.5f, 0}, D3DVECTOR{}, D3DVECTOR{20, 1, 20}, int32_t(0xFFB0B0B0), true);
    e.Boxes[0]->CastShadow = false;
    TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
    lamp.Light.Attenuation0 = 1;
    lamp.Light.Range = 100;
    lamp.SetPosition(D3DVECTOR{4, 5, -1});
    lamp.Apply();
    e.ShadowsOn = true;
    e.SetCameraEyeRotation(D3DVECTOR{0, 4.0f, -11.0f}, D3DVECTOR{0.28f, 0, 0});
    // Seen from the side (it faces +x), about 1.7 tall.
    const int32_t i = e.CreateMD2Object("goblin.md2", "md2goblinw.jpg", D3DVECTOR{0, 0, 0},
                                        D3DVECTOR{0, 0, 0}, 0.045f, 0);
    ASSERT_GE(i, 0);
    goblin_ = e.MD2Objects[std::size_t(i)];
    ASSERT_GE(goblin_->Texture, 0);
    ASSERT_FALSE(goblin_->ModelObject()->Empty());
  }
  // The frame drawn, held there (no animation step).
  std::vector<DWORD> Shot(float frame, const std::string& name) {
    goblin_->SetAnimation(1, 0, frame, frame, 0);
    EXPECT_EQ(scene_.Engine().Render(), D3D_OK);
    std::vector<DWORD> pixels = scene_.ReadBackBuffer();
    scene_.Save(pixels, name);
    return pixels;
  }
  // Pixels that differ clearly between two shots inside the screen box of the world box
  // (x0..x1, y0..y1, at z = 0).
  int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b, float x0, float x1, float y0,
                float y1) {
    int left = 0, top = 0, right = 0, bottom = 0;
    scene_.ToScreen(D3DXVECTOR3(x0, y1, 0), left, top);
    scene_.ToScreen(D3DXVECTOR3(x1, y0, 0), right, bottom);
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, GlScene::kHeight); ++y)
      for (int x = std::max(left, 0); x < std::min(right, GlScene::kWidth); ++x) {
        const std::size_t k = std::size_t(y) * GlScene::kWidth + std::size_t(x);
        if (std::abs(Brightness(a[k]) - Brightness(b[k])) > 60) ++n;
      }
    return n;
  }
  GlScene scene_;
  TD3DMD2* goblin_ = nullptr;
};

TEST_F(GoblinOnScreen, WalkFramesDifferAtTheLegsAndTheShadowFollowsThePose) {
  const std::vector<DWORD> stride = Shot(10, "goblin_walk_10.png");
  const std::vector<DWORD> passing = Shot(13, "goblin_walk_13.png");
  const std::vector<DWORD> blow = Shot(19, "goblin_attack_19.png");
  // The figure is drawn: lit pixels where it stands, above the floor.
  int fx = 0, fy = 0;
  scene_.ToScreen(D3DXVECTOR3(0, 1.0f, 0), fx, fy);
  EXPECT_GT(Brightness(stride[std::size_t(fy) * GlScene::kWidth + std::size_t(fx)]), 60);
  // The legs (below 0.6) move between the two walk frames.
  EXPECT_GT(Differing(stride, passing, -0.6f, 0.6f, 0.0f, 0.6f), 15);
  // The raised club changes the shadow on the floor, away from the light (toward -x).
  EXPECT_GT(Differing(passing, blow, -4.0f, -0.6f, -0.1f, 0.1f) +
                Differing(passing, blow, -4.0f, -0.6f, 0.0f, 2.5f),
            15);
}

}  // namespace
}  // namespace korvane::engine
