// The main window's handlers of the 2D board's events: moves entered on the board are tried and
// made by the game and followed by the book and the 3D figures, a promoted piece is shown, teaching
// mode marks the targets of a pressed piece, and set-up accepts every placement.
#include <cstdint>

#include "app/main_window_base.h"
#include "app/promotion_dialog.h"
#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/turn.h"
#include "widgets/speed_button.h"

namespace korvane::app {

void TMainWindow::BindBoardEvents() {
  Brett2D->OnMoveTry = [this](TObject* s, bool& legal) { Board2DMoveTry(s, legal); };
  Brett2D->OnMoveDone = [this](TObject* s) { Brett2DMoveDone(s); };
  Brett2D->OnMouseDown = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
    Brett2DMouseDown(s, b, sh, x, y);
  };
  Brett2D->OnMouseUp = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
    Brett2DMouseUp(s, b, sh, x, y);
  };
  Brett2D->OnMouseMove = [this](TObject* s, vcl::TShiftState sh, int x, int y) { Brett2DMouseMove(s, sh, x, y); };
  // The game asks for a promoted pawn's piece through the dialog; without it (not created yet, or
  // gone) the answer is "no choice", which the game makes a queen.
  chess::Shell.WandleUm = [](bool white) -> int8_t { return FWandleUm ? FWandleUm->WandleUm(white) : 0; };
}

void TMainWindow::Board2DMoveTry(TObject*, bool& legal) {
  if (chess::SetupMode) {
    legal = true;
    return;
  }
  // The board takes input only when a human is to move and no turn is under way; a move entered
  // between a completed turn and its hand-over, or after the game ended, would be a second move
  // of the same turn.
  // In a network game the side to move must be this side's (none while the joining side waits for
  // the host's colours).
  // With a panel open its controls are live: a move here would start the computer under them (the
  // 3D view takes no pick then either).
  if (!NoPanelOpen() || GameBusy() || chess::GameEnded || chess::Players[std::size_t(chess::PlayerToMove)].IsComputer ||
      (chess::IsNetworkGame() && !chess::IsHumanSide(int8_t(chess::SideToMove)))) {
    legal = false;
    return;
  }
  chess::TZug zug;
  Brett2D->GetZug(zug);
  const int32_t moved = zug.From >= 21 && zug.From <= 98 ? chess::Board[zug.From] : 0;
  // The move's first frame: the promotion chooser and everything up to the hand-over's end are the
  // turn's.
  chess::BeginMove();
  legal = chess::TryMove(zug.From, zug.To, false, -1);
  if (!legal) {
    chess::EndMove();
    return;
  }
  // A dialog closed without a choice leaves the move without a promotion piece, and the game
  // makes a queen: the last move then names the piece made, so that both boards show it.
  const bool promoted = (moved == chess::Pawn && zug.To >= 91) || (moved == -chess::Pawn && zug.To < 31);
  if (promoted && chess::LastMove.Promotion == 0) chess::LastMove.Promotion = int16_t(chess::Board[zug.To]);
  chess::TMoveStackEntry played{};
  played.From = int16_t(zug.From);
  played.To = int16_t(zug.To);
  chess::ToBookSquares(played);
  chess::OpenBookFollowMove(played);
  // The board makes the move itself; the 3D figure follows it, and the handler waits for its walk.
  chess::AnimateMove(chess::TAnimMove{int16_t(zug.From), int16_t(zug.To), chess::LastMove.Promotion, 4}, false, true);
  chess::PlayMoveSound();
  chess::TurnDone = true;
}

void TMainWindow::Brett2DMoveDone(TObject*) {
  if (chess::SetupMode) {
    Brett2D->SetZiehenmoeglich(true);
    return;
  }
  // The board moved the pawn; the piece it became comes from the game.
  if (chess::LastMove.Promotion != 0) {
    Brett2D->SetSquare(chess::LastMove.Promotion, chess::LastMove.To);
    Brett2D->DrawSquare(chess::LastMove.To);
  }
}

void TMainWindow::Brett2DMouseDown(TObject*, vcl::TMouseButton Button, vcl::TShiftState, int, int) {
  if (chess::SetupMode) {
    if (Button == vcl::mbRight) {
      chess::SetupPiece = 0;
      Brett2D->PieceInHand = 0;
      for (widgets::TSknSpeedButton* b : SetupButtons) b->SetPressed(false);
    }
  } else if (Button == vcl::mbLeft && chess::Lernmodus()) {
    // The board records the square of a left press only (0: an empty square).
    const int32_t square = Brett2D->PressedSquare;
    const int32_t piece = square >= 21 && square <= 98 ? chess::Board[std::size_t(square)] : 0;
    const bool own = piece != chess::Border &&
                     ((chess::SideToMove == chess::White && piece > 0) || (chess::SideToMove == chess::Black && piece < 0));
    if (own) {
      chess::GetPieceTargets(piece, square);
      Brett2D->ClearMarks();
      for (const chess::TPos& cell : chess::PieceTargets) Brett2D->MarkSquare(TargetCellSquare(cell.X, cell.Y));
    }
  }
  if (Button == vcl::mbLeft || Button == vcl::mbRight) SetMouseButton(Button, true);
}

void TMainWindow::Brett2DMouseUp(TObject*, vcl::TMouseButton Button, vcl::TShiftState, int X, int Y) {
  if (Button == vcl::mbLeft || Button == vcl::mbRight) SetMouseButton(Button, false);
  Brett2D->ClearMarks();
  if (Button == vcl::mbLeft && chess::SetupMode && Brett2D->PieceInHand != 0 && chess::SetupPiece == 0) {
    const bool outside = X < 0 || X > Brett2D->Width() || Y < 0 || Y > Brett2D->Height();
    if (outside) Brett2D->PieceInHand = 0;
  }
}

void TMainWindow::Brett2DMouseMove(TObject*, vcl::TShiftState, int, int) {}

}  // namespace korvane::app
