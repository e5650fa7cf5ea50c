/*
 * Lets the computer play a fixed number of plies against itself and measures the time from one
 * presented frame to the next. RunGameCase builds the scene, renders a warm-up, then sets
 * FramePresented as the engine's frame-pass hook and hands MoveShown to Autoplay. The two
 * callbacks share gTiming: the first records frame times, the second credits the slowest since the
 * previous move to the move just shown, if that was a capture.
 */
#include "bench/frame/game_case.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "chess/board.h"
#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/autoplay.h"
#include "game3d/design_tables.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"

namespace korvane::bench {

using namespace korvane::engine;
using game3d::TButton;

namespace {

// An open centre where both sides have captures at hand; level 1 plays it the same way each time.
constexpr char StartPosition[] = "r1bqkb1r/ppp2ppp/2n2n2/3pp3/3PP3/2N2N2/PPP2PPP/R1BQKB1R w KQkq - 0 5";
constexpr int Plies = 16;

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
  double last = 0;       // the last frame's end
  double sum = 0;        // every frame of the game
  long frames = 0;
  double moveSlowest = 0;  // the slowest frame since the last move was shown
  double slowest = 0;      // the slowest frame of a fight
  std::string slowestFight = "-";
};
Timing gTiming;

void FramePresented(TFramePass pass) {
  if (pass != TFramePass::Present) return;
  const double now = NowMs();
  // The first present only sets the mark. Presents at 1000, 1016 and 1049 ms give two frames, 16
  // and 33, with a sum of 49.
  if (gTiming.last > 0) {
    const double ms = now - gTiming.last;
    gTiming.sum += ms;
    ++gTiming.frames;
    gTiming.moveSlowest = std::max(gTiming.moveSlowest, ms);
  }
  gTiming.last = now;
}

std::string SquareName(int16_t square) {
  // The units digit is the file from 1, the tens digit the rank plus 1: 35 gives e2.
  return std::string{char('a' + square % 10 - 1), char('1' + square / 10 - 2)};
}

void MoveShown(int16_t from, int16_t to, bool captured) {
  // On a tie the earlier capture stays. The reset below also runs after quiet moves, so their
  // frames are not charged to the next capture.
  if (captured && gTiming.moveSlowest > gTiming.slowest) {
    gTiming.slowest = gTiming.moveSlowest;
    gTiming.slowestFight = SquareName(from) + SquareName(to);
  }
  gTiming.moveSlowest = 0;
}

}  // namespace

bool RunGameCase(TEngine& e) {
  game3d::FillDesignTables();
  game3d::InstallSceneHooks();
  chess::InstallSceneCallbacks();
  chess::Shell.IsShadowButtonDown = [] { return game3d::Host().IsButtonDown(TButton::Shadows); };
  chess::Shell.IsAnimatedModelsOn = [] { return game3d::Host().IsButtonDown(TButton::AnimMD2); };
  game3d::DefaultHost().SetButtonPressed(TButton::Shadows, true);
  game3d::Environment = 9;
  game3d::WhitePieceSet = 5;
  game3d::BlackPieceSet = 8;
  game3d::Mode3D = 1;
  if (!game3d::CreateGameObjects() || !game3d::StartFromPosition(StartPosition)) {
    std::fprintf(stderr, "frame-bench: the game scene could not be built\n");
    return false;
  }
  e.ShadowsOn = true;
  for (int i = 0; i < 30; ++i) e.Render();  // warm-up
  // Cleared after the warm-up and before the hook is set, so that only frames of the game count.
  gTiming = Timing{};
  e.OnFramePass = FramePresented;
  const game3d::TAutoplayResult r = game3d::Autoplay(Plies, MoveShown);
  e.OnFramePass = nullptr;
  std::printf("frame-bench game mean_ms=%.2f slowest_ms=%.2f slowest_fight=%s\n",
              gTiming.frames ? gTiming.sum / double(gTiming.frames) : 0.0, gTiming.slowest,
              gTiming.slowestFight.c_str());
  std::printf("frame-bench game %s frames=%ld\n", game3d::AutoplayLine(r).c_str(), gTiming.frames);
  game3d::SceneActive = 0;
  game3d::DestroyPhysics();
  return true;
}

}  // namespace korvane::bench
