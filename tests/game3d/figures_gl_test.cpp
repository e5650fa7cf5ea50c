// The game's pieces drawn by the OpenGL device (needs the test display) on the generated board:
// the goblin walks from e2 to e4 through its walk frames with its footfalls, and a static pawn
// pushed over the board's edge topples and falls. Pictures are saved.
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "engine/stop_watch.h"
#include "game3d/figure.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/scene/gl_scene.h"
#include "tests/support/wait.h"

namespace korvane::game3d {
namespace {

using namespace korvane::engine;

class FiguresOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Data/goblin.md2", "Data/bauer0.x", "Textures/h2.jpg"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    scene_.Start();
    ASSERT_TRUE(scene_.Engine().Initialized);
    TEngine& e = scene_.Engine();
    const float cell = 0.54f, side = 11 * cell;
    BoardTerrain = e.CreateTerrain("h2.jpg", "", D3DXVECTOR3(-side / 2, 0, -side / 2), 0, cell, cell,
                                   8, 8, 1, 1, true, false, 3);
    ASSERT_GE(BoardTerrain, 0);
    e.Terrains[std::size_t(BoardTerrain)]->SetTexture(std::string("white1.jpg"));
    TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
    lamp.Light.Attenuation0 = 1;
    lamp.Light.Range = 60;
    lamp.SetPosition(D3DVECTOR{-1.5f, 4, -2});
    lamp.Apply();
    const D3DXVECTOR3 centre(1.2f, -0.5f, -1.4f);  // between the goblin's way and the board's edge
    e.SetCameraMode(1, &centre, -1, KindNone);
    e.SetCameraEye(D3DXVECTOR3(1.2f, 5.0f, -12.0f));
    e.CameraOrbitCommand(0);
    e.OnFrame = [](TEngine*) {
      UpdateODEWorld();
      for (auto& f : Figures) f->Update();
    };
  }
  void TearDown() override {
    DestroyPhysics();
    Figures.clear();
    PhysicsOn = 0;
    BoardTerrain = -1;
  }
  TFigur* Add(TPos square, bool goblin) {
    Figures.emplace_back();
    Figures.back() = std::make_unique<TFigur>(square, KindPawn);
    TFigur* f = Figures.back().get();
    TEngine& e = scene_.Engine();
    if (goblin) {
      f->SetModel(1, 5, e.CreateMD2Object("goblin.md2", "md2goblinw.jpg", D3DVECTOR{}, D3DVECTOR{}, 1.0f, 0));
      f->SetScale(D3DXVECTOR3(0.012f, 0.012f, 0.012f));
    } else {
      const float s = 0.0032f;
      const int32_t i = e.CreateObject("bauer0.x", D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{s, s, s}, 0, 0, 3, 0.5f);
      e.Objects[std::size_t(i)]->SetTexture(std::string("white1.jpg"));
      f->SetModel(0, 0, i);
    }
    f->SetSquare(square);
    return f;
  }
  // Renders while keepGoing holds, at most for the tests' common bound of real time (a guard
  // against a hang); the frames rendered.
  template <class F>
  int RenderWhile(F keepGoing) {
    const auto end = std::chrono::steady_clock::now() + korvane::test::WaitBound();
    int frames = 0;
    while (keepGoing() && std::chrono::steady_clock::now() < end) {
      scene_.Engine().Render();
      ++frames;
    }
    return frames;
  }

  GlScene scene_{320, 240};
};

int64_t walkClock = 0;
int64_t WalkClock() { return walkClock; }

TEST_F(FiguresOnScreen, TheGoblinWalksFromE2ToE4WithItsFootfalls) {
  TFigur* goblin = Add(TPos{4, 6}, true);
  auto* md2 = scene_.Engine().MD2Objects[std::size_t(goblin->MD2Index)];
  // The engine moves by the frame time: frames of a fixed 1/60 s, so that every half of the walk
  // cycle is drawn however slowly the machine renders.
  walkClock = ClockTicks();  // on from the steady clock's reading
  SetClockSource(WalkClock);
  struct SteadyAgain {
    ~SteadyAgain() { SetClockSource(nullptr); }
  } steadyAgain;
  auto render = [&] {
    walkClock += 16'666'667;
    scene_.Engine().Render();
  };
  for (int i = 0; i < 12; ++i) render();
  goblin->SetAnimSpeed(12.0f);  // several steps of the walk cycle on the way
  goblin->MoveToSquare(TPos{4, 4}, true, 0.5f);
  ASSERT_EQ(goblin->AnimState, 2);
  render();  // the instance takes its walk frames at its first draw
  float lowest = 1e9f, highest = -1e9f;
  int footfalls = 0;
  uint8_t foot = goblin->StepFoot;
  bool saved = false;
  RenderWhile(
      [&] {
        walkClock += 16'666'667;
        if (goblin->IsMoving()) {
          lowest = std::min(lowest, md2->Frame);
          highest = std::max(highest, md2->Frame);
        }
        footfalls += goblin->StepFoot != foot;
        foot = goblin->StepFoot;
        if (!saved && goblin->Position.z > scene_.Engine().Terrains[0]->GetCellPoint(TPos{4, 5}, 1).z) {
          scene_.Save(scene_.ReadBackBuffer(), "figures_goblin_walk.png");
          saved = true;
        }
        return goblin->IsMoving();
      });
  EXPECT_FALSE(goblin->IsMoving());
  EXPECT_EQ(goblin->GetSquare(), (TPos{4, 4}));
  EXPECT_EQ(goblin->AnimState, 0);
  EXPECT_GE(lowest, 10.0f);  // the walk row of the default table, 15 blending back into 10
  EXPECT_LT(highest, 16.0f);
  // A foot is heard when a drawn frame lands on the other half of the walk cycle (half a second
  // at this speed).
  EXPECT_GE(footfalls, 2);
}

int64_t fallClock = 0;
int64_t FallClock() { return fallClock; }

TEST_F(FiguresOnScreen, AStaticPawnPushedOverTheEdgeTopplesAndFalls) {
  TFigur* pawn = Add(TPos{7, 6}, false);
  PhysicsOn = 1;
  CreatePhysics();
  ASSERT_NE(pawn->Body, nullptr);
  // The physics steps by the frame time: frames of a fixed 1/60 s, so that a slow machine's long
  // frames do not make other, coarser steps (the fall then ended upright on a loaded machine).
  SetClockSource(FallClock);
  dBodySetLinearVel(pawn->Body, 1.5, 0.5, 0);
  dBodySetAngularVel(pawn->Body, 0, 0, -4);
  bool saved = false;
  RenderWhile(
      [&] {
        fallClock += 16'666'667;
        if (!saved && pawn->Position.x > 3.1f) {
          scene_.Save(scene_.ReadBackBuffer(), "figures_pawn_falls.png");
          saved = true;
        }
        return pawn->Position.y > -5.5f;
      });
  SetClockSource(nullptr);
  EXPECT_LT(pawn->Position.y, -5.0f) << "it fell to the floor";
  const D3DXVECTOR3 up(pawn->RotationMatrix._21, pawn->RotationMatrix._22, pawn->RotationMatrix._23);
  EXPECT_LT(up.y, 0.9f) << "and is no longer upright";
  EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace korvane::game3d
