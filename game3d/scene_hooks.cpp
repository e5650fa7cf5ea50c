#include "game3d/scene_hooks.h"

#include <limits>

#include "chess/board.h"
#include "chess/hooks.h"
#include "effects/sprite.h"
#include "engine/engine.h"
#include "game3d/ambient.h"
#include "game3d/board_design.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "game3d/start_view.h"

namespace korvane::game3d {

int32_t CurrentScreenTextIndex = -1;

namespace {

// The king of the side in check beside the "Check" text.
const engine::TTextPicture* CheckPicture(int32_t side) {
  static engine::TTextPicture picture;
  picture = engine::TTextPicture{side == 1 ? CheckIconWhite : CheckIconBlack, 5};
  return picture.Graphic ? &picture : nullptr;
}

// A move shown on the 3D figures, then on the 2D board when asked.
void ShowMove(const chess::TAnimMove& move, bool with2D, bool wait) {
  AnimateMove(move, wait);
  if (with2D) ShowMoveOn2D(move);
}

void ShowMoveBack(int32_t n, bool with2D) {
  AnimateMoveBack(n);
  if (with2D) ShowMoveBackOn2D();
}

}  // namespace

void InstallSceneHooks() {
  chess::SceneHooks& s = chess::Scene;
  s.AnimateMove = &ShowMove;
  s.AnimateMoveBack = &ShowMoveBack;
  s.FigureDie = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->Die();
  };
  s.ResetDragAndWait = [] {
    PickedFigure = -1;
    WaitFlag = 0;
    AwaitedIndex = 255;
    AwaitedKind = engine::KindNone;
  };
  // The side to move is the one whose move is shown; its set decides the sound.
  s.PlayMoveSound = [] { PlayMoveSound(chess::SideToMove < 0 ? int8_t(-1) : int8_t(1)); };
  s.FigureCount = [] { return int32_t(Figures.size()); };
  s.FigureResetToHome = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->ResetToHome();
  };
  s.FigureUpdate = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->Update();
  };
  // The game's end: the mated king's death row (4) and the winner's cheer. The fallen king lies
  // over its square (on an edge row it would fall off the board).
  s.FigureSetAnimation = [](int32_t i, uint8_t state, float speed) {
    TFigur* f = FigureAt(i);
    if (!f) return;
    f->SetAnimation(state, speed);
    if (state == 4) f->FallOverSquare();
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
  s.WaitRendering = WaitRendering;
  s.ApplySoundVolume = ApplySoundVolume;
  s.CheckSound = [] { return CheckSound; };
  s.PromotionSound = [] { return PromotionSound; };
  s.CheckIcon = CheckPicture;
  // The game's order of arguments (the flag before Black's set) to the scene's.
  s.ApplyBoardDesign = [](int32_t design, int16_t material, uint8_t whiteSet, bool force, uint8_t blackSet) {
    const bool fits = design >= std::numeric_limits<int16_t>::min() && design <= std::numeric_limits<int16_t>::max();
    ApplyBoardDesign(fits ? int16_t(design) : int16_t(-1), material, whiteSet, blackSet, force);
  };
  s.CurrentBoardDesign = [] {
    return chess::TDesignChoice{DesignIndex, MaterialIndex, WhitePieceSet, BlackPieceSet};
  };
  s.SetShadowsOn = [](bool on) {
    if (engine::TheEngine) engine::TheEngine->ShadowsOn = on;
  };
  s.FiguresWalking = AnyFigureWalking;
  s.StandWalkingFigures = StandWalkingFiguresOnTargets;
  s.IsSceneReady = [] { return SceneActive == 1; };
  s.Is3DMode = [] { return Mode3D == 1; };
  s.ResetSceneIndices = [] {
    EnvironmentObject = -1;
    CurrentScreenTextIndex = -1;
  };
  s.CurrentScreenText = [] { return CurrentScreenTextIndex; };
  s.SetCurrentScreenText = [](int32_t index) { CurrentScreenTextIndex = index; };
  s.SetPickState = SetPickState;
  s.AnimateEnvironment = AnimateEnvironment;
  s.FitStartView = FitStartView;
  s.InstallSceneCallbacks = [] {
    engine::TEngine* e = engine::TheEngine;
    if (!e) return;
    e->OnPickList = [](engine::TArrCollisionInfo& hits) { PickFigure(hits); };
    e->OnCleanup = [](engine::TEngine*) { ClearFigures(); };
    e->OnDeviceReset = DeviceReset;
    e->OnLowFrameRate = LowFrameRate;
  };
}

}  // namespace korvane::game3d
