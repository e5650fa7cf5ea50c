// The older game on the null device: an engine with the board terrain from the generated
// height.bmp, the 32 figures on their start cells, the scene hooks installed, a default host of
// its own and the game's globals at their start values. Frames advance the test's clock by
// FrameStep and, when asked, update every figure; an arrival ends the wait for that figure.
#pragma once

#include <memory>
#include <vector>

#include "chess/board.h"
#include "chess/hooks.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/move_animation.h"
#include "d3d8/new_game.h"
#include "d3d8/scene_hooks.h"
#include "d3d8/scene_services.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

// The test's clock counts nanoseconds; a frame takes 20 ms of it.
constexpr int64_t Millisecond = 1000000;
constexpr int64_t FrameStep = 20 * Millisecond;
bool gUpdateFigures = false;       // frames move the figures (as the game tick does)
int32_t gFrames = 0;

void TestFrame(TEngine*) {
  gNow += FrameStep;
  ++gFrames;
  if (gUpdateFigures)
    for (std::size_t i = 0; i < Figures.size(); ++i)
      if (Figures[i]) Figures[i]->Update();
}

// What the game's arrival routine does for the wait.
void TestArrived(uint8_t, int32_t index, TPos&) {
  if (AwaitedIndex == index) EndAnimationWait();
}

class OlderGameTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    chess::ClearHooks();
    SetGameHost(&host_);
    Figures.clear();
    PhysicsOn = 0;
    Mode3D = 1;
    CurrentPieceSet = 1;
    PieceSize = 1.3f;
    SoundOn = 1;
    TeachingMode = 1;
    StartViewSide = 1;
    SceneReady = 0;
    ResizePending = 0;
    gUpdateFigures = false;
    gFrames = 0;
    GameCallbacks = TGameCallbacks{};
    InstallSceneHooks();
  }
  void TearDown() override {
    Figures.clear();
    chess::ClearHooks();
    SetGameHost(nullptr);
    GameCallbacks = TGameCallbacks{};
    TheEngine = nullptr;
    OlderEngineTest::TearDown();
  }

  // An engine on a 640 x 480 panel with the game's board as its first terrain and the frame
  // callback of the test; the new-game state of the chess logic.
  TEngine& MakeScene() {
    Construct();
    panel_ = MakePanel(640, 480);
    EXPECT_TRUE(engine_->Init(panel_));
    auto* heightmap = new vcl::TBitmap;
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
    EXPECT_EQ(engine_->CreateTerrain(heightmap, "", D3DXVECTOR3(-3.025f, -0.12f, -0.048f),
                                     0.00001f, 0.2f, 0.2f, 3, 3, 1, 1),
              0);
    engine_->OnFrame = &TestFrame;
    chess::InitGameState();
    return *engine_;
  }

  // A figure of a kind and colour standing on a cell, as the scene makes them.
  TFigur& StandFigure(uint8_t kind, int8_t colour, TPos cell) {
    Figures.emplace_back();
    Figures.back() = std::make_unique<TFigur>(cell, kind);
    TFigur& f = *Figures.back();
    f.Index = int32_t(Figures.size()) - 1;
    f.SetColor(colour);
    f.SetSquare(cell);
    f.SetMoveSpeed(3.0f);
    f.OnArrive = &TestArrived;
    return f;
  }
  // The same with a static model of its own (an .x object).
  TFigur& AddModelFigure(uint8_t kind, int8_t colour, TPos cell) {
    TFigur& f = StandFigure(kind, colour, cell);
    const int32_t object = engine_->CreateObject("bauer0.x", f.GetPosition(), D3DXVECTOR3(0, 0, 0),
                                                 D3DXVECTOR3(1, 1, 1), 0, 1);
    EXPECT_GE(object, 0);
    f.SetModel(FigureModelX, object);
    f.SetSquare(cell);
    return f;
  }
  TD3DObject* ModelOf(const TFigur& f) {
    uint8_t kind = 0;
    const int32_t i = f.GetModel(kind);
    if (kind != FigureModelX || i < 0 || i >= int32_t(engine_->Objects.size())) return nullptr;
    return engine_->Objects[std::size_t(i)];
  }
  bool Highlighted(const TFigur& f) {
    const TD3DObject* o = ModelOf(f);
    EXPECT_NE(o, nullptr) << "the figure has its model";
    return o && o->Highlight;
  }
  bool Visible(const TFigur& f) {
    const TD3DObject* o = ModelOf(f);
    EXPECT_NE(o, nullptr) << "the figure has its model";
    return o && o->GetVisible();
  }
  // The 32 figures on their start cells: Black's (rows 1 and 2), then White's (rows 8 and 7).
  void AddStartFigures() {
    static constexpr uint8_t back[8] = {FigRook, FigKnight, FigBishop, FigQueen,
                                        FigKing, FigBishop, FigKnight, FigRook};
    for (int8_t colour : {int8_t(-1), int8_t(1)}) {
      const int32_t pieces = colour == 1 ? 8 : 1, pawns = colour == 1 ? 7 : 2;
      for (int32_t x = 0; x < 8; ++x) StandFigure(back[x], colour, TPos{x, pieces});
      for (int32_t x = 0; x < 8; ++x) StandFigure(FigPawn, colour, TPos{x, pawns});
    }
  }
  TFigur& FigureOn(TPos cell) {
    const int32_t i = FindFigureAt(cell).Index;
    EXPECT_GE(i, 0) << "a figure on " << cell.X << ", " << cell.Y;
    return *Figures[std::size_t(i < 0 ? 0 : i)];
  }

  TDefaultHost host_;
};

}  // namespace
}  // namespace korvane::d3d8
