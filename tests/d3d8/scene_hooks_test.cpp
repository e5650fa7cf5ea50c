// The shared chess logic reaching the older game's figures through the scene hooks: this
// build's cells (rows from 1) and kinds (from 1), its game text and its piece set.
#include "d3d8/scene_hooks.h"

#include <algorithm>

#include "chess/game.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "d3d8/sprite.h"
#include "tests/d3d8/game_fixture.h"

namespace korvane::d3d8 {
namespace {

using SceneHooksTest = OlderGameTest;

// Kings on e1 and e8 and the given pieces; White to move.
void SetBoard(std::initializer_list<std::pair<int32_t, int32_t>> pieces) {
  chess::Board = chess::EmptyBoard;
  chess::Board[25] = 6;
  chess::Board[95] = -6;
  for (const auto& [square, piece] : pieces) chess::Board[std::size_t(square)] = piece;
  chess::RecomputeFromBoard();
}

TEST(OlderSeam, CellsAndKindsConvertAtTheBoundary) {
  EXPECT_EQ(CellFromShared(chess::SquareToCell(21)), TPos({0, 8}));  // a1
  EXPECT_EQ(CellFromShared(chess::SquareToCell(98)), TPos({7, 1}));  // h8
  for (int32_t square : {21, 34, 55, 88, 98}) {
    EXPECT_EQ(CellFromShared(chess::SquareToCell(square)), SquareToCell(square));
    EXPECT_EQ(CellToShared(SquareToCell(square)), chess::SquareToCell(square));
  }
  EXPECT_EQ(CellFromShared(TPos{-1, -1}), TPos({-1, -1}));
  EXPECT_EQ(CellToShared(TPos{-1, -1}), TPos({-1, -1}));
  for (int32_t code = 1; code <= 6; ++code) {
    EXPECT_EQ(KindFromShared(chess::PieceToKind(code)), PieceToKind(code));
    EXPECT_EQ(KindToShared(PieceToKind(-code)), chess::PieceToKind(-code));
  }
  EXPECT_EQ(KindFromShared(6), 0);
  EXPECT_EQ(KindToShared(0), 6);
}

TEST_F(SceneHooksTest, TheMoveMakerFindsAndPromotesFiguresOnThisBuildsCells) {
  MakeScene();
  SetBoard({{21, 2}, {91, -2}, {82, 1}});
  StandFigure(FigKing, 1, TPos{4, 8});
  StandFigure(FigKing, -1, TPos{4, 1});
  const int32_t rook = StandFigure(FigRook, 1, TPos{0, 8}).Index;  // a1
  const int32_t victim = StandFigure(FigRook, -1, TPos{0, 1}).Index;  // a8
  const int32_t pawn = StandFigure(FigPawn, 1, TPos{1, 2}).Index;  // b7

  ASSERT_TRUE(chess::TryMove(21, 91, false, -1));
  EXPECT_EQ(chess::MoveStack[std::size_t(chess::MoveIndex)].CapturedFigure, victim);
  (void)rook;

  // Black's king steps out of check, then the pawn's promotion to a queen turns its figure into kind 5.
  chess::SideToMove = -1;
  ASSERT_TRUE(chess::TryMove(95, 85, false, -1));
  chess::SideToMove = 1;
  ASSERT_TRUE(chess::TryMove(82, 92, false, 5));
  EXPECT_EQ(Figures[std::size_t(pawn)]->GetKind(), FigQueen);
  EXPECT_EQ(chess::FigureGetKind(pawn), chess::PieceToKind(5));
}

TEST_F(SceneHooksTest, TargetsStayInTheSharedNumbering) {
  MakeScene();
  chess::GetPieceTargets(4, 27);  // the knight on g1
  std::vector<TPos> cells;
  std::vector<int32_t> squares;
  for (const TPos& t : chess::PieceTargets) {
    cells.push_back(CellFromShared(t));
    squares.push_back(21 + t.X + 10 * (7 - t.Y));  // the shell's square of a target
  }
  std::sort(cells.begin(), cells.end(), [](TPos a, TPos b) { return a.X < b.X; });
  std::sort(squares.begin(), squares.end());
  EXPECT_EQ(cells, (std::vector<TPos>{{5, 6}, {7, 6}}));
  EXPECT_EQ(squares, (std::vector<int32_t>{46, 48}));  // f3, h3
  for (const TPos& c : cells) EXPECT_TRUE(CellToSquare(c) == 46 || CellToSquare(c) == 48);
}

TEST_F(SceneHooksTest, AKingLeftInCheckShowsThisBuildsText) {
  TEngine& e = MakeScene();
  SetBoard({{35, 3}, {85, -2}});  // the bishop on e2 pinned by the rook on e7
  EXPECT_FALSE(chess::TryMove(35, 44, false, -1));
  ASSERT_GE(LastGameText, 0);
  const auto* text = dynamic_cast<TScreenText*>(e.Sprites[std::size_t(LastGameText)]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text, "White king at e1 is checked!");
  EXPECT_EQ(text->TextInfo.FontName, "Comic Sans MS");
  EXPECT_EQ(host_.messages, 0);
}

TEST_F(SceneHooksTest, TheSetAnswersAsItsItem) {
  MakeScene();
  struct Case {
    uint8_t set;
    bool animations, physics, lifted;
  };
  // Static sets 1 to 5 (and 0 before the first design) lift castling with physics; the animated
  // sets only with their animations off.
  for (const Case& c : {Case{0, true, true, true}, Case{1, true, true, true},
                        Case{5, true, true, true}, Case{6, true, true, false},
                        Case{9, true, true, false}, Case{9, false, true, true},
                        Case{1, true, false, false}}) {
    SCOPED_TRACE(int(c.set));
    CurrentPieceSet = c.set;
    host_.buttons[std::size_t(TButton::btAnimMD2)] = c.animations;
    PhysicsOn = c.physics;
    EXPECT_EQ(chess::LiftCastlingMoves(1), c.lifted);
    EXPECT_EQ(chess::IsStaticPieceSet(chess::CurrentBoardDesign().WhiteSet), StaticPieceSet());
  }
}

}  // namespace
}  // namespace korvane::d3d8
