// Position set-up on this build's main window, started on the null device: entering it, the
// piece buttons on the 2D board and in 3D, OK with the position's checks and castling rights,
// and Cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/main_window.h"
#include "app/piece_glyphs.h"
#include "app/save_folder.h"
#include "app/shell_forms.h"
#include "tests/app/fast_frames.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/saved_turn.h"
#include "tests/chess/game_fixture.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "game3d/design_tables.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "scene/render_object.h"
#include "platform/settings/paths.h"
#include "platform/sound/output.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/library.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using chess::Black;
using chess::White;

class SetupCommands : public fixtures::GameWindowTest {
 protected:
  // set-up entered as the user does: the button pressed, then its handler.
  void Enter() {
    w_->bSetPos->SetPressed(true);
    w_->bSetPosClick(w_->bSetPos);
  }
  void Choose(int index) {
    widgets::TSknSpeedButton* b = w_->SetupButtons[std::size_t(index)];
    b->SetPressed(!b->Pressed());
    w_->bSetFigureClick(b);
  }
  void To2D() {
    w_->cbBack->SetItemIndex(0);
    w_->Switch2D3D();
    ASSERT_EQ(game3d::Mode3D, 0);
  }
  // Pieces placed on the 2D board as its clicks do; then the side and OK.
  void Accept(const std::vector<std::pair<int32_t, int8_t>>& pieces, bool whiteToMove) {
    chess::TSchachbrett board;
    w_->Brett2D->GetStellung(board);
    for (auto [square, code] : pieces) board[std::size_t(square)] = code;
    w_->Brett2D->SetStellung(board);
    (whiteToMove ? w_->btWeiss : w_->btSchwarz)->SetPressed(true);
    w_->bSetPosOkClick(w_->bSetPosOk);
  }
  bool InSetup() const { return chess::SetupMode && w_->pSetFigures->Visible() && w_->bSetPos->Pressed(); }
  // The piece codes of the figures seen off the board (not the one in the hand), in list order.
  static std::vector<int32_t> SeenAside() {
    std::vector<int32_t> codes;
    for (auto& f : game3d::Figures)
      if (f && !f->IsOnBoard() && f->Index != game3d::PickedFigure && f->ModelObject() && f->ModelObject()->Visible)
        codes.push_back(game3d::KindToPiece(f->GetKind(), f->GetColor()));
    return codes;
  }
};

constexpr int8_t K = chess::King, R = chess::Rook, P = chess::Pawn, Q = chess::Queen;

TEST_F(SetupCommands, EnteringIsRefusedWhileBusyAndAskedAfterATurnChange) {
  game3d::WaitFlag = 1;
  Enter();
  EXPECT_FALSE(w_->bSetPos->Pressed());
  EXPECT_FALSE(chess::SetupMode);
  game3d::WaitFlag = 0;

  SetPlayers(false, false);
  Play({"e2e4"});
  ASSERT_TRUE(chess::GameStarted);
  answer_ = vcl::mrNo;
  Enter();
  ASSERT_EQ(boxes_, std::vector<std::string>{"End active game?"});
  EXPECT_FALSE(w_->bSetPos->Pressed());
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_EQ(chess::Board[55], chess::Pawn);

  answer_ = vcl::mrYes;
  chess::PlyMoveStart[0] = 7;
  Enter();
  ASSERT_TRUE(InSetup());
  EXPECT_FALSE(chess::GameStarted);
  for (int32_t s = 21; s <= 98; ++s)
    if (chess::Board[std::size_t(s)] != chess::Border) {
      EXPECT_EQ(chess::Board[std::size_t(s)], 0) << s;
    }
  for (int32_t s : {21, 25, 28, 91, 95, 98}) EXPECT_EQ(chess::SquareMoves[std::size_t(s)], 0) << s;
  EXPECT_EQ(chess::KingSquare[0], -1);
  EXPECT_EQ(chess::KingSquare[1], -1);
  EXPECT_EQ(chess::Ply, 0);
  EXPECT_EQ(chess::MoveStackTop, 0);
  EXPECT_EQ(chess::PlyMoveStart[0], 0);
  for (auto& f : game3d::Figures) EXPECT_FALSE(f && f->IsOnBoard());
  EXPECT_TRUE(w_->Brett2D->SetupActive());
  chess::TSchachbrett board;
  w_->Brett2D->GetStellung(board);
  for (int32_t s = 21; s <= 98; ++s)
    if (board[std::size_t(s)] != chess::Border) {
      EXPECT_EQ(board[std::size_t(s)], 0) << s;
    }
  for (auto* b : w_->SetupButtons) EXPECT_FALSE(b->Pressed());

  // Releasing the button ends the mode; the panel stays until OK or Cancel.
  w_->bSetPos->SetPressed(false);
  w_->bSetPosClick(w_->bSetPos);
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_TRUE(w_->pSetFigures->Visible());
}

TEST_F(SetupCommands, TwoDPieceButtonsStopAtTheLimits) {
  To2D();
  Enter();
  Choose(0);  // white pawn
  EXPECT_EQ(chess::SetupPiece, chess::Pawn);
  EXPECT_EQ(w_->Brett2D->PieceInHand, chess::Pawn);
  EXPECT_TRUE(chess::SetupPieceChosen);
  chess::TSchachbrett board;
  w_->Brett2D->GetStellung(board);
  for (int32_t s = 31; s <= 38; ++s) board[std::size_t(s)] = chess::Pawn;
  board[25] = chess::King;
  w_->Brett2D->SetStellung(board);
  Choose(0);  // released: nothing held
  EXPECT_EQ(chess::SetupPiece, 0);
  for (int index : {0, 5}) {  // a ninth pawn, a second king
    Choose(index);
    EXPECT_FALSE(w_->SetupButtons[std::size_t(index)]->Pressed()) << index;
    EXPECT_EQ(chess::SetupPiece, 0) << index;
    EXPECT_EQ(w_->Brett2D->PieceInHand, 0) << index;
  }
  Choose(11);  // the black king still fits
  EXPECT_EQ(chess::SetupPiece, -chess::King);
}

TEST_F(SetupCommands, ThreeDPieceIsCarriedAndPutAsideForTheNext) {
  Enter();
  Choose(4);  // white queen
  ASSERT_GE(game3d::PickedFigure, 0);
  game3d::TFigur* queen = game3d::Figures[std::size_t(game3d::PickedFigure)].get();
  EXPECT_EQ(game3d::KindToPiece(queen->GetKind(), queen->GetColor()), chess::Queen);
  EXPECT_FALSE(queen->IsOnBoard());
  EXPECT_EQ(chess::SetupPiece, 0);
  const int32_t first = game3d::PickedFigure;
  Choose(11);  // black king: the queen goes aside
  ASSERT_GE(game3d::PickedFigure, 0);
  EXPECT_NE(game3d::PickedFigure, first);
  game3d::TFigur* king = game3d::Figures[std::size_t(game3d::PickedFigure)].get();
  EXPECT_EQ(game3d::KindToPiece(king->GetKind(), king->GetColor()), -chess::King);
  Choose(11);  // released: nothing carried
  EXPECT_EQ(game3d::PickedFigure, -1);
}

TEST_F(SetupCommands, OkRefusesWhatTheEngineCannotPlayAndKeepsThePieces) {
  To2D();
  struct Refused {
    std::vector<std::pair<int32_t, int8_t>> pieces;
    bool white;
    const char* reason;  // a part of the message that says what is wrong
  };
  const std::vector<Refused> refused = {
      {{{25, K}}, true, "two kings"},                                        // one king only
      {{{25, K}, {97, -K}, {95, P}}, true, "pawn cannot stand"},             // a white pawn on e8
      {{{25, K}, {97, -K}, {23, -P}}, true, "first or the last rank"},       // a black pawn on c1
      {{{25, K}, {95, -K}, {45, -R}}, false, "not checked"},                 // White in check, Black to move
  };
  for (const auto& [pieces, white, reason] : refused) {
    Enter();
    chess::TSchachbrett board;
    w_->Brett2D->GetStellung(board);
    for (auto [square, code] : pieces) board[std::size_t(square)] = code;
    w_->Brett2D->SetStellung(board);
    (white ? w_->btWeiss : w_->btSchwarz)->SetPressed(true);
    boxes_.clear();
    w_->bSetPosOkClick(w_->bSetPosOk);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Situation not possible!"), std::string::npos);
    EXPECT_NE(boxes_[0].find(reason), std::string::npos) << boxes_[0];
    EXPECT_TRUE(InSetup());
    chess::TSchachbrett kept;
    w_->Brett2D->GetStellung(kept);
    EXPECT_EQ(kept, board);
    w_->bSetPosCancelClick(w_->bSetPosCancel);
  }
}

TEST_F(SetupCommands, OkGrantsOnlyCastlingsOfKingsAndRooksAtHome) {
  To2D();
  SetPlayers(false, false);
  Enter();
  Accept({{25, K}, {28, R}, {24, R}, {95, -K}, {64, Q}}, true);
  ASSERT_FALSE(chess::SetupMode);
  EXPECT_FALSE(w_->pSetFigures->Visible());
  EXPECT_FALSE(w_->bSetPos->Pressed());
  EXPECT_FALSE(w_->Brett2D->SetupActive());
  EXPECT_EQ(chess::KingSquare[0], 25);
  EXPECT_EQ(chess::KingSquare[1], 95);
  EXPECT_EQ(chess::PlyMaterial[0], chess::PieceValue[chess::Rook] * 2 + chess::PieceValue[chess::Queen]);
  EXPECT_EQ(chess::PlyPieceMaterial[0], chess::PieceValue[chess::Rook] * 2 + chess::PieceValue[chess::Queen]);
  std::string pgn;
  w_->Notation->GetPGNText(pgn);
  EXPECT_NE(pgn.find("/3RK2R w K - 0 1"), std::string::npos) << pgn;
  chess::GenerateMoves(1);
  bool kingSide = false, queenSide = false;
  for (int32_t i = chess::PlyMoveStart[0]; i < chess::PlyMoveStart[1]; ++i) {
    kingSide |= chess::MoveStack[std::size_t(i)].Castling == 1;
    queenSide |= chess::MoveStack[std::size_t(i)].Castling == 2;
  }
  EXPECT_TRUE(kingSide);
  EXPECT_FALSE(queenSide);
}

TEST_F(SetupCommands, OkWithTheComputerToMoveStartsItsSearch) {
  To2D();
  SetPlayers(false, true);
  Enter();
  Accept({{25, K}, {95, -K}, {84, -Q}}, false);
  ASSERT_FALSE(chess::SetupMode);
  EXPECT_EQ(chess::SideToMove, Black);
  EXPECT_EQ(chess::PlayerToMove, 1);
  EXPECT_TRUE(chess::IsThinking() || RunUntil([] { return chess::Board[84] != -chess::Queen; }, 100));
  ASSERT_TRUE(RunUntil([] { return chess::SideToMove == White && !chess::IsThinking(); }));
  EXPECT_EQ(chess::Board[25], chess::King);
}

// A set-up after a game that ended starts a game of its own: no result yet and both clocks at zero.
TEST_F(SetupCommands, OkAfterAnEndedGameStartsWithoutResultAndWithFreshClocks) {
  To2D();
  SetPlayers(false, false);
  chess::GameStarted = true;
  chess::WhiteTime = 300.0 / 86400;
  chess::BlackTime = 200.0 / 86400;
  chess::EndGame("1-0", true);
  Enter();
  Accept({{25, K}, {95, -K}, {64, Q}}, true);
  ASSERT_FALSE(chess::SetupMode);
  EXPECT_FALSE(chess::GameEnded);
  EXPECT_FALSE(chess::GameStarted);
  EXPECT_EQ(chess::WhiteTime, 0.0);
  EXPECT_EQ(chess::BlackTime, 0.0);
  EXPECT_EQ(w_->lbTWeiss->Caption(), "00:00:00");
  std::string pgn;
  w_->Notation->GetPGNText(pgn);
  EXPECT_NE(pgn.find("[Result \"*\"]"), std::string::npos) << pgn;
  EXPECT_EQ(pgn.find("1-0"), std::string::npos) << pgn;
}

// OK into a position whose side to move has no move ends the game there, told as a hand-over
// tells it, whether the player or the computer is to move: the result in the move list and so in
// the save, the clocks standing, the board taking no move, no search.
TEST_F(SetupCommands, OkIntoAPositionWithoutAMoveEndsTheGame) {
  To2D();
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int8_t>> pieces;  // Black to move
    bool blackComputer;
    const char* announced;
    const char* result;
  };
  const std::vector<std::pair<int32_t, int8_t>> stalemate = {{27, K}, {77, Q}, {98, -K}};
  const std::vector<std::pair<int32_t, int8_t>> mate = {{27, K}, {91, R}, {97, -K}, {86, -P}, {87, -P}, {88, -P}};
  const Case cases[] = {
      {"stalemate, the player to move", stalemate, false, "The game is a draw!", "1/2-1/2"},
      {"stalemate, the computer to move", stalemate, true, "The game is a draw!", "1/2-1/2"},
      {"mate, the player to move", mate, false, "Black is checkmate!", "1-0"},
      {"mate, the computer to move", mate, true, "Black is checkmate!", "1-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPlayers(false, c.blackComputer);
    Enter();
    ASSERT_TRUE(InSetup());
    w_->texts.clear();
    boxes_.clear();
    Accept(c.pieces, false);
    ASSERT_FALSE(chess::SetupMode);
    ASSERT_TRUE(RunUntil([] { return !chess::IsThinking(); }));
    // A day on the clocks' starts and a few passes of the main loop: a running clock would show it.
    chess::WhiteClockStart = chess::BlackClockStart = chess::Now() - 1;
    for (int i = 0; i < 3; ++i) {
      vcl::Application->ProcessMessages();
      w_->MainLoopPass();
    }
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_FALSE(chess::IsThinking());
    const int told = int(std::count(w_->texts.begin(), w_->texts.end(), std::string(c.announced)) +
                         std::count(boxes_.begin(), boxes_.end(), std::string(c.announced)));
    EXPECT_EQ(told, 1) << ::testing::PrintToString(w_->texts) << ::testing::PrintToString(boxes_);
    EXPECT_EQ(chess::WhiteTime, 0.0);
    EXPECT_EQ(chess::BlackTime, 0.0);
    EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
    EXPECT_EQ(w_->Notation->Partie.Header.Result, c.result);
    std::string error;
    ASSERT_TRUE(SaveGame("setup", "", error)) << error;
    EXPECT_EQ(korvane::test::SavedResult(std::filesystem::path(SaveFolder()) / "setup.sav"), c.result);
  }
}

TEST_F(SetupCommands, CancelStartsTheInitialPositionWithoutAQuestion) {
  To2D();
  Enter();
  Choose(4);
  Accept({{25, K}}, true);  // refused, set-up goes on
  boxes_.clear();
  w_->bSetPosCancelClick(w_->bSetPosCancel);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_FALSE(w_->pSetFigures->Visible());
  EXPECT_EQ(chess::Board, chess::InitialBoard);
  EXPECT_EQ(chess::SetupPiece, 0);
  EXPECT_EQ(w_->Brett2D->PieceInHand, 0);
  EXPECT_FALSE(w_->Brett2D->SetupActive());
}

// The piece buttons show the pictures of the pieces they place, in their table's order.
TEST_F(SetupCommands, PieceButtonsShowThePiecesTheyPlace) {
  for (int i = 0; i < 12; ++i) {
    widgets::TSknSpeedButton* b = w_->SetupButtons[std::size_t(i)];
    ASSERT_EQ(b->Tag(), (i < 6 ? 1 : -1) * (i % 6 + 1));
    vcl::TBitmap* glyph = b->Glyph();
    ASSERT_TRUE(glyph && !glyph->Empty()) << i;
    auto expected = PieceGlyph(int32_t(b->Tag()));
    ASSERT_EQ(glyph->Width(), expected->Width()) << i;
    for (int y = 0; y < glyph->Height(); ++y)
      ASSERT_EQ(std::memcmp(glyph->ScanLine(y), expected->ScanLine(y), std::size_t(3 * glyph->Width())), 0)
          << "button " << i << ", row " << y;
    EXPECT_TRUE(b->Caption().empty()) << i;
    EXPECT_GE(b->Width(), glyph->Width()) << i;
  }
}

// A new position in 3D shows only its own pieces: what the game before captured leaves the table
// with the rest, and no piece stands beside the board that the set-up has not placed, the kings
// neither. Captures of the new game stand aside as ever, also when its moves are stepped through.
TEST_F(SetupCommands, ANewPositionShowsOnlyItsOwnPieces) {
  const korvane::test::FastFrames frames;  // the moves' walks and fights
  SetPlayers(false, false);
  Play({"e2e4", "d7d5", "e4d5"});
  ASSERT_EQ(SeenAside(), std::vector<int32_t>{-P}) << "the game's capture";
  Enter();
  ASSERT_TRUE(InSetup());
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{}) << "entering the set-up";
  Choose(5);  // the white king, in the hand
  ASSERT_GE(game3d::PickedFigure, 0);
  Click3D(25);
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{}) << "a king placed, the other not";
  Choose(1);  // a white rook: taken to the hand, then put back by the next button
  Choose(11);
  Click3D(95);
  Choose(6);
  Click3D(81);  // a black pawn on a7
  Choose(6);
  Click3D(82);  // and one on b7
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{}) << "the rook put back";
  Choose(1);
  Click3D(21);
  w_->btWeiss->SetPressed(true);
  w_->bSetPosOkClick(w_->bSetPosOk);
  ASSERT_FALSE(chess::SetupMode);
  ExpectFiguresMatchBoard();
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{}) << "the new position";

  Play({"a1a7"});
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{-P}) << "the new game's capture";
  // Back to the start and forward again: the position is built anew each time.
  w_->Notation->MoveBack();
  ExpectFiguresMatchBoard();
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{}) << "at the start";
  w_->Notation->MoveForward();
  ExpectFiguresMatchBoard();
  EXPECT_EQ(SeenAside(), std::vector<int32_t>{-P}) << "after the capture";
}

// A figure that lay toppled beside the board (physics knocks them over) stands upright on the
// square it is dropped on, and is carried upright.
TEST_F(SetupCommands, ThreeDFigureDroppedStandsUpright) {
  Enter();
  for (auto& f : game3d::Figures)
    if (f && game3d::KindToPiece(f->GetKind(), f->GetColor()) == chess::Bishop)
      f->SetRotation(d3dx9::D3DXVECTOR3(1.5708f, 0.3f, 0));  // lying on its side
  Choose(2);  // white bishop
  ASSERT_GE(game3d::PickedFigure, 0);
  game3d::TFigur* bishop = game3d::Figures[std::size_t(game3d::PickedFigure)].get();
  EXPECT_GT(bishop->RotationMatrix._22, 0.99f) << "carried upright";
  engine::TCollisionInfo hit;
  hit.Kind = engine::KindTerrain;
  hit.Index = int16_t(game3d::BoardTerrain);
  hit.Cell = chess::SquareToCell(43);  // c3
  engine::TArrCollisionInfo hits{hit};
  engine::MouseState.Left = true;
  game3d::PickFigure(hits);
  engine::MouseState.Left = false;
  EXPECT_EQ(chess::Board[43], chess::Bishop);
  EXPECT_TRUE(bishop->IsOnBoard());
  EXPECT_EQ(game3d::PickedFigure, -1);
  EXPECT_GT(bishop->RotationMatrix._22, 0.99f) << "stands upright on c3";
}

}  // namespace
}  // namespace korvane::app
