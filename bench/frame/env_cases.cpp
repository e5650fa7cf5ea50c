#include "bench/frame/env_cases.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "platform/vcl/vcl.h"

namespace korvane::bench {

using namespace korvane::engine;
using game3d::TButton;

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct CaseFigures {
  double mean = 0, p95 = 0, render = 0, update = 0;
};

// Warm-up, then Frames frames with the eye going once round the board at its start distance.
CaseFigures Orbit(TEngine& e, int warmUp, int frames) {
  const D3DXVECTOR3 target = e.CameraTarget;
  const D3DXVECTOR3 start = e.Eye;
  const float dx = start.x - target.x, dz = start.z - target.z;
  const float radius = std::sqrt(dx * dx + dz * dz), base = std::atan2(dx, dz);
  std::vector<double> times;
  CaseFigures f;
  for (int i = -warmUp; i < frames; ++i) {
    const float a = base + 2 * 3.14159265f * float(std::max(i, 0)) / float(frames);
    e.SetCameraEye(D3DXVECTOR3(target.x + radius * std::sin(a), start.y, target.z + radius * std::cos(a)));
    e.CameraOrbitCommand(0);
    vcl::Application->ProcessMessages();
    const double t = NowMs();
    e.Render();
    if (i < 0) continue;
    times.push_back(NowMs() - t);
    f.render += e.RenderDuration * 1000 / frames;
    f.update += e.UpdateDuration * 1000 / frames;
  }
  e.SetCameraEye(start);
  e.CameraOrbitCommand(0);
  for (double t : times) f.mean += t / double(times.size());
  std::sort(times.begin(), times.end());
  f.p95 = times[std::min(times.size() - 1, std::size_t(double(times.size()) * 0.95))];
  return f;
}

void SetCase(TEngine& e, bool shadows, bool mirror, bool msaa) {
  game3d::TDefaultHost& host = game3d::DefaultHost();
  host.SetButtonPressed(TButton::Shadows, shadows);
  e.ShadowsOn = shadows;
  host.SetButtonPressed(TButton::MirrorBoard, mirror);
  game3d::UpdateBoardMirror();
  host.SetButtonPressed(TButton::Multisampling, msaa);
  e.SetMultisampling(msaa);
}

}  // namespace

void RunEnvironmentCases(TEngine& e, const std::vector<int>& environments, double programStart) {
  // The program's own start: tables, hooks, the scene of the first environment.
  game3d::FillDesignTables();
  game3d::InstallSceneHooks();
  chess::InstallSceneCallbacks();
  chess::Shell.IsShadowButtonDown = [] { return game3d::Host().IsButtonDown(TButton::Shadows); };
  chess::Shell.IsAnimatedModelsOn = [] { return game3d::Host().IsButtonDown(TButton::AnimMD2); };
  e.OnFrame = [](TEngine*) {
    if (game3d::PhysicsOn) game3d::UpdateODEWorld();
    for (auto& f : game3d::Figures)
      if (f) f->Update();
  };
  game3d::Environment = uint8_t(environments.front());
  game3d::Mode3D = 1;
  double buildMs = NowMs();
  if (!game3d::CreateGameObjects()) {
    std::fprintf(stderr, "frame-bench: the game scene could not be built\n");
    return;
  }
  buildMs = NowMs() - buildMs;
  e.Render();
  const double firstFrameMs = NowMs() - programStart;

  std::vector<double> switches;
  for (std::size_t n = 0; n < environments.size(); ++n) {
    const int env = environments[n];
    if (n > 0) {
      buildMs = NowMs();
      game3d::CreateEnvironment(uint8_t(env), false);
      game3d::DefaultHost().SetButtonPressed(TButton::MirrorBoard, false);
      game3d::UpdateBoardMirror();
      buildMs = NowMs() - buildMs;
      switches.push_back(buildMs);
    }
    const struct {
      const char* name;
      bool shadows, mirror, msaa;
    } cases[] = {{"defaults", false, false, false},
                 {"shadows", true, false, false},
                 {"mirror", true, true, false},
                 {"msaa", true, false, true}};
    for (const auto& c : cases) {
      SetCase(e, c.shadows, c.mirror, c.msaa);
      const CaseFigures f = Orbit(e, 30, 300);
      std::printf("frame-bench env=%d case=%s mean_ms=%.2f p95_ms=%.2f render_ms=%.2f update_ms=%.2f build_ms=%.2f\n",
                  env, c.name, f.mean, f.p95, f.render, f.update, buildMs);
      std::fflush(stdout);
    }
    SetCase(e, false, false, false);
  }
  if (switches.empty()) {  // one environment: built again
    const double t = NowMs();
    game3d::CreateEnvironment(uint8_t(environments.front()), false);
    switches.push_back(NowMs() - t);
  }
  double switchMs = 0;
  for (double s : switches) switchMs = std::max(switchMs, s);
  const double designStart = NowMs();
  game3d::ApplyBoardDesign(int16_t((game3d::DesignIndex + 1) % game3d::BoardDesignCount), game3d::MaterialIndex,
                           game3d::WhitePieceSet, game3d::BlackPieceSet, false);
  const double designMs = NowMs() - designStart;
  std::printf("frame-bench first_frame_ms=%.2f\n", firstFrameMs);
  std::printf("frame-bench env_switch_ms=%.2f\n", switchMs);
  std::printf("frame-bench apply_design_ms=%.2f\n", designMs);
  game3d::SceneActive = 0;
  game3d::DestroyPhysics();
}

}  // namespace korvane::bench
