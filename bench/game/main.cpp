// The 3D scene's per-frame work on the null device, with the generated board and pieces beside
// the program: one physics step with 32 bodied pieces on the board, the update of 32 standing
// pieces synchronised from their bodies, the update of 32 walking animated pieces, and switching
// both colours' piece sets (cold: models and skins loaded the first time; warm); a mouse click
// on a piece (the ray cast over the board and the 32 pieces of set 2, and the scene's pick) and
// one step of carrying the held piece along the mouse ray; one frame of the ambient animation of
// each environment 3 to 8 as its build leaves it (the planet with eight pieces put aside on its
// table, the haunted hall walking its eleven actors). One line per figure,
// `game-bench KEY VALUE ms`.
#include <chrono>
#include <cstdio>
#include <memory>

#include "chess/board.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "game3d/ambient.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/picking.h"
#include "game3d/piece_sets.h"
#include "game3d/physics.h"
#include "game3d/game_scene.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/vcl/forms.h"
#include "scene/terrain.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using namespace korvane::engine;
using game3d::Figures;
using game3d::TFigur;

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <class F>
double Average(int rounds, F f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) f();
  return Milliseconds(std::chrono::steady_clock::now() - start) / rounds;
}

// 32 pieces on their start squares: .x pawns, or the goblin when Animated.
void SetUpPieces(TEngine& engine, bool animated) {
  Figures.clear();
  for (int y : {0, 1, 6, 7})
    for (int x = 0; x < 8; ++x) {
      Figures.emplace_back();
      Figures.back() = std::make_unique<TFigur>(TPos{x, y}, game3d::KindPawn);
      TFigur& f = *Figures.back();
      if (animated) {
        f.SetModel(1, 5, engine.CreateMD2Object("goblin.md2", "md2goblinw.jpg", D3DVECTOR{}, D3DVECTOR{}, 1, 0));
        f.SetScale(D3DXVECTOR3(0.012f, 0.012f, 0.012f));
      } else {
        const float s = 0.0032f;
        f.SetModel(0, 0, engine.CreateObject("bauer0.x", D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{s, s, s}, 0, 0, 3, 0.5f));
      }
      f.SetSquare(TPos{x, y});
    }
}

const char kUsage[] =
    "usage: game-bench\n"
    "Times the 3D scene's work on a device that draws nothing, with the generated board and\n"
    "pieces beside the program: a physics step with 32 pieces, the update of 32 standing and of\n"
    "32 walking pieces, switching both colours' piece sets (cold and warm), a click on a piece\n"
    "(pick: the ray cast and the scene's pick, taking up and letting go in turn) and one step of\n"
    "carrying the held piece (drag-step) and one frame of the ambient animation of each\n"
    "environment 3 to 8 (ambient-env3 ... ambient-env8). One line per figure:\n"
    "game-bench KEY VALUE ms.\n"
    "Exit status: 0 done, 1 the engine did not start or the data is missing, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("game-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != korvane::cli::kRun) return status;
  TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  d3d9::UseBackend(d3d9::BackendKind::Null);
  // The null device's record of calls is the tests'; the figures are the scene's own work.
  d3d9::NullLog().enabled = false;
  TheEngine = new TEngine;
  TheEngine->Init(nullptr);
  TEngine& engine = *TheEngine;
  if (!engine.Initialized) {
    std::fprintf(stderr, "game-bench: the engine did not start\n");
    return 1;
  }
  const float cell = 0.54f, side = 11 * cell;
  game3d::BoardTerrain = engine.CreateTerrain("h2.jpg", "", D3DXVECTOR3(-side / 2, 0, -side / 2), 0,
                                              cell, cell, 8, 8, 1, 1, true, false, 3);
  if (game3d::BoardTerrain < 0) {
    std::fprintf(stderr, "game-bench: Textures/h2.jpg is missing beside the program\n");
    return 1;
  }

  SetUpPieces(engine, false);
  game3d::PhysicsOn = 1;
  game3d::CreatePhysics();
  PhysicsStepSize = 1.0f / 60;
  engine.FrameTime = 1.0 / 60;
  for (int i = 0; i < 30; ++i) game3d::UpdateODEWorld();  // settled on the board
  std::printf("game-bench physics-step %.3f ms\n", Average(300, [] { game3d::UpdateODEWorld(); }));
  std::printf("game-bench figures-update %.3f ms\n", Average(300, [] {
                for (auto& f : Figures) f->Update();
              }));
  game3d::DestroyPhysics();
  game3d::PhysicsOn = 0;

  SetUpPieces(engine, true);
  for (auto& f : Figures) {
    TPos to = f->GetSquare();
    to.Y = 7 - to.Y;  // across the board, slowly: no piece arrives while measured
    f->MoveToSquare(to, true, 0.01f);
  }
  std::printf("game-bench figures-walk %.3f ms\n", Average(300, [] {
                for (auto& f : Figures) f->Update();
              }));

  // A combo change: both colours from set 2 to set 10 and back, first with the models and skins
  // still to load, then again.
  Figures.clear();
  game3d::WhitePieceSet = game3d::BlackPieceSet = 2;
  game3d::AddStartFigures();
  for (auto& f : Figures) game3d::CreateFigures(f->Index, 2, f->GetKind(), f->GetColor());
  auto round = [] {
    for (uint8_t set : {uint8_t(10), uint8_t(2)})
      for (int8_t colour : {int8_t(1), int8_t(-1)}) game3d::SwitchPieceSet(set, colour, false);
  };
  std::printf("game-bench switch-cold %.3f ms\n", Average(1, round));
  std::printf("game-bench switch-warm %.3f ms\n", Average(5, round));

  // Clicks on White's e2 pawn from above White's side: every other click takes it up, the
  // others meet the square under it and let it go.
  chess::InitGameState();
  game3d::SceneActive = 1;
  game3d::TeachingMode = 0;
  chess::Players[0] = chess::TPlayer{"White", false, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", false, chess::Black};
  TD3DTerrain& board = *engine.Terrains[std::size_t(game3d::BoardTerrain)];
  const auto rayTo = [&](TPos cell, D3DXVECTOR3& from, D3DXVECTOR3& to) {
    const D3DXVECTOR3 c = board.GetCellPoint(cell, 1);
    from = D3DXVECTOR3(c.x, c.y + 6, c.z - 6);
    to = from + (D3DXVECTOR3(c.x, c.y + 0.1f, c.z) - from) * 3.0f;
  };
  D3DXVECTOR3 clickFrom, clickTo;
  rayTo(TPos{4, 6}, clickFrom, clickTo);
  std::printf("game-bench pick-raycast %.3f ms\n", Average(200, [&] {
                D3DXVECTOR3 hit, data;
                engine.RayCast(0x83, clickFrom, clickTo, hit, data, 10000.0f, true, 0, KindNone);
              }));
  std::printf("game-bench pick %.3f ms\n", Average(200, [&] {
                D3DXVECTOR3 hit, data;
                engine.RayCast(0x83, clickFrom, clickTo, hit, data, 10000.0f, true, 0, KindNone);
                TArrCollisionInfo hits = engine.PickList;
                game3d::PickFigure(hits);
              }));
  if (game3d::PickState == 0) {
    TArrCollisionInfo hits;
    D3DXVECTOR3 hit, data;
    engine.RayCast(0x83, clickFrom, clickTo, hit, data, 10000.0f, true, 0, KindNone);
    hits = engine.PickList;
    game3d::PickFigure(hits);
  }
  // The held pawn carried over e3 and e4 in turn, one mouse move a step.
  D3DXVECTOR3 e3From, e3To, e4From, e4To;
  rayTo(TPos{4, 5}, e3From, e3To);
  rayTo(TPos{4, 4}, e4From, e4To);
  int step = 0;
  std::printf("game-bench drag-step %.3f ms\n", Average(300, [&] {
                if (++step % 2) game3d::DragFigure(e3From, e3To);
                else game3d::DragFigure(e4From, e4To);
              }));

  // The ambient animation, one frame of 0.02 s a call, with a fixed draw of the generator.
  game3d::SetPickState(0);
  game3d::FillDesignTables();
  chess::SeedRandom(1);
  for (uint8_t index = 3; index <= 8; ++index) {
    game3d::CreateEnvironment(index, false);
    if (index == 4)
      for (int16_t i = 8; i < 16; ++i) game3d::PutFigureAside(i);
    std::printf("game-bench ambient-env%d %.4f ms\n", int(index), Average(1000, [&] {
                  engine.TotalTime += 0.02;
                  game3d::AnimateEnvironment();
                }));
  }
  game3d::SceneActive = 0;
  Figures.clear();
  engine.Cleanup();
  delete TheEngine;
  TheEngine = nullptr;
  return 0;
}
