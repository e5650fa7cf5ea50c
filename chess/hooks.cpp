// Default behaviour of the upward calls: do nothing, or a neutral value, while unset.
#include "chess/hooks.h"

#include "chess/turn.h"

namespace korvane::chess {

// Passes calls from the chess code up to the scene and the shell through two shared tables, so the
// game also runs when a table is only partly filled. The wrappers look up their entry at the
// moment of the call, so a binding takes effect from the next call on and entries can be set one
// by one. InstallGameUI, for instance, writes its entries straight into both tables and leaves the
// others as they are. Setters store nothing here: without a hook the value is dropped, and the
// matching getter still gives its fallback. ClearHooks empties both tables together with the turn
// hooks.
SceneHooks Scene;
ShellHooks Shell;

// Combines three hook answers: the side's piece set is static or animated models are off, and
// physics is on. With nothing bound, animated models count as off, which makes plainPieces true,
// but physics also counts as off, so the result is false.
bool LiftCastlingMoves(int32_t side) {
  const TDesignChoice design = CurrentBoardDesign();
  // Any side other than Black takes the white set.
  const uint8_t set = side == Black ? design.BlackSet : design.WhiteSet;
  const bool plainPieces = IsStaticPieceSet(set) || !IsAnimatedModelsOn();
  return plainPieces && IsPhysicsOn();
}

// Replaces whole tables, so it also drops hooks that other layers bound, whereas UninstallGameUI
// resets just the entries it installs. Whoever still needs hooks must bind them again afterwards.
void ClearHooks() {
  Scene = SceneHooks{};
  Shell = ShellHooks{};
  Turn = TurnHooks{};
  // The chess core alone again, as at a new run: no close asked for.
  ResetTurnState();
}

// Without a hook the caller gets a value-initialised TFigureAt, the same for every cell.
TFigureAt FindFigureAt(TPos cell) {
  return Scene.FindFigureAt ? Scene.FindFigureAt(cell) : TFigureAt{};
}
void PutFigureAside(int16_t index) {
  if (Scene.PutFigureAside) Scene.PutFigureAside(index);
}
void SetFigureKindAt(TPos cell, int32_t kind) {
  if (Scene.SetFigureKindAt) Scene.SetFigureKindAt(cell, kind);
}
void PlaySoundFx(int32_t index, bool restart, bool loop) {
  if (Scene.PlaySoundFx) Scene.PlaySoundFx(index, restart, loop);
}
void PlayMoveSound() {
  if (Scene.PlayMoveSound) Scene.PlayMoveSound();
}
void SetPickState(uint8_t state) {
  if (Scene.SetPickState) Scene.SetPickState(state);
}
void ApplyBoardDesign(int32_t design, int16_t material, uint8_t whiteSet, bool flag,
                      uint8_t blackSet) {
  if (Scene.ApplyBoardDesign) Scene.ApplyBoardDesign(design, material, whiteSet, flag, blackSet);
}
void ApplySoundVolume() {
  if (Scene.ApplySoundVolume) Scene.ApplySoundVolume();
}
// Returns at once when unbound, so callers can't rely on it for a delay. The 2D binding handles
// window messages while it waits, so event handlers can run before it returns.
void WaitRendering(int32_t milliseconds) {
  if (Scene.WaitRendering) Scene.WaitRendering(milliseconds);
}
void AnimateMove(const TAnimMove& move, bool with2D, bool wait) {
  if (Scene.AnimateMove) Scene.AnimateMove(move, with2D, wait);
}
// In the 2D binding this restores the position saved by the last AnimateMove that had with2D set.
// It works once per such move; a second call in a row changes nothing.
void AnimateMoveBack(int32_t n, bool with2D) {
  if (Scene.AnimateMoveBack) Scene.AnimateMoveBack(n, with2D);
}
void MarkThreatenedFigures(int8_t side) {
  if (Scene.MarkThreatenedFigures) Scene.MarkThreatenedFigures(side);
}
void RealignFigures(bool all) {
  if (Scene.RealignFigures) Scene.RealignFigures(all);
}
void UpdateODEWorld() {
  if (Scene.UpdateODEWorld) Scene.UpdateODEWorld();
}
void EmptyContactGroup() {
  if (Scene.EmptyContactGroup) Scene.EmptyContactGroup();
}
void SetShadowsOn(bool on) {
  if (Scene.SetShadowsOn) Scene.SetShadowsOn(on);
}
void InstallSceneCallbacks() {
  if (Scene.InstallSceneCallbacks) Scene.InstallSceneCallbacks();
}
void AnimateEnvironment() {
  if (Scene.AnimateEnvironment) Scene.AnimateEnvironment();
}
bool FiguresWalking() { return Scene.FiguresWalking ? Scene.FiguresWalking() : false; }
void StandWalkingFigures() {
  if (Scene.StandWalkingFigures) Scene.StandWalkingFigures();
}
// Zero without a scene, so a loop bounded by this count never reaches the per-figure calls below.
int32_t FigureCount() {
  return Scene.FigureCount ? Scene.FigureCount() : 0;
}
void FigureDie(int32_t index) {
  if (Scene.FigureDie) Scene.FigureDie(index);
}
void FigureResetToHome(int32_t index) {
  if (Scene.FigureResetToHome) Scene.FigureResetToHome(index);
}
void FigureUpdate(int32_t index) {
  if (Scene.FigureUpdate) Scene.FigureUpdate(index);
}
void FigureSetAnimation(int32_t index, uint8_t state, float speed) {
  if (Scene.FigureSetAnimation) Scene.FigureSetAnimation(index, state, speed);
}
void FigureSetSelected(int32_t index, bool selected) {
  if (Scene.FigureSetSelected) Scene.FigureSetSelected(index, selected);
}
// The fallback is 6, not 0 as for the colour, so a caller can't test for zero to detect a missing
// scene.
int32_t FigureGetKind(int32_t index) {
  return Scene.FigureGetKind ? Scene.FigureGetKind(index) : 6;
}
int32_t FigureGetColor(int32_t index) {
  return Scene.FigureGetColor ? Scene.FigureGetColor(index) : 0;
}
void ResetSceneIndices() {
  if (Scene.ResetSceneIndices) Scene.ResetSceneIndices();
}
void ResetDragAndWait() {
  if (Scene.ResetDragAndWait) Scene.ResetDragAndWait();
}
// The fallback -1 stays distinct from index 0. Without hooks, setting 3 and reading back still
// gives -1.
int32_t CurrentScreenText() {
  return Scene.CurrentScreenText ? Scene.CurrentScreenText() : -1;
}
void SetCurrentScreenText(int32_t index) {
  if (Scene.SetCurrentScreenText) Scene.SetCurrentScreenText(index);
}
// False until a scene hook is bound, yet the 2D game binds one that always answers true, so true
// doesn't prove that a 3D scene exists.
bool IsSceneReady() {
  return Scene.IsSceneReady ? Scene.IsSceneReady() : false;
}
bool Is3DMode() {
  return Scene.Is3DMode ? Scene.Is3DMode() : false;
}
bool IsPhysicsOn() {
  return Scene.IsPhysicsOn ? Scene.IsPhysicsOn() : false;
}
bool Lernmodus() {
  return Scene.Lernmodus ? Scene.Lernmodus() : false;
}
bool UseAutoSave() {
  return Scene.UseAutoSave ? Scene.UseAutoSave() : false;
}
void SetUseAutoSave(bool on) {
  if (Scene.SetUseAutoSave) Scene.SetUseAutoSave(on);
}
// While this is false, FollowBookMove in the 2D game returns before it touches the opening book.
bool UseOpenLib() {
  return Scene.UseOpenLib ? Scene.UseOpenLib() : false;
}
int32_t CheckSound() {
  return Scene.CheckSound ? Scene.CheckSound() : -1;
}
int32_t PromotionSound() {
  return Scene.PromotionSound ? Scene.PromotionSound() : -1;
}
// The result may be null, so check it before dereferencing.
const engine::TTextPicture* CheckIcon(int32_t side) {
  return Scene.CheckIcon ? Scene.CheckIcon(side) : nullptr;
}
TDesignChoice CurrentBoardDesign() {
  return Scene.CurrentBoardDesign ? Scene.CurrentBoardDesign() : TDesignChoice{};
}
int8_t WandleUm(bool white) {
  return Shell.WandleUm ? Shell.WandleUm(white) : 0;
}
void RefreshBoard2D() {
  if (Shell.RefreshBoard2D) Shell.RefreshBoard2D();
}
void OrientBoard2D() {
  if (Shell.OrientBoard2D) Shell.OrientBoard2D();
}
void SendMove(const TLastMove& move) {
  if (Shell.SendMove) Shell.SendMove(move);
}
// False also covers the case where no shell is bound and no save was attempted.
bool SaveGame(const std::string& name, const std::string& description) {
  return Shell.SaveGame ? Shell.SaveGame(name, description) : false;
}
void ShowMessageBox(const std::string& text, TMessageKind kind) {
  if (Shell.ShowMessageBox) Shell.ShowMessageBox(text, kind);
}
void ReleaseSetPosButton() {
  if (Shell.ReleaseSetPosButton) Shell.ReleaseSetPosButton();
}
void ShowSetupPanel(bool visible) {
  if (Shell.ShowSetupPanel) Shell.ShowSetupPanel(visible);
}
void ShowStopButton(bool visible) {
  if (Shell.ShowStopButton) Shell.ShowStopButton(visible);
}
// The one yes/no query here that falls back to true; the 2D binding likewise answers true when it
// has no move list.
bool IsNotationEnabled() {
  return Shell.IsNotationEnabled ? Shell.IsNotationEnabled() : true;
}
void SetNotationEnabled(bool enabled) {
  if (Shell.SetNotationEnabled) Shell.SetNotationEnabled(enabled);
}
void ResetSetupMode() {
  if (Shell.ResetSetupMode) Shell.ResetSetupMode();
}
void SetBoard2DInput(bool enabled) {
  if (Shell.SetBoard2DInput) Shell.SetBoard2DInput(enabled);
}
void ShowClock(int32_t side, TDateTime used) {
  if (Shell.ShowClock) Shell.ShowClock(side, used);
}
bool IsShadowButtonDown() {
  return Shell.IsShadowButtonDown ? Shell.IsShadowButtonDown() : false;
}
void ReleaseSuggestButton() {
  if (Shell.ReleaseSuggestButton) Shell.ReleaseSuggestButton();
}
void SetSuggestEnabled(bool enabled) {
  if (Shell.SetSuggestEnabled) Shell.SetSuggestEnabled(enabled);
}
bool IsAnimatedModelsOn() {
  return Shell.IsAnimatedModelsOn ? Shell.IsAnimatedModelsOn() : false;
}
// Falls back to -1, while OpponentIndex falls back to 0, which can't be told apart from a real
// index 0.
int32_t GameModeIndex() {
  return Shell.GameModeIndex ? Shell.GameModeIndex() : -1;
}
void SetGameModeEnabled(bool enabled) {
  if (Shell.SetGameModeEnabled) Shell.SetGameModeEnabled(enabled);
}
int32_t OpponentIndex() {
  return Shell.OpponentIndex ? Shell.OpponentIndex() : 0;
}
bool IsNetworkGame() {
  return Shell.IsNetworkGame ? Shell.IsNetworkGame() : false;
}
bool IsQuitting() {
  return Shell.IsQuitting ? Shell.IsQuitting() : false;
}
// The 2D binding maps 0 to the default cursor and shows the hourglass for a number the screen has
// no cursor for.
void SetScreenCursor(int32_t cursor) {
  if (Shell.SetScreenCursor) Shell.SetScreenCursor(cursor);
}
void RepaintControlPanel() {
  if (Shell.RepaintControlPanel) Shell.RepaintControlPanel();
}
// Zero when unbound, so layout code that divides by this width must handle zero first.
int32_t MainWindowWidth() {
  return Shell.MainWindowWidth ? Shell.MainWindowWidth() : 0;
}
int32_t OutputPanelHeight() {
  return Shell.OutputPanelHeight ? Shell.OutputPanelHeight() : 0;
}


}  // namespace korvane::chess
