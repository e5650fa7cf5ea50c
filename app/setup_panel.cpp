// The set-up panel both builds share: its side, OK and Cancel buttons, the piece buttons'
// handler and Cancel. Entering set-up and accepting the position are each build's own.
#include <initializer_list>

#include "app/main_window_base.h"
#include "app/piece_glyphs.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "chess/turn.h"
#include "platform/vcl/dialogs.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using widgets::TSkn3DEffectButton;
using widgets::TSknSpeedButton;

namespace {

// The side buttons' group: exactly one is down.
constexpr int SideGroup = 21;
// Piece codes of the twelve buttons: White then Black; pawn, rook, bishop, knight, queen, king.
constexpr int SetupCode(int index) { return (index < 6 ? 1 : -1) * (index % 6 + 1); }
// The piece's letter, capital for White: the button's face when no picture can be had.
constexpr const char* SetupLetters = "PRBNQKprbnqk";
// The piece buttons: three a row, the white pieces in the upper two rows and the black ones,
// a little apart, below them; each as large as the promotion dialog's.
constexpr int PieceButtonSize = 44;
constexpr int PieceButtonStep = 50;
constexpr int PieceButtonsLeft = (ControlPanelWidth - 2 * PieceButtonStep - PieceButtonSize) / 2;
constexpr int BlackRowsTop = 114;
constexpr int PieceButtonsBottom = BlackRowsTop + PieceButtonStep + PieceButtonSize;

}  // namespace

void TMainWindow::BuildSetupPanel() {
  for (int i = 0; i < 12; ++i) {
    TSknSpeedButton* b = SetupButtons[std::size_t(i)];
    b->SetTag(SetupCode(i));
    const int top = (i < 6 ? 10 : BlackRowsTop) + (i % 6 / 3) * PieceButtonStep;
    b->SetBounds(PieceButtonsLeft + (i % 3) * PieceButtonStep, top, PieceButtonSize, PieceButtonSize);
    if (auto glyph = PieceGlyph(SetupCode(i)))
      b->SetGlyph(glyph.get());
    else
      b->SetCaption(std::string(1, SetupLetters[i]));
    b->OnClick = [this](TObject* s) { bSetFigureClick(s); };
  }
  SknLabel1 = new widgets::TSknLabel(this);
  SknLabel1->SetParent(pSetFigures);
  SknLabel1->SetBounds(10, PieceButtonsBottom + 14, 146, 18);
  SknLabel1->SetCaption("Next move");
  int left = 10;
  for (TSknSpeedButton** side : {&btWeiss, &btSchwarz}) {
    auto* b = new TSknSpeedButton(this);
    b->SetParent(pSetFigures);
    b->SetBounds(left, PieceButtonsBottom + 36, 70, 22);
    b->SetGroupIndex(SideGroup);
    b->SetAllowAllUp(false);
    b->SetCaption(side == &btWeiss ? "White" : "Black");
    b->OnClick = [this](TObject* s) { btMirrorBrettClick(s); };
    *side = b;
    left += 76;
  }
  btWeiss->SetPressed(true);
  const int commandLeft = (ControlPanelWidth - 135) / 2;
  int top = PieceButtonsBottom + 78;
  for (TSkn3DEffectButton** command : {&bSetPosOk, &bSetPosCancel}) {
    auto* b = new TSkn3DEffectButton(this);
    b->SetParent(pSetFigures);
    b->SetBounds(commandLeft, top, 135, 40);
    b->SetCaption(command == &bSetPosOk ? "OK" : "Cancel");
    *command = b;
    top += 46;
  }
  btWeiss->SetName("btWeiss");
  btSchwarz->SetName("btSchwarz");
  bSetPosOk->SetName("bSetPosOk");
  bSetPosCancel->SetName("bSetPosCancel");
  SknLabel1->SetName("SknLabel1");
  bSetPos->OnClick = [this](TObject* s) { bSetPosClick(s); };
  bSetPosOk->OnClick = [this](TObject* s) { bSetPosOkClick(s); };
  bSetPosCancel->OnClick = [this](TObject* s) { bSetPosCancelClick(s); };
}

void TMainWindow::bSetFigureClick(TObject* Sender) {
  PlayClickSound();
  TSknSpeedButton* button = nullptr;
  for (TSknSpeedButton* b : SetupButtons)
    if (b == Sender) button = b;
  if (!button) return;
  chess::SetupPiece = 0;
  Brett2D->PieceInHand = 0;
  DropSetupFigure();
  if (!button->Pressed()) return;
  chess::SetupPieceChosen = true;
  const int8_t code = int8_t(button->Tag());
  if (SetupIn3D()) {
    if (!PlaceSetupFigure(code)) button->SetPressed(false);
    return;
  }
  // Eight pawns and one king a side, ten of any other piece.
  if (!Brett2D->CanAddPiece(code)) {
    button->SetPressed(false);
    return;
  }
  chess::SetupPiece = code;
  Brett2D->PieceInHand = code;
  RefreshBoard2D();
}

void TMainWindow::bSetPosCancelClick(TObject*) {
  PlayClickSound();
  LeaveSetupMode();
  // Set-up ended the game, so no question is asked.
  btNeuClick(this);
}

void TMainWindow::ClearBoardForSetup() {
  for (int32_t s = 21; s <= 98; ++s)
    if (chess::Board[std::size_t(s)] != chess::Border) chess::Board[std::size_t(s)] = 0;
  for (int32_t s : {21, 25, 28, 91, 95, 98}) chess::SquareMoves[std::size_t(s)] = 0;
  chess::KingSquare = {-1, -1};
  chess::Ply = 0;
  chess::MoveStackTop = 0;
  chess::PlyMoveStart[0] = 0;
  Brett2D->ClearBoard();
  Brett2D->PieceInHand = 0;
  Brett2D->SetAufbau(true);
  for (widgets::TSknSpeedButton* b : SetupButtons) b->SetPressed(false);
  pSetFigures->SetVisible(true);
}

bool TMainWindow::AcceptSetupPosition(bool in3D, int8_t side) {
  if (!in3D) {
    Brett2D->GetStellung(chess::Board);
    RebuildPieces(false, true);
  } else {
    RebuildPieces(true, false);
  }
  // One king a side, no pawn on the first or last rank, the side not to move not in check: a
  // refused position keeps every placed piece and set-up goes on.
  if (!chess::IsPlayable(chess::Board, side)) {
    vcl::ShowMessage(chess::PawnOnBackRank(chess::Board)
                         ? "Situation not possible! A pawn cannot stand on the first or the last rank."
                         : "Situation not possible! Please check if there are two kings on the board and the king "
                           "of the side which does not move next is not checked!");
    bSetPos->SetPressed(true);
    return false;
  }
  // Castling only for the kings and rooks that stand on their home squares.
  chess::TZug start{};
  start.CastlingRights = chess::HomeCastlingRights(chess::Board);
  start.SideToMove = side;
  // A new game: no result and fresh clocks, whatever the game before left. Then the king
  // squares, the root ply's sums (from the side to move's view), no en passant, the side and
  // player to move.
  chess::StartFreshGame();
  chess::NoteGameChanged();
  chess::SetPositionFromZug(chess::Board, start);
  Notation->SetStartPosition(chess::Board, start, 1);
  Brett2D->SetStellung(chess::Board);
  Brett2D->SetZug(start);
  LeaveSetupMode();
  // A position whose side to move has no move is a game already ended.
  JudgeGamePosition();
  return true;
}

}  // namespace korvane::app
