// Moves shown on the null device: the figure fixture's board and pieces with the scene's arrival
// and near events, an engine clock that each rendered frame advances by 20 ms, the captured-piece
// places of a new game, and a record of the fight effects the scene makes.
#pragma once

#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/hooks.h"
#include "engine/particle_params.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/scene_hooks.h"
#include "tests/game3d/figure_fixture.h"

namespace korvane::game3d::testing {

struct MadeEffect {
  uint8_t kind = 0;
  int32_t index = -1;
  D3DXVECTOR3 at{0, 0, 0};
  uint8_t emit = 0;
  bool params = false;
  TParticleParams values;
  double time = 0;
};

inline std::vector<MadeEffect> madeEffects;
inline constexpr int64_t FrameTicks = 20'000'000;  // 20 ms

class MoveTest : public FigureTest {
 protected:
  void SetUp() override {
    FigureTest::SetUp();
    chess::ClearHooks();
    InstallSceneHooks();
    madeEffects.clear();
    SceneEffectObserver = [](const TSceneEffect& e) {
      MadeEffect m{e.Kind, e.Index, e.Position, e.EmitMode, e.HasParams, {}, TheEngine->GetTime()};
      if (e.Params) m.values = *e.Params;
      madeEffects.push_back(m);
    };
    engine_->OnFrame = [](TEngine*) {
      FakeNow += FrameTicks;
      for (auto& f : Figures)
        if (f) f->Update();
    };
    for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack}) {
      static const uint8_t kinds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 2, 2, 5, 4};
      for (int i = 0; i < 16; ++i) (*places)[std::size_t(i)] = chess::TCapturedSlot{-1, kinds[i]};
    }
    chess::SideToMove = chess::White;
    WhitePieceSet = BlackPieceSet = 2;
    Mode3D = 1;
    WaitFlag = 0;
    AwaitedIndex = 255;
    AwaitedKind = KindNone;
    WaitTimeouts = 0;
  }
  void TearDown() override {
    SceneEffectObserver = nullptr;
    chess::ClearHooks();
    DefaultHost() = TDefaultHost();
    Mode3D = 1;
    WhitePieceSet = BlackPieceSet = 2;
    FigureTest::TearDown();
  }

  // A piece with the scene's events, walking 2 units a second.
  TFigur* Piece(TPos square, uint8_t kind, int8_t colour, bool md2 = false, uint8_t set = 2) {
    TFigur* f = AddPiece(square, kind, md2, set, colour);
    f->OnArrive = FigureArrived;
    f->OnNearTarget = FigureNearTarget;
    f->SetMoveSpeed(2.0f);
    return f;
  }
  static int16_t Mailbox(TPos p) { return int16_t(21 + p.X + 10 * (7 - p.Y)); }
  static chess::TAnimMove Move(TPos from, TPos to, uint8_t style = 0) {
    return chess::TAnimMove{Mailbox(from), Mailbox(to), 0, style};
  }
  static double Now() { return TheEngine->GetTime(); }
  static std::vector<int> Kinds() {
    std::vector<int> kinds;
    for (const MadeEffect& e : madeEffects) kinds.push_back(e.kind);
    return kinds;
  }
};

}  // namespace korvane::game3d::testing
