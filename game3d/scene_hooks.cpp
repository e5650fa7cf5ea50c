#include "game3d/scene_hooks.h"

#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"

namespace korvane::game3d {

void InstallSceneHooks() {
  chess::SceneHooks& s = chess::Scene;
  s.FigureCount = [] { return int32_t(Figures.size()); };
  s.FigureResetToHome = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->ResetToHome();
  };
  s.FigureUpdate = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->Update();
  };
  s.FigureSetAnimation = [](int32_t i, uint8_t state, float speed) {
    if (TFigur* f = FigureAt(i)) f->SetAnimation(state, speed);
  };
  s.FigureSetSelected = [](int32_t i, bool selected) {
    if (TFigur* f = FigureAt(i)) f->SetSelected(selected);
  };
  s.FigureGetKind = [](int32_t i) -> int32_t {
    TFigur* f = FigureAt(i);
    return f ? f->GetKind() : 6;
  };
  s.FigureGetColor = [](int32_t i) -> int32_t {
    TFigur* f = FigureAt(i);
    return f ? f->GetColor() : 0;
  };
  s.IsPhysicsOn = [] { return PhysicsOn != 0; };
  s.UpdateODEWorld = UpdateODEWorld;
  s.EmptyContactGroup = EmptyContactGroup;
  s.PlaySoundFx = PlaySoundFx;
  s.FindFigureAt = FindFigureAt;
  s.PutFigureAside = PutFigureAside;
  s.RealignFigures = RealignFigures;
  s.MarkThreatenedFigures = MarkThreatenedFigures;
  s.SetFigureKindAt = [](TPos cell, int32_t kind) { SetFigureKindAt(cell, uint8_t(kind)); };
  s.InstallSceneCallbacks = [] {
    if (engine::TheEngine) engine::TheEngine->OnCleanup = [](engine::TEngine*) { ClearFigures(); };
  };
}

}  // namespace korvane::game3d
