#include "tools/scene-viewer/fight_scene.h"

#include <cstdio>
#include <cstdlib>

#include "chess/board.h"
#include "chess/hooks.h"
#include "engine/engine.h"
#include "engine/stop_watch.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "scene/terrain.h"
#include "game3d/scene_state.h"
#include "tools/cli/shot.h"
#include "tools/scene-viewer/env_scenes.h"

namespace korvane::viewer {

using namespace korvane::engine;

FightOptions gFightOptions;

namespace {

constexpr int64_t TicksPerFrame = ClockTicksPerSecond / 30;
int64_t gClock = 0;
long gFrame = 0;
bool gStarted = false;

int64_t FrameClock() { return gClock; }

// After each frame: the clock moves on, and the shot is taken at its frame.
void FramePass(TFramePass pass) {
  if (pass != TFramePass::Present) return;
  gClock += TicksPerFrame;
  ++gFrame;
  const FightOptions& o = gFightOptions;
  if (o.shot.empty() || gFrame != o.frames) return;
  const bool saved = cli::SaveBackBuffer(TheEngine->Device, o.shot);
  if (!saved) std::fprintf(stderr, "scene-viewer: could not save %s\n", cli::PrintableName(o.shot).c_str());
  std::fflush(nullptr);
  std::_Exit(saved ? 0 : 1);
}

void StartMove() {
  const int from = SquareByName(gFightOptions.mover);
  const int to = SquareByName(gFightOptions.victim);
  const chess::TFigureAt mover = game3d::FindFigureAt(chess::SquareToCell(from));
  if (mover.Index < 0 || to == 0) return;
  chess::SideToMove = int16_t(mover.Colour);
  game3d::AnimateMove(chess::TAnimMove{int16_t(from), int16_t(to), 0, 4}, false);
}

// The move starts in the third frame (the first ones still carry the time the board took to
// build), so that its waits render inside the viewer's frames.
void FightFrame(TEngine& engine) {
  if (!gStarted && gFrame >= 2) {
    gStarted = true;
    StartMove();
  }
  EnvironmentFrame(engine);
}

}  // namespace

int SquareByName(const std::string& name) {
  if (name.size() != 2 || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8') return 0;
  return 21 + (name[0] - 'a') + 10 * (name[1] - '1');
}

void BuildFight(TEngine& engine) {
  if (!BuildEnvironment(engine, 9)) {
    std::fprintf(stderr, "scene-viewer: the fight's board could not be built\n");
    return;
  }
  // The clock goes on from where it stands once the board is built: a jump would make the
  // first frame's time wrong.
  gClock = ClockTicks();
  SetClockSource(FrameClock);
  // Only the mover and its victim stay on the board.
  const int from = SquareByName(gFightOptions.mover), to = SquareByName(gFightOptions.victim);
  const chess::TFigureAt mover = game3d::FindFigureAt(chess::SquareToCell(from));
  const chess::TFigureAt standing = to ? game3d::FindFigureAt(chess::SquareToCell(to)) : chess::TFigureAt{};
  int victim = standing.Index >= 0 && standing.Colour != mover.Colour ? standing.Index : -1;
  if (to && victim < 0 && mover.Index >= 0) {
    // An opposing pawn is put on the square to be taken.
    for (auto& f : game3d::Figures)
      if (f && f->GetColor() == -mover.Colour && f->GetKind() == game3d::KindPawn) {
        victim = f->Index;
        break;
      }
  }
  for (auto& f : game3d::Figures)
    if (f && f->Index != mover.Index && f->Index != victim) game3d::PutFigureAside(int16_t(f->Index));
  if (game3d::TFigur* v = game3d::FigureAt(victim)) {
    v->SetSquare(chess::SquareToCell(to));
    v->StandUpright();
  }
  // The camera behind White's side, close over the two squares.
  if (game3d::BoardTerrain >= 0 && game3d::BoardTerrain < int32_t(engine.Terrains.size()) && to) {
    const TD3DTerrain* board = engine.Terrains[std::size_t(game3d::BoardTerrain)];
    const D3DXVECTOR3 a = board->GetCellPoint(chess::SquareToCell(from), 1);
    const D3DXVECTOR3 b = board->GetCellPoint(chess::SquareToCell(to), 1);
    const D3DXVECTOR3 mid = (a + b) * 0.5f;
    engine.SetCameraEyeRotation(mid + D3DXVECTOR3(0, 9.0f, -17.0f), D3DXVECTOR3(0.49f, 0, 0));
  }
  if (mover.Index < 0) std::fprintf(stderr, "scene-viewer: no piece stands on %s\n", gFightOptions.mover.c_str());
  engine.OnFramePass = FramePass;
  engine.OnFrame = [](TEngine* e) { FightFrame(*e); };
}

}  // namespace korvane::viewer
