// Calls from the chess logic up into the 3D scene, the main window's controls and the
// application shell. The chess library knows none of those layers: each call is a plain
// procedure pointer, null by default, which the higher layer installs at start-up. The
// wrapper functions below call the pointer when it is set and otherwise do nothing or return
// a neutral value, so the chess core runs alone (tests, benchmarks, 2D without a scene).
#pragma once

#include <cstdint>
#include <string>

#include "chess/board.h"
#include "engine/geometry.h"
#include "platform/vcl/types.h"

namespace korvane::engine {
struct TTextPicture;
}

namespace korvane::chess {

// A board cell of the 3D scene: column X (file 0..7), row Y (0 = rank 8); (-1, -1) none.
using engine::TPos;

// The figure standing on a cell: kind 0..5 (6 none), index in the figure list (-1 none),
// colour 1 or -1 (0 none).
struct TFigureAt {
  int32_t Kind = 6;
  int32_t Index = -1;
  int32_t Colour = 0;
};

// A move for the scene to animate; Style 0 along the board, 1..3 lifted, 4 from the settings.
struct TAnimMove {
  int16_t From = 0;
  int16_t To = 0;
  int16_t Promotion = 0;  // signed piece code, 0 none
  uint8_t Style = 4;
};

// The board design and piece sets currently chosen in the scene.
struct TDesignChoice {
  int32_t Design = 0;
  int16_t Material = 0;
  uint8_t WhiteSet = 0;
  uint8_t BlackSet = 0;
};

enum class TMessageKind { Information, Warning, Error };

// Services of the 3D chess scene.
struct SceneHooks {
  TFigureAt (*FindFigureAt)(TPos cell) = nullptr;
  void (*PutFigureAside)(int16_t index) = nullptr;
  void (*SetFigureKindAt)(TPos cell, int32_t kind) = nullptr;
  void (*PlaySoundFx)(int32_t index, bool restart, bool loop) = nullptr;
  void (*PlayMoveSound)() = nullptr;
  void (*SetPickState)(uint8_t state) = nullptr;
  void (*ApplyBoardDesign)(int32_t design, int16_t material, uint8_t whiteSet, bool flag,
                           uint8_t blackSet) = nullptr;
  void (*ApplySoundVolume)() = nullptr;
  void (*WaitRendering)(int32_t milliseconds) = nullptr;
  void (*AnimateMove)(const TAnimMove& move, bool with2D, bool wait) = nullptr;
  void (*AnimateMoveBack)(int32_t n, bool with2D) = nullptr;
  void (*MarkThreatenedFigures)(int8_t side) = nullptr;
  void (*RealignFigures)(bool all) = nullptr;
  void (*UpdateODEWorld)() = nullptr;
  void (*EmptyContactGroup)() = nullptr;  // new game: empty the physics contact joints
  void (*SetShadowsOn)(bool on) = nullptr;
  // The scene's engine callbacks: OnPickList := PickFigure, OnCleanup := ClearFigures,
  // OnLowFrameRate := LowFrameRate, OnDeviceReset := DeviceReset.
  void (*InstallSceneCallbacks)() = nullptr;
  // One frame of the current environment's ambient animation (fires, lights, creatures).
  void (*AnimateEnvironment)() = nullptr;
  // After the camera's reset: the start view fitted to the board and its pieces.
  void (*FitStartView)() = nullptr;

  // The figure list (index = figure number stored in the move stack).
  int32_t (*FigureCount)() = nullptr;
  void (*FigureDie)(int32_t index) = nullptr;
  void (*FigureResetToHome)(int32_t index) = nullptr;
  void (*FigureUpdate)(int32_t index) = nullptr;
  // Whether a figure walks (one a move set walking besides the awaited one, as the computer's
  // castling rook); and every walking figure stood on its target at once, for a scene whose
  // figures are no longer updated.
  bool (*FiguresWalking)() = nullptr;
  void (*StandWalkingFigures)() = nullptr;
  void (*FigureSetAnimation)(int32_t index, uint8_t state, float speed) = nullptr;
  void (*FigureSetSelected)(int32_t index, bool selected) = nullptr;
  int32_t (*FigureGetKind)(int32_t index) = nullptr;   // 0..5
  int32_t (*FigureGetColor)(int32_t index) = nullptr;  // 1 or -1

  // Scene state the game reads or resets.
  void (*ResetSceneIndices)() = nullptr;  // environment object and current screen text := -1
  void (*ResetDragAndWait)() = nullptr;   // dragged figure := -1, no animation awaited
  int32_t (*CurrentScreenText)() = nullptr;
  void (*SetCurrentScreenText)(int32_t index) = nullptr;
  bool (*IsSceneReady)() = nullptr;
  bool (*Is3DMode)() = nullptr;
  bool (*IsPhysicsOn)() = nullptr;
  bool (*Lernmodus)() = nullptr;  // teaching mode
  bool (*UseAutoSave)() = nullptr;
  void (*SetUseAutoSave)(bool on) = nullptr;
  bool (*UseOpenLib)() = nullptr;
  int32_t (*CheckSound)() = nullptr;      // engine sound index, -1 none
  int32_t (*PromotionSound)() = nullptr;  // "umwandl.wav"
  // The picture beside the "Check" screen text, null none.
  const engine::TTextPicture* (*CheckIcon)(int32_t side) = nullptr;
  TDesignChoice (*CurrentBoardDesign)() = nullptr;
};

// Services of the main window, its controls and the application shell.
struct ShellHooks {
  int8_t (*WandleUm)(bool white) = nullptr;  // promotion dialog: signed code, 0 no choice
  void (*RefreshBoard2D)() = nullptr;
  void (*OrientBoard2D)() = nullptr;
  void (*SendMove)(const TLastMove& move) = nullptr;
  bool (*SaveGame)(const std::string& name, const std::string& description) = nullptr;
  void (*ShowMessageBox)(const std::string& text, TMessageKind kind) = nullptr;
  // A build's own form of the game's texts (screen text with a shadow colour, or a box outside
  // 3D): ShowGameText hands every text to it when set. The text's index, -1 none.
  int32_t (*ShowGameText)(const std::string& text, int32_t size, int32_t top,
                          vcl::TColor fontColour, vcl::TColor shadowColour) = nullptr;

  // Controls of the main window.
  void (*ReleaseSetPosButton)() = nullptr;           // bSetPos shown released
  void (*ShowSetupPanel)(bool visible) = nullptr;    // pSetFigures
  void (*ShowStopButton)(bool visible) = nullptr;    // Stop1
  bool (*IsNotationEnabled)() = nullptr;
  void (*SetNotationEnabled)(bool enabled) = nullptr;
  // Leaves set-up: SetupMode and SetupPieceChosen false, SetupPiece and PieceInHand 0,
  // SetAufbau(false).
  void (*ResetSetupMode)() = nullptr;
  void (*SetBoard2DInput)(bool enabled) = nullptr;   // Brett2D SetZiehenmoeglich
  void (*ShowClock)(int32_t side, TDateTime used) = nullptr;  // lbTWeiss / lbTSchwarz
  bool (*IsShadowButtonDown)() = nullptr;            // btSchatten
  void (*ReleaseSuggestButton)() = nullptr;          // btSuggest shown released
  void (*SetSuggestEnabled)(bool enabled) = nullptr;
  bool (*IsAnimatedModelsOn)() = nullptr;            // btAnimMD2
  int32_t (*GameModeIndex)() = nullptr;              // cbGameMode: 0 White, 1 Black, 2 Autoplay
  void (*SetGameModeEnabled)(bool enabled) = nullptr;
  int32_t (*OpponentIndex)() = nullptr;              // cbOptGegner: 0 none, 1..4 styles
  bool (*IsNetworkGame)() = nullptr;
  bool (*IsQuitting)() = nullptr;
  void (*SetScreenCursor)(int32_t cursor) = nullptr;
  void (*RepaintControlPanel)() = nullptr;           // pControl
  int32_t (*MainWindowWidth)() = nullptr;
  int32_t (*OutputPanelHeight)() = nullptr;          // pOut
};

// The installed hooks; a higher layer fills them at start-up.
extern SceneHooks Scene;
extern ShellHooks Shell;

// Scene cell of a mailbox square: column = square mod 10 - 1, row = 9 - square div 10.
constexpr TPos SquareToCell(int32_t square) { return TPos{square % 10 - 1, 9 - square / 10}; }
// Figure kind of a piece code: |code| - 1 for +-1..+-6, else 6.
constexpr int32_t PieceToKind(int32_t piece) {
  const int32_t m = piece < 0 ? -piece : piece;
  return (m >= 1 && m <= 6) ? m - 1 : 6;
}
// Static (non-animated) piece sets: numbers below 5, and 11.
constexpr bool IsStaticPieceSet(uint8_t set) { return set < 5 || set == 11; }
// Castling moves are shown lifted over the board (movement style 3): with static or
// non-animated pieces (the castling side's set decides) while physics is on.
bool LiftCastlingMoves(int32_t side);
// The longest row a capture fight plays to its end: a death of 50 frames at 5 frames a second
// (the mummy, mutant and spectre of set 10).
constexpr double LongestFightRow = 50 / 5.0;
// The bound of the scene's waits for a walk or a fight, seconds of engine time beyond the
// walk's own time (a death that never reports, a piece that cannot move). It outlasts the
// longest fight: the second before the death, the death, the attacker's idle second, and a
// margin for frames that come late.
constexpr double AnimationWaitBound = 1.0 + LongestFightRow + 1.0 + 6.0;

// Scene wrappers.
TFigureAt FindFigureAt(TPos cell);
void PutFigureAside(int16_t index);
void SetFigureKindAt(TPos cell, int32_t kind);
void PlaySoundFx(int32_t index, bool restart, bool loop);
void PlayMoveSound();
void SetPickState(uint8_t state);
void ApplyBoardDesign(int32_t design, int16_t material, uint8_t whiteSet, bool flag,
                      uint8_t blackSet);
void ApplySoundVolume();
void WaitRendering(int32_t milliseconds);
void AnimateMove(const TAnimMove& move, bool with2D, bool wait);
void AnimateMoveBack(int32_t n, bool with2D);
void MarkThreatenedFigures(int8_t side);
void RealignFigures(bool all);
void UpdateODEWorld();
void EmptyContactGroup();
void SetShadowsOn(bool on);
void InstallSceneCallbacks();
void AnimateEnvironment();
int32_t FigureCount();
bool FiguresWalking();
void StandWalkingFigures();
void FigureDie(int32_t index);
void FigureResetToHome(int32_t index);
void FigureUpdate(int32_t index);
void FigureSetAnimation(int32_t index, uint8_t state, float speed);
void FigureSetSelected(int32_t index, bool selected);
int32_t FigureGetKind(int32_t index);   // 6 when unknown
int32_t FigureGetColor(int32_t index);  // 0 when unknown
void ResetSceneIndices();
void ResetDragAndWait();
int32_t CurrentScreenText();  // -1 none
void SetCurrentScreenText(int32_t index);
bool IsSceneReady();
bool Is3DMode();
bool IsPhysicsOn();
bool Lernmodus();
bool UseAutoSave();
void SetUseAutoSave(bool on);
bool UseOpenLib();
int32_t CheckSound();
int32_t PromotionSound();
const engine::TTextPicture* CheckIcon(int32_t side);
TDesignChoice CurrentBoardDesign();

// Shell wrappers.
int8_t WandleUm(bool white);
void RefreshBoard2D();
void OrientBoard2D();
void SendMove(const TLastMove& move);
bool SaveGame(const std::string& name, const std::string& description);  // false when unset
void ShowMessageBox(const std::string& text, TMessageKind kind = TMessageKind::Information);
void ReleaseSetPosButton();
void ShowSetupPanel(bool visible);
void ShowStopButton(bool visible);
bool IsNotationEnabled();  // true when unset
void SetNotationEnabled(bool enabled);
void ResetSetupMode();
void SetBoard2DInput(bool enabled);
void ShowClock(int32_t side, TDateTime used);
bool IsShadowButtonDown();
void ReleaseSuggestButton();
void SetSuggestEnabled(bool enabled);
bool IsAnimatedModelsOn();
int32_t GameModeIndex();  // -1 when unset
void SetGameModeEnabled(bool enabled);
int32_t OpponentIndex();  // 0 when unset
bool IsNetworkGame();
bool IsQuitting();
void SetScreenCursor(int32_t cursor);
void RepaintControlPanel();
int32_t MainWindowWidth();
int32_t OutputPanelHeight();

// Empties the hook tables and forgets a close asked for: the chess core alone, as at a new run
// (tests, and a window going away).
void ClearHooks();

}  // namespace korvane::chess
