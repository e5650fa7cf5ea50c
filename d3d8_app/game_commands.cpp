// This build's game commands: new game, hint, the file panel's guard, position set-up, loading a
// saved game and the rebuild of the figures and the 2D board from the game's Board. The
// computer's search runs inside the handler that starts it.
#include "app/game_files.h"
#include "app/net_link.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "d3d8/computer_move.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_state.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8/terrain.h"
#include "d3d8_app/main_window.h"
#include "platform/vcl/dialogs.h"
#include "widgets/effect_button.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {

namespace {

// "Yes" only: a box closed by Esc keeps the game, as "No" does.
bool Confirm(widgets::TSknMessageBoxDlg* box, const char* text) {
  box->SetCaptionTitle("Start new game");
  box->ButtonTitles()->Clear();
  box->ButtonTitles()->Add("Yes");
  box->ButtonTitles()->Add("No");
  return box->MessageDlg(text, vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0) == vcl::mrYes;
}

}  // namespace

void TFMain::btNeuClick(TObject*) {
  // A running search is asked to end at once (its current iteration too); a second press then
  // starts the new game.
  RequestStop();
  PlayClickSound();
  ShowAutoplayHint();
  if (RefuseDuringTurn()) return;
  if (chess::GameStarted && !Confirm(MsgBoxDlg, "Start a new game?")) return;
  NewGame();
  if (!Mode3D) RefreshBoard2D();
  if (chess::Players[0].IsComputer) {
    ComputerMove(false, false);
    chess::TurnDone = true;
  }
  if (chess::IsNetworkGame() && app::NetLink) app::NetLink->SendControl(11, "");
}

void TFMain::btSuggestClick(TObject*) {
  PlayClickSound();
  btSuggest->SetEnabled(false);
  ShowAutoplayHint();
  if (ComputerThinking || (!btSuggest->Pressed() && !TurnUnderWay())) {
    // A hint or a move is searched: the button stays down until it ends (which releases it).
    if (ComputerThinking) RefuseDuringTurn();
    btSuggest->SetPressed(true);
  } else if (RefuseDuringTurn()) {
    // A walk or a hand-over: no search follows that would release the button.
    btSuggest->SetPressed(false);
  } else if (chess::IsHumanSide(int8_t(chess::SideToMove))) {
    // The hint shows the move and takes it back; it releases the button when it ends.
    ComputerMove(true, false);
    if (PhysicsOn) RealignFigures(false);
    Brett2D->SetZiehenmoeglich(true);
    Brett2D->CurrentZug().SideToMove = int8_t(chess::SideToMove);
  } else {
    btSuggest->SetPressed(false);
  }
  btSuggest->SetEnabled(true);
}

void TFMain::btFileClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  // An awaited animation does not keep the panel closed; a search does, and says so.
  if (ComputerThinking) {
    btFile->SetPressed(false);
    ShowBusyNote();
    return;
  }
  OpenFilePanel();
}

bool TFMain::LoadSavedGame(const std::string& fileName) {
  // Not under a walk or a search: the turn would end on the loaded game.
  if (RefuseDuringTurn()) return false;
  // Names kept, no realignment; an ended game is announced as this build's game ends.
  return app::LoadGame(fileName, GameLoadRules());
}

app::TLoadRules TFMain::GameLoadRules() const { return app::TLoadRules{false, false, &AnnounceNoMoveLeft}; }

bool TFMain::JudgeGamePosition() { return chess::EndIfNoMoveLeft(&AnnounceNoMoveLeft); }

void TFMain::RebuildPieces(bool sync2D, bool rebuild3D) {
  if (rebuild3D) RebuildFigures();
  if (sync2D) {
    Brett2D->SetStellung(chess::Board);
    chess::TZug current;
    if (Notation->GetCurrentMove(current)) Brett2D->SetZug(current);
    Brett2D->Redraw();
  }
  SetTableVisible(cbDarstellungTisch->ItemIndex() > 0);
}

// ---- Position set-up

void TFMain::bSetPosClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  // Refused while the computer thinks: the button goes up again, since the game's picking reads
  // set-up mode from it.
  if (ComputerThinking) {
    RefuseDuringTurn();
    bSetPos->SetPressed(false);
    return;
  }
  // The click released the button: the mode ends, the panel stays until OK or Cancel.
  if (!bSetPos->Pressed()) {
    chess::SetupMode = false;
    return;
  }
  if (RefuseDuringTurn() || chess::IsNetworkGame()) {
    bSetPos->SetPressed(false);
    return;
  }
  if (chess::GameStarted && !Confirm(MsgBoxDlg, "End active game?")) {
    bSetPos->SetPressed(false);
    return;
  }
  chess::SetupMode = true;
  chess::GameStarted = false;
  SetPickState(0);
  PickedFigure = -1;
  if (EngineReady())
    if (TD3DTerrain* board = BoardTerrain()) board->ClearMarks();
  if (PhysicsOn) RealignFigures(false);
  for (auto& f : Figures) {
    if (!f) continue;
    if (f->IsOnBoard()) PutFigureAside(int16_t(f->Index));
    f->SetVisible(true);
  }
  ClearBoardForSetup();
  if (!Mode3D) RefreshBoard2D();
}

bool TFMain::SetupIn3D() { return Mode3D != 0; }

bool TFMain::PlaceSetupFigure(int8_t code) {
  // Stands on a1 in the player's hand, without its physics body while it is carried.
  return PlaceFigure(21, code, true);
}

void TFMain::DropSetupFigure() {
  if (PickedFigure < 0) return;
  if (TFigur* f = FigureAt(PickedFigure)) f->SetPhysicsBody(true);
  PutFigureAside(int16_t(PickedFigure));
  SetPickState(0);
  PickedFigure = -1;
}

void TFMain::bSetPosOkClick(TObject*) {
  PlayClickSound();
  if (AwaitingAnimation || chess::IsNetworkGame()) {
    bSetPos->SetPressed(true);
    return;
  }
  // The side to move from the radio buttons.
  if (!AcceptSetupPosition(Mode3D != 0, rbWeiss->Checked() ? chess::White : chess::Black)) return;
  if (!Mode3D) RefreshBoard2D();
  MarkThreatenedFigures(int8_t(chess::SideToMove));
  SetTableVisible(cbDarstellungTisch->ItemIndex() > 0);
  // A position without a move has ended the game: nobody is asked to move.
  if (chess::GameEnded) return;
  if (chess::Players[std::size_t(chess::PlayerToMove)].IsComputer) {
    ComputerMove(false, false);
    chess::TurnDone = true;
  } else {
    // The player to move takes the new position on the 2D board, whoever was to move in the
    // position shown before (the options may have given that side to the computer).
    chess::SetBoard2DInput(true);
  }
}

void TFMain::LeaveSetupMode() {
  DropSetupFigure();
  pSetFigures->SetVisible(false);
  bSetPos->SetPressed(false);
  chess::ResetSetupMode();
}

}  // namespace korvane::d3d8
