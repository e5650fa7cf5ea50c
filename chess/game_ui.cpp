// The game's hooks bound to the 2D game's controls, and the board's move entry.
#include "chess/game_ui.h"

#include <cctype>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace korvane::chess {

namespace {

TGameControls Controls;

// The 2D board as it stood before the last move the game showed on it, so that a hint can
// be taken back exactly.
struct SavedBoard2D {
  bool valid = false;
  TSchachbrett stellung{};
  TZug zug{};
};
SavedBoard2D BeforeLastMove;
// Whether the move list's OnMoveChange is ours (the shell may bind its own first).
bool BoundMoveChange = false;

// ---- Scene: the 2D half of showing a move

void AnimateMove2D(const TAnimMove& move, bool with2D, bool /*wait*/) {
  TBrett* brett = Controls.Brett2D;
  if (!with2D || !brett) return;
  BeforeLastMove.valid = true;
  brett->GetStellung(BeforeLastMove.stellung);
  brett->GetZug(BeforeLastMove.zug);
  brett->DoMove(move.From, move.To);
  if (move.Promotion != 0) {
    brett->SetSquare(move.Promotion, move.To);
    brett->DrawSquare(move.To);
  }
}

void AnimateMoveBack2D(int32_t /*n*/, bool with2D) {
  TBrett* brett = Controls.Brett2D;
  if (!with2D || !brett || !BeforeLastMove.valid) return;
  brett->SetStellung(BeforeLastMove.stellung);
  brett->SetZug(BeforeLastMove.zug);
  brett->Redraw();
  BeforeLastMove.valid = false;
}

// Keeps the window alive for a while: messages are handled, nothing is rendered in 2D.
void WaitRendering2D(int32_t milliseconds) {
  const vcl::DWORD start = vcl::GetTickCount();
  while (vcl::GetTickCount() - start < vcl::DWORD(milliseconds)) {
    if (vcl::Application) vcl::Application->ProcessMessages();
    vcl::Sleep(5);
  }
}

bool SceneReady2D() { return true; }

// ---- Shell: controls of the main window

void ShowMessageBox2D(const std::string& text, TMessageKind kind) {
  const vcl::TMsgDlgType type = kind == TMessageKind::Warning ? vcl::mtWarning
                                : kind == TMessageKind::Error ? vcl::mtError
                                                              : vcl::mtInformation;
  vcl::MessageDlg(text, type, vcl::mbOK);
}

void ShowStopButton2D(bool visible) {
  if (Controls.Stop1) Controls.Stop1->SetVisible(visible);
}

void ShowSetupPanel2D(bool visible) {
  if (Controls.pSetFigures) Controls.pSetFigures->SetVisible(visible);
}

bool IsNotationEnabled2D() { return Controls.Notation ? Controls.Notation->Enabled() : true; }

void SetNotationEnabled2D(bool enabled) {
  if (Controls.Notation) Controls.Notation->SetEnabled(enabled);
}

void SetBrettInput(bool enabled) {
  if (Controls.Brett2D) Controls.Brett2D->SetZiehenmoeglich(enabled);
}

void ShowClock2D(int32_t side, TDateTime used) {
  vcl::TLabel* label = side == White ? Controls.lbTWeiss : Controls.lbTSchwarz;
  if (label) label->SetCaption(ClockText(used));
}

void SetSuggestEnabled2D(bool enabled) {
  if (Controls.btSuggest) Controls.btSuggest->SetEnabled(enabled);
}

void SetScreenCursor2D(int32_t cursor) {
  if (!vcl::Screen) return;
  // The program's own cursors exist once the shell has loaded them; until then the
  // thinking cursor is the hourglass.
  if (cursor == 0)
    vcl::Screen->SetCursor(vcl::crDefault);
  else if (vcl::Screen->HasCursor(cursor))
    vcl::Screen->SetCursor(cursor);
  else
    vcl::Screen->SetCursor(vcl::crHourGlass);
}

void ResetSetupMode2D() {
  SetupPieceChosen = false;
  SetupPiece = 0;
  if (Controls.Brett2D) {
    Controls.Brett2D->PieceInHand = 0;
    Controls.Brett2D->SetAufbau(false);
  }
}

void RedrawBrett() {
  if (Controls.Brett2D) Controls.Brett2D->Redraw();
}

// Turns the board so that a human who plays Black alone sees his pieces at the bottom.
void OrientBrett() {
  TBrett* brett = Controls.Brett2D;
  if (!brett) return;
  const bool blackBelow = IsHumanSide(Black) && !IsHumanSide(White);
  if (brett->Flipped() != blackBelow) brett->Flip();
}

// The opening book follows a move played in the game (when the book is used).
void FollowBookMove(int32_t from, int32_t to) {
  if (!UseOpenLib()) return;
  TMoveStackEntry played{};
  played.From = int16_t(from);
  played.To = int16_t(to);
  ToBookSquares(played);
  OpenBookFollowMove(played);
}

// A pawn of the side on from reaching its last rank.
bool IsPromotion(int32_t from, int32_t to) {
  if (from < 21 || from > 98) return false;
  return (Board[from] == Pawn && to >= 91) || (Board[from] == -Pawn && to < 31);
}

// ---- The board's events

void Board2DMoveTry(vcl::TObject* /*Sender*/, bool& legal) {
  if (SetupMode) {
    legal = true;
    return;
  }
  TZug zug;
  Controls.Brett2D->GetZug(zug);
  legal = PlayHumanMove(zug.From, zug.To, -1, false);
}

void Board2DMoveDone(vcl::TObject* /*Sender*/) {
  TBrett* brett = Controls.Brett2D;
  if (SetupMode) {
    brett->SetZiehenmoeglich(true);
    return;
  }
  // A promotion: the board moved the pawn; the game knows the piece it became.
  const int32_t to = LastMove.To;
  if (to < 21 || to > 98) return;
  TSchachbrett shown;
  brett->GetStellung(shown);
  if (shown[to] != Board[to]) {
    brett->SetSquare(Board[to], to);
    brett->DrawSquare(to);
  }
}

// The move list stepped to another move (or started a game): the engine and the 2D board
// take its position, and the player it makes the one to move. The game without the main window
// (tests, tools) follows the move list here; the main window binds its own, which also rebuilds
// the 3D figures.
void NotationMoveChange(vcl::TObject* /*Sender*/, const TZug& zug, const TSchachbrett& stellung,
                        bool /*nextMove*/) {
  // The running search owns the position; the move list is disabled meanwhile.
  if (IsThinking()) return;
  SetPositionFromZug(stellung, zug);
  if (TBrett* brett = Controls.Brett2D) {
    brett->SetStellung(stellung);
    brett->SetZug(zug);
    brett->Redraw();
    brett->SetZiehenmoeglich(!Players[PlayerToMove].IsComputer);
  }
  if (zug.From != 0) FollowBookMove(zug.From, zug.To);
  SetPickState(0);
  MarkThreatenedFigures(int8_t(SideToMove));
}

}  // namespace

std::string ClockText(vcl::TDateTime used) { return vcl::FormatDateTime("hh:nn:ss", used); }

void InstallGameUI(const TGameControls& controls) {
  UninstallGameUI();
  Controls = controls;
  Notation = controls.Notation;
  if (controls.ThinkWindow) ThinkWindow = controls.ThinkWindow;

  Scene.IsSceneReady = &SceneReady2D;
  Scene.AnimateMove = &AnimateMove2D;
  Scene.AnimateMoveBack = &AnimateMoveBack2D;
  Scene.WaitRendering = &WaitRendering2D;

  Shell.ShowMessageBox = &ShowMessageBox2D;
  Shell.ShowStopButton = &ShowStopButton2D;
  Shell.ShowSetupPanel = &ShowSetupPanel2D;
  Shell.IsNotationEnabled = &IsNotationEnabled2D;
  Shell.SetNotationEnabled = &SetNotationEnabled2D;
  Shell.SetBoard2DInput = &SetBrettInput;
  Shell.ShowClock = &ShowClock2D;
  Shell.SetSuggestEnabled = &SetSuggestEnabled2D;
  Shell.SetScreenCursor = &SetScreenCursor2D;
  Shell.ResetSetupMode = &ResetSetupMode2D;
  Shell.RefreshBoard2D = &RedrawBrett;
  Shell.OrientBoard2D = &OrientBrett;

  if (TNotation* notation = controls.Notation) {
    if (!notation->OnMoveChange) {
      notation->OnMoveChange = &NotationMoveChange;
      BoundMoveChange = true;
    }
  }
  if (TBrett* brett = controls.Brett2D) {
    brett->OnMoveTry = &Board2DMoveTry;
    brett->OnMoveDone = &Board2DMoveDone;
  }
}

void UninstallGameUI() {
  if (BoundMoveChange && Controls.Notation) Controls.Notation->OnMoveChange = nullptr;
  BoundMoveChange = false;
  if (Controls.Brett2D) {
    Controls.Brett2D->OnMoveTry = nullptr;
    Controls.Brett2D->OnMoveDone = nullptr;
  }
  if (Notation == Controls.Notation) Notation = nullptr;
  if (ThinkWindow == Controls.ThinkWindow) ThinkWindow = nullptr;
  Controls = TGameControls{};
  BeforeLastMove = SavedBoard2D{};

  Scene.IsSceneReady = nullptr;
  Scene.AnimateMove = nullptr;
  Scene.AnimateMoveBack = nullptr;
  Scene.WaitRendering = nullptr;
  Shell.ShowMessageBox = nullptr;
  Shell.ShowStopButton = nullptr;
  Shell.ShowSetupPanel = nullptr;
  Shell.IsNotationEnabled = nullptr;
  Shell.SetNotationEnabled = nullptr;
  Shell.SetBoard2DInput = nullptr;
  Shell.ShowClock = nullptr;
  Shell.SetSuggestEnabled = nullptr;
  Shell.SetScreenCursor = nullptr;
  Shell.ResetSetupMode = nullptr;
  Shell.RefreshBoard2D = nullptr;
  Shell.OrientBoard2D = nullptr;
}

bool PlayHumanMove(int32_t from, int32_t to, int16_t promotion, bool show2D) {
  if (IsThinking() || TurnDone || GameEnded || Players[PlayerToMove].IsComputer) return false;
  const bool promoting = IsPromotion(from, to);
  if (!TryMove(from, to, false, promotion)) return false;

  FollowBookMove(from, to);
  // The 3D figure follows every move; the 2D board only when the move was not made there.
  const int32_t promoted = promoting ? Board[to] : 0;
  AnimateMove(TAnimMove{int16_t(from), int16_t(to), int16_t(promoted), 4}, show2D, true);
  TurnDone = true;
  return true;
}

bool PlayHumanMoveText(const std::string& text) {
  // The running search owns the position: not even a look at it.
  if (IsThinking()) return false;
  std::string t;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isspace(u)) t += char(std::toupper(u));
  }
  if (t.size() < 4 || t.size() > 5) return false;
  const int32_t from = SquareFromText(t);
  const int32_t to = SquareFromText(t.substr(2, 2));
  if (from == 0 || to == 0) return false;

  int16_t promotion = 0;
  if (t.size() == 5) {
    const int32_t side = Board[from] > 0 ? White : Black;
    switch (t[4]) {
      case 'Q': promotion = int16_t(Queen * side); break;
      case 'R': promotion = int16_t(Rook * side); break;
      case 'B': promotion = int16_t(Bishop * side); break;
      case 'N':
      case 'K': promotion = int16_t(Knight * side); break;
      default: return false;
    }
  } else if (IsPromotion(from, to)) {
    promotion = -1;  // ask
  }
  return PlayHumanMove(from, to, promotion, true);
}

}  // namespace korvane::chess
