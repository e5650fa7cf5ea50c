#include "tools/scene-viewer/env_scenes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/figure.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "game3d/timed_events.h"
#include "scene/md2_object.h"

namespace korvane::viewer {

using namespace korvane::engine;

EnvOptions gEnvOptions;

namespace {

template <typename T>
int Filled(const std::vector<T*>& list) {
  int n = 0;
  for (T* p : list) n += p != nullptr;
  return n;
}

}  // namespace

bool BuildEnvironment(TEngine& engine, uint8_t index) {
  game3d::FillDesignTables();
  game3d::Environment = index;
  if (gEnvOptions.design >= 0) game3d::DesignIndex = int8_t(gEnvOptions.design);
  if (gEnvOptions.material >= 0) game3d::MaterialIndex = int8_t(gEnvOptions.material);
  if (gEnvOptions.whiteSet >= 0) game3d::WhitePieceSet = uint8_t(gEnvOptions.whiteSet);
  if (gEnvOptions.blackSet >= 0) game3d::BlackPieceSet = uint8_t(gEnvOptions.blackSet);
  game3d::TDefaultHost& host = game3d::DefaultHost();
  host.SetButtonPressed(game3d::TButton::MirrorBoard, gEnvOptions.mirror);
  host.SetButtonPressed(game3d::TButton::Shadows, gEnvOptions.shadows);
  game3d::InstallSceneHooks();
  chess::InstallSceneCallbacks();
  // The shell's buttons the new game reads, answered by the default host.
  chess::Shell.IsShadowButtonDown = [] { return game3d::Host().IsButtonDown(game3d::TButton::Shadows); };
  chess::Shell.IsAnimatedModelsOn = [] { return game3d::Host().IsButtonDown(game3d::TButton::AnimMD2); };
  if (gEnvOptions.blackToMove) chess::SideToMove = -1;
  if (!game3d::CreateGameObjects()) return false;
  // The new game gave White the move; the fires the tick keeps are those of the side asked for.
  if (gEnvOptions.blackToMove) chess::SideToMove = -1;
  // The haunted hall's spider wakes at the first frame, seen from in front of its web.
  if (gEnvOptions.spider) {
    game3d::TTimedEvent& spider = game3d::TimedEvents[0];
    game3d::MakeTimedEventDue(spider, engine.TotalTime);
    if (spider.Index >= 0 && std::size_t(spider.Index) < engine.MD2Objects.size() &&
        engine.MD2Objects[std::size_t(spider.Index)]) {
      D3DXVECTOR3 at;
      engine.MD2Objects[std::size_t(spider.Index)]->GetPosition(at);
      engine.SetCameraMode(1, &at, -1, KindNone);
      engine.SetCameraEye(D3DXVECTOR3(at.x - 2, at.y + 1, at.z - 7));
      engine.CameraOrbitCommand(0);
    }
  }
  const D3DXVECTOR3 t = engine.CameraTarget;
  if (gEnvOptions.camera == 1) {
    // Low over the table's edge from White's left, looking across the board.
    engine.SetCameraEye(D3DXVECTOR3(t.x - 16, t.y + 2.5f, t.z - 12));
    engine.CameraOrbitCommand(0);
  } else if (gEnvOptions.camera == 2) {
    engine.SetFieldOfView(1.0f);
    engine.SetCameraEye(D3DXVECTOR3(t.x + 4, t.y + 9, t.z - 24));
    engine.CameraOrbitCommand(0);
  }
  if (gEnvOptions.mirror && !host.IsButtonDown(game3d::TButton::MirrorBoard))
    std::fprintf(stderr, "scene-viewer: the board mirror could not be made\n");
  return true;
}

void EnvironmentFrame(TEngine&) {
  if (game3d::PhysicsOn) game3d::UpdateODEWorld();
  // The game tick's work on the scene, without its hand-over, clocks and edge scrolling (the
  // viewer's mouse would turn the camera): the pieces, then the environment's animation.
  for (auto& f : game3d::Figures)
    if (f) f->Update();
  chess::AnimateEnvironment();
}

void PrintCounts(const TEngine& e) {
  std::printf("counts 0=%d 1=%d 3=%d 4=%d 5=%d 6=%d 7=%d 9=%d 10=%d 11=%d 13=%d 14=%d 16=%d 17=%d\n",
              Filled(e.Objects), Filled(e.MD2Objects), Filled(e.Sprites), Filled(e.Images), Filled(e.Texts3D),
              Filled(e.TextureFonts), Filled(e.Terrains), Filled(e.Boxes), Filled(e.ParticleSystems),
              Filled(e.Textures), Filled(e.XFiles), Filled(e.MD2Models), e.Background ? 1 : 0, Filled(e.Sounds));
  std::fflush(stdout);
}

}  // namespace korvane::viewer
