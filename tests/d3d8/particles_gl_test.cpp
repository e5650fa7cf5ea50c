// The older build's particle systems on the OpenGL device (needs the test display), with the
// test's own clock (50 ms a frame) and a seeded generator, pictures saved in build/artifacts:
// a fire under a plain white picture (its colours are the kind's own), the same fire drawn
// particle by particle and batched, and a smoke flying to a board square and staying there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "d3d8/engine.h"
#include "d3d8/particle_kinds.h"
#include "d3d8/terrain.h"
#include "engine/stop_watch.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kParticlesWidth = 320, kParticlesHeight = 240;
int64_t gParticleClock = 0;
int64_t ParticleClock() { return gParticleClock; }

int R(DWORD p) { return int((p >> 16) & 0xFF); }
int G(DWORD p) { return int((p >> 8) & 0xFF); }
int B(DWORD p) { return int(p & 0xFF); }

bool gArrived = false;
void Arrived(uint8_t, int32_t, TPos&) { gArrived = true; }

class OlderParticlesGl : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) /
            ("d3d8_particles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    gParticleClock = 1'000'000'000;
    engine::SetClockSource(&ParticleClock);
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    ASSERT_TRUE(engine_->Init(panel_));
    engine_->BackgroundColor = 0xFF000000;
    std::srand(424242);
  }
  void TearDown() override {
    TParticlesystem::BatchDraws = false;
    engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    engine::SetClockSource(nullptr);
    std::filesystem::remove_all(home_);
  }
  template <class T>
  T* Put(T* S) {
    const int32_t slot = TakeFreeSlot(engine_->ParticleSystems);
    engine_->ParticleSystems[std::size_t(slot)] = S;
    S->EngineIndex = slot;
    return S;
  }
  // Frames of 50 ms; the pixels of the last one.
  std::vector<DWORD> Frames(int Count) {
    for (int i = 0; i < Count; ++i) {
      gParticleClock += 50'000'000;
      engine_->Render();
    }
    engine_->Render();  // presents the last frame drawn; its pixels are read before the next
    return window_.ReadBackBuffer(Inner(engine_->Device));
  }
  // A white disc fading to its rim on black: the kind's colours show as they are.
  int32_t WhiteDisc() {
    vcl::TBitmap disc(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f) / 15.5f;
        const int v = d >= 1 ? 0 : int(255 * (1 - d * d));
        disc.Canvas()->SetPixels(x, y, vcl::RGB(v, v, v));
      }
    vcl::TBitmap* picture = &disc;
    return engine_->CreateTextureFromBitmap(picture, "white disc", 1, 0, 0, 0);
  }
  // The pixel row of world height Y above the origin in the last frame's view.
  int RowOf(float Y) const { return ScreenOf({0, Y, 0}).second; }
  std::pair<int, int> ScreenOf(const D3DXVECTOR3& P) const {
    D3DXMATRIX view(engine_->View), projection(engine_->Projection), both;
    d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
    D3DXVECTOR3 ndc;
    d3dx8::D3DXVec3TransformCoord(&ndc, &P, &both);
    return {int((ndc.x + 1) / 2 * kParticlesWidth), int((1 - ndc.y) / 2 * kParticlesHeight)};
  }

  std::filesystem::path home_;
  GlWindow window_{kParticlesWidth, kParticlesHeight};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

// Sums over the lit pixels of rows Top .. Bottom.
struct Band {
  long r = 0, g = 0, b = 0;
  int lit = 0, brightestGrey = 0, colouredGreys = 0;
};
Band MeasureBand(const std::vector<DWORD>& p, int Top, int Bottom) {
  Band band;
  for (int y = std::max(Top, 0); y < std::min(Bottom, kParticlesHeight); ++y)
    for (int x = 0; x < kParticlesWidth; ++x) {
      const DWORD c = p[std::size_t(y * kParticlesWidth + x)];
      if (R(c) + G(c) + B(c) < 6) continue;
      ++band.lit;
      band.r += R(c), band.g += G(c), band.b += B(c);
      if (std::max({R(c), G(c), B(c)}) - std::min({R(c), G(c), B(c)}) > 3) ++band.colouredGreys;
      band.brightestGrey = std::max(band.brightestGrey, R(c));
    }
  return band;
}

TEST_F(OlderParticlesGl, AFireRisesYellowIntoRedAndTurnsToGreySmokeAboveHalfItsHeight) {
  Put(new TParticleFire(*engine_, {0, 0, 0}, 50, 0.1f, 1.0f, 5000, WhiteDisc(), 0));
  engine_->SetCameraEyeRotation({0, 0.55f, -7}, {0, 0, 0});
  const std::vector<DWORD> p = Frames(80);  // 4 s: flames have risen through and started again
  window_.Save(p, "d3d8_particles_fire.png", 2);
  // Rows grow downward: the band from height a up to height b is rows RowOf(b) .. RowOf(a).
  const Band low = MeasureBand(p, RowOf(0.2f), RowOf(0.0f));
  const Band middle = MeasureBand(p, RowOf(0.45f), RowOf(0.3f));
  const Band smoke = MeasureBand(p, RowOf(1.1f), RowOf(0.75f));
  ASSERT_GT(low.lit, 200);
  ASSERT_GT(middle.lit, 100);
  ASSERT_GT(smoke.lit, 100);
  // Warm flames: red leads, blue far behind; yellower low, redder toward half the height.
  EXPECT_GT(low.r, low.b * 2);
  EXPECT_GT(middle.r, middle.b * 2);
  EXPECT_GT(double(low.g) / double(low.r), double(middle.g) / double(middle.r) + 0.05);
  // Above half the height only grey puffs: each adds at most 20 a channel, so brighter greys
  // are puffs overlapping.
  EXPECT_EQ(smoke.colouredGreys, 0);
  EXPECT_GE(smoke.brightestGrey, 35);
}

TEST_F(OlderParticlesGl, OneDrawPerSystemGivesTheSamePixelsAsOneDrawPerParticle) {
  const int32_t disc = WhiteDisc();
  engine_->SetCameraEyeRotation({0, 0.4f, -5}, {0, 0, 0});
  std::vector<DWORD> pictures[2];
  for (const bool batched : {false, true}) {
    TParticlesystem::BatchDraws = batched;
    std::srand(99);
    engine_->TotalTime = 0;
    Put(new TParticleFire(*engine_, {0, 0, 0}, 50, 0.1f, 1.0f, 5000, disc, 0));
    Put(new TParticleMagic(*engine_, {0.5f, 0, 0}, 20, 0.3f, 0.5f, 3000, disc, 0));
    Put(new TParticleSmoke(*engine_, {-0.5f, 0, 0}, {0, 1, 0}, 15, 0.5f, disc, 0, 1));
    pictures[batched] = Frames(20);
    for (int32_t i = 0; i < int32_t(engine_->ParticleSystems.size()); ++i)
      engine_->DeleteObject(KindParticleSystem, i);
  }
  window_.Save(pictures[1], "d3d8_particles_batched.png", 2);
  int lit = 0, differing = 0;
  for (std::size_t i = 0; i < pictures[0].size(); ++i) {
    lit += (pictures[0][i] & 0xFFFFFF) != 0;
    differing += (pictures[0][i] & 0xFFFFFF) != (pictures[1][i] & 0xFFFFFF);
  }
  EXPECT_GT(lit, 500);
  EXPECT_EQ(differing, 0);
}

TEST_F(OlderParticlesGl, ASmokeFliesToABoardSquareAndStaysThere) {
  // A board of 8 x 8 plain dark squares, as the game places it.
  vcl::TBitmap square(8, 8);
  square.Canvas()->Brush()->SetColor(vcl::RGB(40, 30, 25));
  square.Canvas()->FillRect(vcl::TRect(0, 0, 8, 8));
  vcl::TBitmap* picture = &square;
  const int32_t texture = engine_->CreateTextureFromBitmap(picture, "square", 0, 0, 0, 0);
  vcl::TBitmap* map = new vcl::TBitmap(27, 27);
  map->Canvas()->Brush()->SetColor(vcl::clBlack);
  map->Canvas()->FillRect(vcl::TRect(0, 0, 27, 27));
  ASSERT_EQ(engine_->CreateTerrain(map, "", {-3.025f, -0.12f, -0.048f}, 0.00001f, 0.2f, 0.2f, 3,
                                   3, 1, 1),
            0);
  TD3DTerrain& board = *engine_->Terrains[0];
  for (int32_t c = 0; c < board.ColumnCount; ++c)
    for (int32_t r = 0; r < board.RowCount; ++r) board.SetCellInfo(TPos{c, r}, texture, 0);
  engine_->SetCameraEyeRotation({-0.5f, 8.5f, -9.5f}, {0.62f, 0, 0});
  const std::vector<DWORD> empty = Frames(1);

  const D3DXVECTOR3 start = board.GetCellPoint({3, 0}, 1), target = board.GetCellPoint({5, 6}, 1);
  auto* smoke = Put(new TParticleSmoke(*engine_, start, {0, 1, 0}, 15, 0.5f, WhiteDisc(), 0, 0));
  smoke->SetVelocityScale({3, 3, 3});
  smoke->OnArrive = &Arrived;
  gArrived = false;
  smoke->FlyToCell({5, 6}, 1.5f);
  ASSERT_TRUE(smoke->Flying);
  EXPECT_EQ(smoke->TargetCell, (TPos{5, 6}));
  for (int frame = 0; frame < 200 && !gArrived; ++frame) Frames(1);
  ASSERT_TRUE(gArrived);
  EXPECT_FALSE(smoke->Flying);
  const D3DXVECTOR3 stop = smoke->Position;
  EXPECT_LT(engine::VecLength(stop - target), 0.25f + 1.5f * 0.05f);
  const std::vector<DWORD> there = Frames(40);
  EXPECT_EQ(smoke->Position, stop) << "it stays";
  window_.Save(there, "d3d8_particles_flight.png", 2);
  // The square it reached is brighter than the empty board there; where it started, unchanged.
  const auto brighter = [&](const D3DXVECTOR3& at) {
    const auto [cx, cy] = ScreenOf(at);
    int count = 0;
    for (int y = std::max(cy - 25, 0); y < std::min(cy + 5, kParticlesHeight); ++y)
      for (int x = std::max(cx - 12, 0); x < std::min(cx + 12, kParticlesWidth); ++x) {
        const std::size_t i = std::size_t(y * kParticlesWidth + x);
        count += R(there[i]) > R(empty[i]) + 30;
      }
    return count;
  };
  EXPECT_GT(brighter(target), 20);
  EXPECT_EQ(brighter(start), 0);
}

}  // namespace
}  // namespace korvane::d3d8
