// The command column's handlers that both builds share: following the move list, the draw by
// repetition, copying the game, help, and the handlers no control is bound to.
#include "app/game_commands.h"

#include "app/main_window_base.h"
#include "app/position_picture.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

void TMainWindow::BindGameCommands() {
  btNeu->OnClick = [this](TObject* s) { btNeuClick(s); };
  btSuggest->OnClick = [this](TObject* s) { btSuggestClick(s); };
  btNotation->OnClick = [this](TObject* s) { btNotationClick(s); };
  btHelp->OnClick = [this](TObject* s) { btHelpClick(s); };
  Notation->OnMoveChange = [this](TObject* s, const chess::TZug& zug, const chess::TSchachbrett& board, bool next) {
    NotationMoveChange(s, zug, board, next);
  };
  Notation->On3Repetition = [this](TObject* s) { Notation3Repetition(s); };
  btSavePic->OnClick = [this](TObject* s) { btSavePicClick(s); };
  btSavePic->SetHint(SavePictureHint);
  btSavePic->SetShowHint(true);
}

void TMainWindow::NotationMoveChange(TObject*, const chess::TZug& Zug, const chess::TSchachbrett& Stellung, bool) {
  // A turn under way owns the position, from a move's first frame to the end of its hand-over
  // (the move list is disabled meanwhile; a click or key that came in before that is refused
  // here): the list goes back to the game's move, so that list, board and figures stay one game.
  if (RefuseWhileBusy()) {
    Notation->RefuseMoveChange();
    return;
  }
  chess::SetScreenCursor(chess::ThinkingCursor);
  // Board, the root ply's en-passant square (kept only with its pawn), the castling entries,
  // Ply 0, and the side and player to move.
  chess::SetPositionFromZug(Stellung, Zug);
  RebuildPieces(true, true);
  if (chess::IsPhysicsOn()) chess::RealignFigures(true);
  Brett2D->SetZug(Zug);
  // The book follows the shown move; the start of a game has none, and following nothing would
  // close the book that a new or loaded game has just opened.
  if (Zug.From != 0) {
    chess::TMoveStackEntry shown{};
    shown.From = int16_t(Zug.From);
    shown.To = int16_t(Zug.To);
    chess::ToBookSquares(shown);
    chess::OpenBookFollowMove(shown);
  }
  // An ended game stays ended at every position shown: the board takes no move there.
  Brett2D->SetZiehenmoeglich(!chess::Players[std::size_t(chess::PlayerToMove)].IsComputer && !chess::GameEnded);
  // The held figure is dropped (the scene's pick state 0 clears it), then the teaching marks.
  chess::SetPickState(0);
  chess::MarkThreatenedFigures(int8_t(chess::SideToMove));
  chess::SetScreenCursor(0);
  // Back at the end of a line, a side without a move ends the game; at the end of the game with
  // the computer to move, it moves.
  AskComputerTurn();
}

void TMainWindow::FollowTurn() {
  const bool enabled = NotationWanted && !GameBusy();
  if (Notation->Enabled() != enabled) Notation->SetEnabled(enabled);
}

void TMainWindow::Notation3Repetition(TObject*) {
  ShowGameText("Third move repetiton - game is a draw!", 16, pOut->Height() / 2, vcl::TColor(0xFFFF));
}

void TMainWindow::btNotationClick(TObject*) {
  PlayClickSound();
  Notation->CopyToClipboard();
  ShowGameText("Game has been copied to the clipboard", 16, pOut->Height() / 2, vcl::TColor(0xFFC0C0));
}

void TMainWindow::ShowBusyNote() { ShowBusyNote(chess::IsThinking() || !AnimationAwaited()); }

void TMainWindow::ShowBusyNote(bool thinking) {
  // In 3D over the view's middle, or near its top where an open panel covers the middle.
  const int32_t top = NoPanelOpen() ? pOut->Height() / 2 : 30;
  ShowPeerText(thinking ? ComputerThinkingText : MoveShownText, 14, top, vcl::TColor(0xFFC0C0));
}

void TMainWindow::btHelpClick(TObject*) {
  PlayClickSound();
  ShowHelp(HelpPageFor(pFile->Visible(), pOptionen->Visible(), bSetPos->Pressed()));
}

void TMainWindow::bWeiterClick(TObject*) {
  chess::PlayerToMove = int16_t(chess::PlayerToMove + 1 > 1 ? 0 : chess::PlayerToMove + 1);
}

void TMainWindow::rbWeissClick(TObject*) { chess::SideToMove = chess::White; }

void TMainWindow::rbSchwarzClick(TObject*) { chess::SideToMove = chess::Black; }

}  // namespace korvane::app
