// Game control.
#include "chess/game.h"

#include <algorithm>
#include <cmath>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "effects/sprite.h"
#include "engine/engine.h"

namespace korvane::chess {

bool GameEnded = false;

namespace {

// Pick mask of the game: terrains, .x objects and MD2 instances.
constexpr uint32_t GamePickMask = 0x83;
constexpr float FieldOfViewY = 0.2617994f;

// One clock: while it runs, its used time grows from its start and the label follows; while it
// stands, its start moves along with the time, so that it goes on from where it stood.
void KeepClock(int8_t side, bool runs, TDateTime now, TDateTime& used, TDateTime& start) {
  if (!runs) {
    start = now - used;
    return;
  }
  const TDateTime reading = ClockReading(now, start);
  if (reading > used) {
    used = reading;
    ShowClock(side, used);
  }
}

// Time is charged only to the side to move, and only while it can act on it: a human (here or
// at the peer) or the computer while it searches. A position brought up from the move list with
// the computer to move, or a change of the side to move, thus never makes a clock jump.
void RunClock(TDateTime now) {
  const bool acting = !Players[std::size_t(PlayerToMove)].IsComputer || IsThinking();
  KeepClock(White, acting && SideToMove == White, now, WhiteTime, WhiteClockStart);
  KeepClock(Black, acting && SideToMove != White, now, BlackTime, BlackClockStart);
}

// Whether the game has ended with the computer to move: ended before, or the move just made left
// it no move, which is then announced here as its search would have (mate or draw), so that no
// search starts on an ended game.
bool ComputerHasNoMove() {
  if (GameEnded) return true;
  if (IsThinking()) return false;
  ResetPly();
  return EndIfNoMoveLeft();
}

// The side to move after the move just played, as the game records it: the move list's current
// move is that move (the list refuses to be stepped while the turn is under way); without a list
// the other side.
int8_t GameSideToMove() {
  if (!Notation) return int8_t(-SideToMove);
  TZug played;
  return Notation->GetCurrentMove(played) ? played.SideToMove : Notation->Partie.Zug.SideToMove;
}

// Hands the turn to the other player once the player to move has completed a move; the move
// under way ends with it.
void HandOver() {
  if (CloseRequested()) return;
  GameStarted = true;
  TurnDone = false;
  if (IsPhysicsOn()) RealignFigures(true);

  // The turn goes to the side the game's move leaves to move, not to the other side of whatever
  // position is on show.
  const int8_t next = GameSideToMove();
  PlayerToMove = PlayerOfSide(next, PlayerToMove);
  SideToMove = Players[PlayerToMove].Colour;
  const TDateTime now = Now();
  if (SideToMove == White)
    WhiteClockStart = now - WhiteTime;
  else
    BlackClockStart = now - BlackTime;
  LastTurnChange = now;

  if (Players[PlayerToMove].IsComputer) {
    // The computer's search ends its turn; a game that ended on the move just made is saved
    // below as it ended. It answers the move where it was played, the last of its line (the main
    // line or a side line), never a move only shown.
    if ((!Notation || Notation->AtLineEnd()) && !ComputerHasNoMove()) {
      // The search is the turn from here on.
      EndMove();
      StartThinking(false, false, false);
      return;
    }
  } else {
    // A human (here or at the peer) is to move.
    if (Lernmodus()) MarkThreatenedFigures(int8_t(SideToMove));
    const int32_t king = KingSquare[KingIndex(SideToMove)];
    if (king >= 21 && king <= 98 && IsSquareAttacked(king, -SideToMove)) {
      const int32_t savedLevel = Level;
      Level = 1;
      StartThinking(true, true, true);
      // (The test itself has announced a position that was lost before it started.)
      if (ThinkThread && ThinkThread->GameDecided && !GameEnded) GameOver(PlayerToMove);
      Level = savedLevel;
    } else if (!GameEnded) {
      // Not in check and no move: the stalemate ends the game here, as the computer's own would
      // (whoever moved: the other human, the computer or the peer); the save below holds it.
      ResetPly();
      if (MovesLeft() == TMovesLeft::Stalemate) AnnounceNoMoveLeft(false);
    }
  }

  if (IsNetworkGame()) {
    SetGameModeEnabled(false);
    const bool human = IsHumanSide(int8_t(Players[PlayerToMove].Colour));
    SetBoard2DInput(human && !GameEnded);
    if (!human) SendMove(LastMove);
  } else {
    if (UseAutoSave() && !SaveGame("autosave", "")) SetUseAutoSave(false);
    SetBoard2DInput(!GameEnded);
  }
  EndMove();
}

// Orbits the camera while the mouse stands at a window edge.
void EdgeScroll() {
  if (!engine::TheEngine) return;
  const engine::TMouseState& mouse = engine::MouseState;
  if (mouse.Right) return;
  uint8_t& command = engine::TheEngine->MoveCommand;
  if (mouse.X < 5)
    command = 3;
  else if (mouse.X > MainWindowWidth() - 15)
    command = 4;
  else if (mouse.Y < 5)
    command = 5;
  else if (mouse.Y > OutputPanelHeight() - 15)
    command = 6;
}

void FrameCallback(engine::TEngine*) { GameTick(); }

// The hand-over waits for walks nobody awaits (the computer's castling rook) at most as long as
// an awaited walk may last past its end, in engine time: a figure held or stuck beyond that
// stands on its target, so that no turn waits on it for ever.
double HandOverWaitStart = -1;
bool HandOverWaitPassedBound() {
  if (!engine::TheEngine) return true;
  const double now = engine::TheEngine->GetTime();
  if (HandOverWaitStart < 0) HandOverWaitStart = now;
  return now - HandOverWaitStart > AnimationWaitBound;
}

}  // namespace

bool EngineReady() {
  return engine::TheEngine && engine::TheEngine->Initialized && engine::TheEngine->DeviceObjectsValid;
}

void NewGame() {
  // The running search owns the position.
  if (IsThinking()) return;
  InitGameState();
  // A move completed just before leaves no hand-over pending into the new game.
  DropHandOver();
  SetGameModeEnabled(true);
  if (IsPhysicsOn()) EmptyContactGroup();
  const int32_t figures = FigureCount();
  for (int32_t i = 0; i < figures; ++i) PutFigureAside(int16_t(i));
  if (Notation) Notation->NewGame();
  OpenBookOpen();
}

void DropHandOver() {
  NoteGameChanged();
  TurnDone = false;
  EndMove();
}

void InstallEngineCallbacks() {
  engine::TEngine* e = engine::TheEngine;
  if (e) e->OnFrame = &FrameCallback;
  InstallSceneCallbacks();
  if (!e) return;
  e->PickMask = GamePickMask;
  if (e->DepthBits > 16)
    e->SetProjection(0.1f, 150.0f, FieldOfViewY);
  else
    e->SetProjection(3.0f, 100.0f, FieldOfViewY);
}

void GameTick() {
  if (!IsSceneReady()) return;
  const bool scene3D = Is3DMode() && EngineReady();

  if (scene3D) {
    const int32_t figures = FigureCount();
    for (int32_t i = 0; i < figures; ++i) FigureUpdate(i);
  }
  // A move is under way until every figure it set moving stands (the computer's castling rook
  // walks on after its king has arrived): its hand-over waits for them. Figures that will not be
  // updated any more (no live 3D view, a close asked) stand on their targets at once.
  if (FiguresWalking() && (!scene3D || CloseRequested())) StandWalkingFigures();
  if (TurnDone && FiguresWalking()) {
    if (HandOverWaitPassedBound()) StandWalkingFigures();
  } else {
    HandOverWaitStart = -1;
  }
  if (TurnDone && !FiguresWalking()) HandOver();
  if (GameStarted && !GameEnded) RunClock(Now());
  if (scene3D) AnimateEnvironment();
  EdgeScroll();
  RepaintControlPanel();
}

void EndGame(const std::string& result, bool mate) {
  if (GameEnded) return;
  // The clock of the side to move stops at the moment of the end.
  if (GameStarted) RunClock(Now());
  GameEnded = true;
  TurnDone = false;
  SetBoard2DInput(false);
  if (Notation) Notation->SetResult(result, mate);
}

TMovesLeft MovesLeft() {
  // The count makes moves on the move stack: the index of the game's last move stays.
  const int32_t lastMove = MoveIndex;
  const bool some = Perft(1) > 0;
  MoveIndex = lastMove;
  if (some) return TMovesLeft::Some;
  return IsInCheck(int8_t(EngineSide)) ? TMovesLeft::Mate : TMovesLeft::Stalemate;
}

void AnnounceNoMoveLeft(bool mate) {
  if (mate)
    GameOver(PlayerToMove);
  else
    AnnounceDraw();
}

bool EndIfNoMoveLeft(void (*announce)(bool mate)) {
  if (GameEnded) return true;
  const TMovesLeft left = MovesLeft();
  if (left == TMovesLeft::Some) return false;
  (announce ? announce : &AnnounceNoMoveLeft)(left == TMovesLeft::Mate);
  return GameEnded;
}

bool IsAutomaticDraw() {
  if (!Notation || !Players[0].IsComputer || !Players[1].IsComputer) return false;
  constexpr int32_t Repetitions = 5, Plies = 150;
  int32_t repetitions = 0, plies = 0;
  Notation->CountRepetitions(Repetitions, Plies, repetitions, plies);
  if (repetitions >= Repetitions) return true;
  if (plies < Plies) return false;
  // A mate on the last of those moves stands.
  return !IsInCheck(int8_t(EngineSide)) || Perft(1) > 0;
}

int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor FontColour,
                     vcl::TColor ShadowColour, int32_t Duration,
                     const engine::TTextPicture* Picture) {
  if (Shell.ShowGameText) return Shell.ShowGameText(Text, Size, Top, FontColour, ShadowColour);
  if (Is3DMode() && EngineReady()) {
    engine::TEngine& e = *engine::TheEngine;
    // A new text at the height of the current one replaces it: the engine deletes the old one
    // at its next overlay pass.
    const int32_t current = CurrentScreenText();
    if (current >= 0 && std::size_t(current) < e.Sprites.size() && e.Sprites[std::size_t(current)]) {
      engine::TD3DSprite& sprite = *e.Sprites[std::size_t(current)];
      float x = 0, y = 0;
      sprite.GetPosition(x, y);
      if (y == float(Top)) sprite.Dead = true;
    }
    d3d9::D3DVIEWPORT9 viewport{};
    e.GetViewport(viewport);
    const float x = float(viewport.Width) / 2.0f;
    const int32_t index = e.CreateScreenText(GameTextFont, Text, Size, FontColour, x,
                                             float(Top), 2, Duration, 1, 255, -50, Picture,
                                             ShadowColour, true);
    SetCurrentScreenText(index);
    return index;
  }
  ShowMessageBox(Text, TMessageKind::Information);
  return -1;
}

void ResetCamera() {
  engine::TEngine* e = engine::TheEngine;
  if (!e) return;
  // Black's view is White's turned half round the target, kept within the world box (where the
  // camera keys move the eye).
  const bool black = OwnSide() == Black;
  const float z = black ? std::min(e->CameraTarget.z - engine::WorldBounds.MinZ, engine::WorldBounds.MaxZ)
                        : e->CameraTarget.z + engine::WorldBounds.MinZ;
  const d3dx9::D3DXVECTOR3 eye(e->CameraTarget.x, 10.0f, z);
  e->SetCameraEyeRotation(eye, d3dx9::D3DXVECTOR3(0.4f, black ? float(M_PI) : 0.0f, 0));
  e->CameraOrbitCommand(0);
  if (Scene.FitStartView) Scene.FitStartView();
}

int8_t OwnSide() {
  return IsNetworkGame() && IsHumanSide(Black) && !IsHumanSide(White) ? int8_t(Black) : int8_t(White);
}

bool IsHumanSide(int8_t side) {
  if (OpponentIndex() == 0 && !IsNetworkGame()) return true;
  if (side == White && GameModeIndex() == 1) return true;
  if (side == Black && GameModeIndex() == 0) return true;
  return false;
}

}  // namespace korvane::chess
