// The older build's fence images and grass on the OpenGL device (needs the test display), saved
// in build/artifacts: a back-to-back pair of "zaun.bmp" images seen from both sides, the eight
// fence walls of the graveyard, and two frames of a swaying grass field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "d3d8/engine.h"
#include "d3d8/image.h"
#include "d3d8/image_array.h"
#include "d3d8/light.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kImageWidth = 320, kImageHeight = 240;
constexpr float kPi = 3.14159265358979f;

bool Dark(DWORD p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 12; }

class OlderImagesGl : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) / ("d3d8_images_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    ASSERT_TRUE(engine_->Init(panel_));
    engine_->BackgroundColor = 0xFF000000;
  }
  void TearDown() override {
    engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    std::filesystem::remove_all(home_);
  }
  std::vector<DWORD> Frame() {
    engine_->Render();  // presents the previous frame first
    engine_->Render();
    return window_.ReadBackBuffer(Inner(engine_->Device));
  }
  void Fence(const D3DXVECTOR3& At, float Yaw) {
    engine::TAnimInfo fence;
    fence.Mode = 1;
    fence.FrameCount = fence.Columns = fence.Rows = 1;
    fence.TextureName = "zaun.bmp";
    fence.ColourKeyed = 1;
    ASSERT_GE(engine_->CreateAnimatedImage(At, {0, Yaw, 0}, {fence}, 4.5f, 0.6f, 0, 0, 0, 0, 4, 1), 0);
  }
  // Pixels of the wall's band (rows Top .. Bottom) that show the fence and that show the gaps.
  static void Count(const std::vector<DWORD>& p, int Top, int Bottom, int& Fence, int& Gaps) {
    Fence = Gaps = 0;
    for (int y = Top; y < Bottom; ++y)
      for (int x = 0; x < kImageWidth; ++x) (Dark(p[std::size_t(y * kImageWidth + x)]) ? Gaps : Fence)++;
  }

  std::filesystem::path home_;
  GlWindow window_{kImageWidth, kImageHeight};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

TEST_F(OlderImagesGl, ABackToBackFencePairShowsFromBothSidesWithItsGapsClear) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Textures/zaun.bmp").empty())
    GTEST_SKIP() << "Textures/zaun.bmp is missing: assetgen has not run";
  Fence({-0.8f, -0.5f, -2.5f}, 0);
  Fence({-0.8f, -0.5f, -2.5f}, kPi);
  for (const bool outside : {true, false}) {
    // Level with the fence's middle, 6 units off: the fence spans the middle rows.
    engine_->SetCameraEyeRotation({-0.8f, 0.1f, outside ? -8.5f : 3.5f}, {0, outside ? 0 : kPi, 0});
    const std::vector<DWORD> p = Frame();
    window_.Save(p, outside ? "d3d8_fence_outside.png" : "d3d8_fence_inside.png");
    int fence = 0, gaps = 0;
    Count(p, kImageHeight / 3, 2 * kImageHeight / 3, fence, gaps);
    EXPECT_GT(fence, kImageWidth * 10) << (outside ? "outside" : "inside");
    EXPECT_GT(gaps, kImageWidth * 10) << (outside ? "outside" : "inside");
  }
  // One image alone is culled from behind: the pair is what makes a wall of both sides.
  engine_->DeleteObject(KindImage, 1);
  engine_->SetCameraEyeRotation({-0.8f, 0.1f, 3.5f}, {0, kPi, 0});
  int fence = 0, gaps = 0;
  Count(Frame(), kImageHeight / 3, 2 * kImageHeight / 3, fence, gaps);
  EXPECT_EQ(fence, 0);
}

TEST_F(OlderImagesGl, TheGraveyardsEightFenceImagesStandAsFourWalls) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Textures/zaun.bmp").empty())
    GTEST_SKIP() << "Textures/zaun.bmp is missing: assetgen has not run";
  const struct {
    D3DXVECTOR3 at;
    float yaw;
  } walls[] = {{{-0.8f, -0.5f, -2.5f}, 0},   {{-0.8f, -0.5f, -2.5f}, kPi}, {{-5.2f, -0.5f, 2}, kPi / 2},
               {{-5.2f, -0.5f, 2}, -kPi / 2}, {{-0.8f, -0.5f, 6.4f}, 0},    {{-0.8f, -0.5f, 6.4f}, kPi},
               {{3.7f, -0.5f, 2}, kPi / 2},   {{3.7f, -0.5f, 2}, -kPi / 2}};
  for (const auto& w : walls) Fence(w.at, w.yaw);
  engine_->SetCameraEyeRotation({-0.75f, 11.0f, -31.0f}, {0.33f, 0, 0});
  const std::vector<DWORD> p = Frame();
  window_.Save(p, "d3d8_fence_walls.png", 2);
  // The near and the far wall both show across the middle of the picture.
  int fence = 0, gaps = 0;
  Count(p, kImageHeight / 4, 3 * kImageHeight / 4, fence, gaps);
  EXPECT_GT(fence, kImageWidth * 20);
}

TEST_F(OlderImagesGl, TwoFramesOfAGrassFieldDifferAtTheTopsOfTheTufts) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Textures/d3d8/pgrass1.jpg").empty())
    GTEST_SKIP() << "Textures/d3d8/pgrass1.jpg is missing: assetgen has not run";
  const int32_t light = engine_->CreateLight("sun");
  engine_->Lights[std::size_t(light)]->SetDirection({0, -1, 1});
  engine_->Lights[std::size_t(light)]->SetDiffuse({1, 1, 1, 1});
  engine_->Lights[std::size_t(light)]->SetAmbient({1, 1, 1, 1});
  engine_->Lights[std::size_t(light)]->Apply();
  engine_->Lights[std::size_t(light)]->Enable(true);
  // Five tufts of 1 x 1 on the line z = 0, bases at y = -0.5.
  engine_->CreateImageArray({-2, -0.5f, 0}, {2, -0.5f, 0}, 5, 1, 0, 5.0f, 0);
  engine_->SetCameraEyeRotation({0, 0, -9}, {0, 0, 0});
  const std::vector<DWORD> first = Frame();
  usleep(400000);
  const std::vector<DWORD> second = Frame();
  window_.Save(first, "d3d8_grass_first.png", 2);
  window_.Save(second, "d3d8_grass_second.png", 2);
  // The tufts' rows: from their tops down to their bases.
  int top = kImageHeight, bottom = 0;
  for (int y = 0; y < kImageHeight; ++y)
    for (int x = 0; x < kImageWidth; ++x)
      if (!Dark(first[std::size_t(y * kImageWidth + x)])) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_LT(top, bottom);
  // Where the lit pixels of a row begin and end: the tops lean, the bases stay where they are.
  const auto edges = [&](const std::vector<DWORD>& p, int y) {
    std::vector<int> e;
    bool inside = false;
    for (int x = 0; x < kImageWidth; ++x) {
      const bool lit = !Dark(p[std::size_t(y * kImageWidth + x)]);
      if (lit != inside) e.push_back(x);
      inside = lit;
    }
    return e;
  };
  const auto moved = [&](int y) {
    const std::vector<int> a = edges(first, y), b = edges(second, y);
    if (a.size() != b.size()) return 1000;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
  };
  const int h = bottom - top;
  int tops = 0;
  for (int y = top; y < top + h / 4; ++y) tops = std::max(tops, moved(y));
  EXPECT_GE(tops, 2);
  EXPECT_LE(moved(bottom - 1), 1);
}

}  // namespace
}  // namespace korvane::d3d8
