// The older build's catalogue effects on the OpenGL device (needs the test display) with the
// generated pictures, the test's own clock (50 ms a frame) and a seeded generator, pictures
// saved in build/artifacts: two laser beams aimed at a box stop at it, and an ice cloud beside
// a fire cloud whose puffs turn to grey smoke at the cloud's top in the older half of their life.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "d3d8/engine.h"
#include "d3d8/particle_canons.h"
#include "d3d8/particle_params.h"
#include "engine/stop_watch.h"
#include "platform/d3d8/bridge.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kEffectsWidth = 320, kEffectsHeight = 240;
int64_t gEffectsClock = 0;
int64_t EffectsClock() { return gEffectsClock; }

int RedOf(DWORD p) { return int((p >> 16) & 0xFF); }
int Green(DWORD p) { return int((p >> 8) & 0xFF); }
int Blue(DWORD p) { return int(p & 0xFF); }

class OlderEffectsGl : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) /
            ("d3d8_effects_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    gEffectsClock = 1'000'000'000;
    engine::SetClockSource(&EffectsClock);
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    ASSERT_TRUE(engine_->Init(panel_));
    engine_->BackgroundColor = 0xFF000000;
    std::srand(777);
  }
  void TearDown() override {
    engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    engine::SetClockSource(nullptr);
    std::filesystem::remove_all(home_);
  }
  // Frames of 50 ms; the pixels of the last one.
  std::vector<DWORD> Frames(int Count) {
    for (int i = 0; i < Count; ++i) {
      gEffectsClock += 50'000'000;
      engine_->Render();
    }
    engine_->Render();  // presents the last frame drawn; its pixels are read before the next
    return window_.ReadBackBuffer(Inner(engine_->Device));
  }
  std::pair<int, int> ScreenOf(const D3DXVECTOR3& P) const {
    D3DXMATRIX view(engine_->View), projection(engine_->Projection), both;
    d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
    D3DXVECTOR3 ndc;
    d3dx8::D3DXVec3TransformCoord(&ndc, &P, &both);
    return {int((ndc.x + 1) / 2 * kEffectsWidth), int((1 - ndc.y) / 2 * kEffectsHeight)};
  }

  std::filesystem::path home_;
  GlWindow window_{kEffectsWidth, kEffectsHeight};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

// Sums over the lit pixels of a screen rectangle.
struct Area {
  long r = 0, g = 0, b = 0, rows = 0;
  int lit = 0;
  double MeanRow() const { return lit ? double(rows) / lit : 0; }
};
Area Measure(const std::vector<DWORD>& p, int Left, int Top, int Right, int Bottom) {
  Area a;
  for (int y = std::max(Top, 0); y < std::min(Bottom, kEffectsHeight); ++y)
    for (int x = std::max(Left, 0); x < std::min(Right, kEffectsWidth); ++x) {
      const DWORD c = p[std::size_t(y * kEffectsWidth + x)];
      if (RedOf(c) + Green(c) + Blue(c) < 24) continue;
      ++a.lit;
      a.r += RedOf(c), a.g += Green(c), a.b += Blue(c), a.rows += y;
    }
  return a;
}

TEST_F(OlderEffectsGl, TwoLaserBeamsAimedAtABoxStopThere) {
  // Seen from the side (the view is narrow: from 16 units away it spans x -2.9 .. 1.9): the
  // beams run from left to right toward a box around x 0.5 .. 1.
  engine_->SetCameraEyeRotation({-0.5f, 0.5f, -16}, {0, 0, 0});
  TParticleParams aim;
  aim.Direction = D3DXVECTOR3(1, 0, 0);
  aim.TargetBox = engine::MakeBox(0.5f, 1.0f, -1, 2, -0.2f, 0.2f);
  aim.Color = 0xFF5096FF;
  // Emit mode 1: a stopped shot is removed, new ones keep coming every 200 ms.
  for (const float y : {0.3f, 0.7f})
    ASSERT_GE(engine_->CreateParticleEffect({-2, y, 0}, 24, 1, &aim), 0);
  engine_->CreateBox({0.75f, 0.5f, 0}, {0, 0, 0}, {0.5f, 3, 0.4f}, 0xFFFFE020);
  Frames(40);  // 2 s: every shot so far has reached the box
  // Up to the box's front seen at its far face, from its back seen at its near face and a
  // shot's size on.
  const int emitter = ScreenOf({-2, 0, 0}).first, front = ScreenOf({0.5f, 0, 0.2f}).first - 2;
  const int beyond = ScreenOf({1.15f, 0, -0.2f}).first;
  const int rows[] = {ScreenOf({0, 0.3f, 0}).second, ScreenOf({0, 0.7f, 0}).second};
  // Frame by frame for 0.6 s, about three shots a beam reaching the box: none gets past it.
  std::vector<DWORD> p;
  for (int frame = 0; frame < 12; ++frame) {
    p = Frames(1);
    for (const int row : rows)
      EXPECT_EQ(Measure(p, beyond, row - 4, kEffectsWidth, row + 5).lit, 0) << "past the box";
  }
  window_.Save(p, "d3d8_effects_laser_box.png", 2);
  for (const int row : rows) {
    const Area beam = Measure(p, emitter, row - 4, front, row + 5);
    EXPECT_GT(beam.lit, 10) << "shots on their way";
    // The flame picture in the blue shot colour: its own orange (blue under a third of red)
    // turned blue-grey.
    EXPECT_GT(beam.b * 10, beam.r * 6) << "in the shot colour";
  }
  // Nothing between the beams either: each stays on its line.
  const int between = ScreenOf({0, 0.5f, 0}).second;
  EXPECT_EQ(Measure(p, emitter, between - 2, front, between + 2).lit, 0);
}

TEST_F(OlderEffectsGl, AnIceCloudBesideAFireCloudWhoseOlderPuffsRiseAsGreySmoke) {
  engine_->SetCameraEyeRotation({0, 0.45f, -6}, {0, 0, 0});
  ASSERT_GE(engine_->CreateParticleEffect({-0.7f, 0, 0}, 15, 0, nullptr), 0);
  ASSERT_GE(engine_->CreateParticleEffect({0.7f, 0, 0}, 16, 0, nullptr), 0);
  const int middle = ScreenOf({0, 0, 0}).first;
  const int top = ScreenOf({0, 1.4f, 0}).second, bottom = ScreenOf({0, -0.5f, 0}).second;

  const std::vector<DWORD> young = Frames(30);  // 1.5 s: every puff in its younger half
  window_.Save(young, "d3d8_effects_clouds.png", 2);
  const Area ice = Measure(young, 0, top, middle, bottom);
  const Area fire = Measure(young, middle, top, kEffectsWidth, bottom);
  ASSERT_GT(ice.lit, 300);
  ASSERT_GT(fire.lit, 300);
  EXPECT_GT(ice.b, ice.r * 13 / 10) << "pale blue";
  EXPECT_GT(fire.r, fire.b * 2) << "red to yellow";

  const std::vector<DWORD> old = Frames(40);  // 3.5 s: past half their life of 5 s
  window_.Save(old, "d3d8_effects_clouds_smoke.png", 2);
  const Area smoke = Measure(old, middle, top, kEffectsWidth, bottom);
  ASSERT_GT(smoke.lit, 50);
  EXPECT_LT(std::abs(smoke.r - smoke.b), smoke.r / 8) << "grey";
  EXPECT_LT(std::abs(smoke.r - smoke.g), smoke.r / 8) << "grey";
  EXPECT_LT(smoke.MeanRow(), fire.MeanRow() - 5) << "risen toward the cloud's top";
  EXPECT_GT(Measure(old, 0, top, middle, bottom).b, 0) << "the ice cloud is still there";
}

}  // namespace
}  // namespace korvane::d3d8
