/*
 * Connects the shared chess code to this 3D scene by filling the hook tables chess::Scene and
 * chess::Shell. InstallSceneHooks must run before the shared code calls a hook set here. Functions
 * that fit are entered directly; small lambdas stand where cells or kinds are numbered
 * differently, where a figure is looked up by index, or where a global is read or written.
 */
#include "d3d8/scene_hooks.h"

#include "chess/hooks.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/game_text.h"
#include "d3d8/move_animation.h"
#include "d3d8/physics.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"

namespace korvane::d3d8 {

namespace {

// The figures' own play mode of a state.
constexpr uint8_t PlayModeLoop = 3;

}  // namespace

// Rows here count one higher than in the shared code: (4, 0) becomes (4, 1). A negative coordinate
// gives (-1, -1), no cell; there is no upper limit.
engine::TPos CellFromShared(engine::TPos Cell) {
  if (Cell.X < 0 || Cell.Y < 0) return engine::TPos{-1, -1};
  return engine::TPos{Cell.X, Cell.Y + 1};
}

// The way back: (4, 1) becomes (4, 0). Row 0 has no shared counterpart and gives (-1, -1).
engine::TPos CellToShared(engine::TPos Cell) {
  if (Cell.X < 0 || Cell.Y < 1) return engine::TPos{-1, -1};
  return engine::TPos{Cell.X, Cell.Y - 1};
}

// Shared kinds 0 to 5 become 1 to 6, and anything else 0. KindToShared turns that 0 back into 6,
// so "no kind" survives the round trip.
uint8_t KindFromShared(int32_t Kind) { return Kind >= 0 && Kind <= 5 ? uint8_t(Kind + 1) : 0; }

int32_t KindToShared(uint8_t Kind) { return Kind >= 1 && Kind <= 6 ? int32_t(Kind) - 1 : 6; }

void InstallSceneHooks() {
  chess::SceneHooks& s = chess::Scene;
  s.SetPickState = SetPickState;
  DragFigureRoutine = DragFigure;
  s.FindFigureAt = [](engine::TPos cell) {
    // The cell is translated on the way in and the kind on the way out; index and colour pass
    // unchanged.
    const TFigureAt f = FindFigureAt(CellFromShared(cell));
    return chess::TFigureAt{KindToShared(f.Kind), f.Index, f.Colour};
  };
  s.PutFigureAside = PutFigureAside;
  s.SetFigureKindAt = [](engine::TPos cell, int32_t kind) {
    SetFigureKindAt(CellFromShared(cell), KindFromShared(kind));
  };
  s.PlaySoundFx = PlaySoundFx;
  s.PlayMoveSound = PlayMoveSound;
  s.ApplySoundVolume = ApplySoundVolume;
  s.WaitRendering = WaitRendering;
  s.AnimateMove = d3d8::AnimateMove;
  s.AnimateMoveBack = AnimateMoveBack;
  s.MarkThreatenedFigures = MarkThreatenedFigures;
  s.RealignFigures = RealignFigures;
  s.UpdateODEWorld = UpdateODEWorld;
  s.EmptyContactGroup = [] {
    // The group may be null, and ODE must not be asked to empty a group that does not exist.
    if (ContactGroup) dJointGroupEmpty(ContactGroup);
  };
  // No board design is applied and no shadow flag set by a new game here: the table scene
  // applies its design itself (ApplyBoardDesign and SetShadowsOn stay unset).
  s.FigureCount = [] { return int32_t(Figures.size()); };
  s.FigureDie = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->Die();
  };
  s.FigureResetToHome = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->ResetToHome();
  };
  s.FigureUpdate = [](int32_t i) {
    if (TFigur* f = FigureAt(i)) f->Update();
  };
  s.FigureSetAnimation = [](int32_t i, uint8_t state, float speed) {
    if (TFigur* f = FigureAt(i)) f->SetAnimation(state, PlayModeLoop, speed);
  };
  s.FigureGetKind = [](int32_t i) {
    const TFigur* f = FigureAt(i);
    // A missing figure answers 6, as a kind outside 1 to 6 does; its colour below is 0, neither
    // White nor Black.
    return f ? KindToShared(f->GetKind()) : 6;
  };
  s.FigureGetColor = [](int32_t i) -> int32_t {
    const TFigur* f = FigureAt(i);
    return f ? f->GetColor() : 0;
  };
  s.ResetSceneIndices = [] { LastGameText = -1; };
  s.ResetDragAndWait = [] {
    PickState = 0;
    PickedFigure = -1;
    EndAnimationWait();
  };
  s.CurrentScreenText = [] { return LastGameText; };
  s.SetCurrentScreenText = [](int32_t index) { LastGameText = index; };
  s.IsSceneReady = [] { return SceneReady != 0; };
  s.Is3DMode = [] { return Mode3D != 0; };
  s.IsPhysicsOn = [] { return PhysicsOn != 0; };
  s.Lernmodus = [] { return TeachingMode != 0; };
  // The one piece set of both colours, as the item of its combo box (set 1 is item 0), so that
  // the shared test of a static set (items below 5) answers this build's way (sets below 6).
  s.CurrentBoardDesign = [] {
    // Set 5 gives item 4, still static, and set 6 gives item 5, the first animated one. Set 0 also
    // gives item 0, so it counts as static there too.
    const uint8_t item = CurrentPieceSet > 0 ? uint8_t(CurrentPieceSet - 1) : 0;
    return chess::TDesignChoice{Host().ComboIndex(TCombo::cbDarstellungBrett), AppliedMaterial,
                                item, item};
  };

  chess::ShellHooks& shell = chess::Shell;
  shell.ShowGameText = [](const std::string& text, int32_t size, int32_t y, vcl::TColor colour,
                          vcl::TColor shadow) { return ShowGameText(text, size, y, colour, shadow); };
  shell.ReleaseSetPosButton = [] { Host().SetButtonPressed(TButton::bSetPos, false); };
  shell.IsAnimatedModelsOn = [] { return Host().IsButtonDown(TButton::btAnimMD2); };
  shell.IsShadowButtonDown = [] { return Host().IsButtonDown(TButton::btSchatten); };
}

}  // namespace korvane::d3d8
