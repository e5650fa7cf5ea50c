// The 3D scene's per-frame work on the null device, with the generated board and pieces beside
// the program: one physics step with 32 bodied pieces on the board, the update of 32 standing
// pieces synchronised from their bodies, the update of 32 walking animated pieces, and switching
// both colours' piece sets (cold: models and skins loaded the first time; warm). One line per
// figure, `game-bench KEY VALUE ms`.
#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/physics.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/piece_sets.h"
#include "game3d/physics.h"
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
    "32 walking pieces, and switching both colours' piece sets (cold and warm). One line per\n"
    "figure: game-bench KEY VALUE ms.\n"
    "Exit status: 0 done, 1 the engine did not start or the data is missing, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("game-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != korvane::cli::kRun) return status;
  TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  d3d9::UseBackend(d3d9::BackendKind::Null);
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
  Figures.clear();
  engine.Cleanup();
  delete TheEngine;
  TheEngine = nullptr;
  return 0;
}
