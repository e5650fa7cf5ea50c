// Board and game state: reset, playing styles, tables and the upward hooks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "chess/board.h"
#include "chess/hooks.h"
#include "chess/movegen.h"

using namespace korvane::chess;

namespace {

// Hooks, piece values and the board are globals shared by the tests, so the fixture clears the
// hooks on both sides of each test; a hook left installed would be called by a later
// InitGameState. Strength 3 is set because strengths 0 and 1 draw random piece values.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearHooks(); SetOpponentStrength(3); }
  void TearDown() override { ClearHooks(); }
};

// Each field is first set to something a fresh game does not have, so the checks fail if
// InitGameState leaves one untouched.
TEST_F(BoardTest, InitGameStateGivesTheStartOfAGame) {
  Board = EmptyBoard;
  EngineSide = -1;
  SideToMove = -1;
  WhiteTime = BlackTime = 0.5;
  GameStarted = true;
  SquareMoves[25] = 3;
  Castled[2] = true;
  InitGameState();
  EXPECT_EQ(Board, InitialBoard);
  EXPECT_EQ(EngineSide, 1);
  EXPECT_EQ(SideToMove, 1);
  EXPECT_EQ(PlayerToMove, 0);
  EXPECT_EQ(Ply, 0);
  EXPECT_EQ(WhiteTime, 0);
  EXPECT_EQ(BlackTime, 0);
  EXPECT_FALSE(GameStarted);
  EXPECT_EQ(SquareMoves[25], 0);
  EXPECT_FALSE(Castled[2]);
  EXPECT_EQ(KingSquare[0], 25);
  EXPECT_EQ(KingSquare[1], 95);
  EXPECT_EQ(PlyPieceMaterial[0], FullMaterial);
  EXPECT_EQ(PlyMaterial[0], 0);
}

TEST_F(BoardTest, InitialAndEmptyBoards) {
  // Piece codes run 1 pawn, 2 rook, 3 bishop, 4 knight, 5 queen, 6 king, negative for Black. A
  // square is 21 + file + 10 * rank, both from 0, so a1 is 21, e1 is 25 and h8 is 98.
  const int32_t rank1[8] = {2, 4, 3, 5, 6, 3, 4, 2};
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(InitialBoard[21 + f], rank1[f]);
    EXPECT_EQ(InitialBoard[31 + f], 1);
    EXPECT_EQ(InitialBoard[81 + f], -1);
    EXPECT_EQ(InitialBoard[91 + f], -rank1[f]);
    for (int r = 2; r < 6; ++r) EXPECT_EQ(InitialBoard[21 + f + 10 * r], 0);
  }
  int border = 0, empty = 0;
  for (int s = 0; s < 120; ++s) {
    border += EmptyBoard[s] == 100;
    empty += EmptyBoard[s] == 0;
    // The 8 x 8 squares sit inside a 120-entry array whose other entries hold 100. That leaves 120
    // - 64 = 56 border entries, the count expected below.
    const bool playing = s >= 21 && s <= 98 && s % 10 >= 1 && s % 10 <= 8;
    EXPECT_EQ(InitialBoard[s] == 100, !playing) << s;
  }
  EXPECT_EQ(border, 56);
  EXPECT_EQ(empty, 64);
}

TEST_F(BoardTest, MasterStyleValues) {
  SetOpponentStrength(3);
  EXPECT_EQ(PieceValues, (std::array<int32_t, 6>{100, 500, 350, 340, 900, 0}));
  // Both sides' pieces without pawns or kings: 2 * (2 * 500 + 2 * 350 + 2 * 340 + 900) = 6560.
  EXPECT_EQ(FullMaterial, 6560);
  // Four rooks and two bishops: 4 * 500 + 2 * 350 = 2700.
  EXPECT_EQ(EndgameMaterial, 2700);
  EXPECT_EQ(LazyMargin, 350);
}

TEST_F(BoardTest, RandomStylesKeepTheirFixedRelations) {
  // Some values are drawn anew on each call, so only their ranges and relations can be checked,
  // and repeated rounds give a value outside its range a chance to show.
  for (int round = 0; round < 50; ++round) {
    SetOpponentStrength(0);
    EXPECT_EQ(PieceValues[0], 75);
    EXPECT_EQ(PieceValues[2], 300);
    EXPECT_EQ(PieceValues[4], PieceValues[1] + PieceValues[2]);
    EXPECT_GE(PieceValues[1], 300);
    EXPECT_LT(PieceValues[1], 400);
    EXPECT_GE(PieceValues[3], 275);
    EXPECT_LT(PieceValues[3], 325);
    SetOpponentStrength(1);
    EXPECT_EQ(PieceValues[4], PieceValues[1] + PieceValues[2] + 50);
    EXPECT_EQ(PieceValues[3], 300);
  }
}

// The real draw stays below 1, spreads over the whole interval and repeats after the same seed.
TEST_F(BoardTest, RealRandomIsUniformBelowOneAndRepeatsAfterASeed) {
  SeedRandom(67);
  std::vector<double> first;
  int low = 0, high = 0;
  for (int i = 0; i < 10000; ++i) {
    const double r = Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    low += r < 0.1;
    high += r >= 0.9;
    first.push_back(r);
  }
  // A tenth of 10000 draws is 1000, with a standard deviation of 30, so the tolerance of 150 is
  // five deviations wide.
  EXPECT_NEAR(low, 1000, 150);
  EXPECT_NEAR(high, 1000, 150);
  SeedRandom(67);
  for (double r : first) ASSERT_EQ(Random(), r);
  Randomize();
}

TEST_F(BoardTest, UnknownStrengthOnlyRecomputesDerivedValues) {
  SetOpponentStrength(3);
  PieceValues[1] = 600;
  SetOpponentStrength(7);
  // The changed rook value survives an unknown strength, while the endgame limit is computed again
  // from it: 600 * 4 + 350 * 2 = 3100.
  EXPECT_EQ(PieceValues[1], 600);
  EXPECT_EQ(EndgameMaterial, 600 * 4 + 350 * 2);
}

TEST_F(BoardTest, PieceValueFollowsAtTheNextReset) {
  SetOpponentStrength(3);
  InitGameState();
  EXPECT_EQ(PieceValue, (std::array<int32_t, 7>{0, 100, 500, 350, 340, 900, 0}));
  SetOpponentStrength(0);
  // PieceValue is indexed by piece code, one higher than PieceValues, with 0 for an empty square.
  // Strength 0 draws a rook value below 400, so 500 here shows that the running game still uses
  // the old value until the reset.
  EXPECT_EQ(PieceValue[2], 500);
  InitGameState();
  EXPECT_EQ(PieceValue[2], PieceValues[1]);
}

TEST_F(BoardTest, Tables) {
  InitGameState();
  EXPECT_EQ(CentreTable[22], 0);  // b1
  EXPECT_EQ(CentreTable[21], 4);
  EXPECT_EQ(CentreTable[55], 24);  // e4
  EXPECT_EQ(CentreTable[97], 0);   // g8
  EXPECT_EQ(WhitePawnTable[34], 0);   // d2
  EXPECT_EQ(WhitePawnTable[84], 32);  // d7
  EXPECT_EQ(BlackPawnTable[84], 0);   // d7 from Black's side is White's d2
  EXPECT_EQ(BlackPawnTable[34], 32);
  // Black's table is White's mirrored across the middle of the board: f4 (56) pairs with f5 (66),
  // as d7 (84) does with d2 (34).
  EXPECT_EQ(BlackPawnTable[56], WhitePawnTable[66]);
  EXPECT_EQ(PieceLetters[5], "D");
  for (auto& captured : {CapturedWhite, CapturedBlack}) {
    EXPECT_EQ(captured[0].Kind, 0);
    // A kind is the piece code less one, so the slots checked here hold a rook, a knight, a
    // bishop, the king and the queen, after a pawn in slot 0.
    EXPECT_EQ(captured[9].Kind, 1);
    EXPECT_EQ(captured[10].Kind, 3);
    EXPECT_EQ(captured[12].Kind, 2);
    EXPECT_EQ(captured[14].Kind, 5);
    EXPECT_EQ(captured[15].Kind, 4);
    for (auto& slot : captured) EXPECT_EQ(slot.FigureIndex, -1);
  }
}

TEST_F(BoardTest, SquareArithmeticStaysInsideTheArray) {
  InitGameState();
  for (int32_t s = 21; s <= 98; ++s) {
    if (InitialBoard[s] == 100) continue;
    for (int32_t d : Directions) {
      // Offsets of up to 21 either way just fit: 21 - 21 is 0 and 98 + 21 is 119, the array's
      // ends.
      EXPECT_GE(s + d, 0);
      EXPECT_LT(s + d, 120);
    }
  }
}

// Records which hooks InitGameState calls.
struct Calls {
  // The hook lambdas capture nothing, so what they count must have static storage. The counts
  // outlive a test, which is why they are zeroed before use.
  static inline int pick = 0, release = 0, resetSetup = 0, home = 0, clocks = 0, design = 0;
  static inline bool shadows = false;
};

TEST_F(BoardTest, InitGameStateDrivesTheInstalledHooks) {
  Calls::pick = Calls::release = Calls::resetSetup = Calls::home = Calls::clocks = Calls::design = 0;
  Scene.SetPickState = [](uint8_t s) { EXPECT_EQ(s, 0); ++Calls::pick; };
  Shell.ReleaseSetPosButton = [] { ++Calls::release; };
  Shell.ResetSetupMode = [] { ++Calls::resetSetup; };
  Scene.FigureCount = [] { return 32; };
  Scene.FigureResetToHome = [](int32_t) { ++Calls::home; };
  Shell.ShowClock = [](int32_t, TDateTime t) { EXPECT_EQ(t, 0); ++Calls::clocks; };
  // Four different numbers, so that arguments passed on in the wrong order are noticed.
  Scene.CurrentBoardDesign = [] { return TDesignChoice{3, 2, 1, 6}; };
  Scene.ApplyBoardDesign = [](int32_t d, int16_t m, uint8_t w, bool flag, uint8_t b) {
    EXPECT_EQ(d, 3); EXPECT_EQ(m, 2); EXPECT_EQ(w, 1); EXPECT_TRUE(flag); EXPECT_EQ(b, 6);
    ++Calls::design;
  };
  Shell.IsShadowButtonDown = [] { return true; };
  Scene.SetShadowsOn = [](bool on) { Calls::shadows = on; };
  InitGameState();
  EXPECT_EQ(Calls::pick, 2);
  EXPECT_EQ(Calls::release, 1);
  EXPECT_EQ(Calls::resetSetup, 1);
  EXPECT_EQ(Calls::home, 32);
  EXPECT_EQ(Calls::clocks, 2);
  EXPECT_EQ(Calls::design, 1);
  EXPECT_TRUE(Calls::shadows);
}

TEST_F(BoardTest, HooksHaveNeutralDefaults) {
  const TFigureAt f = FindFigureAt(TPos{4, 7});
  EXPECT_EQ(f.Kind, 6);
  EXPECT_EQ(f.Index, -1);
  EXPECT_EQ(f.Colour, 0);
  EXPECT_EQ(WandleUm(true), 0);
  EXPECT_FALSE(SaveGame("autosave", ""));
  EXPECT_EQ(CurrentScreenText(), -1);
  EXPECT_EQ(PieceToKind(-6), 5);
  EXPECT_EQ(PieceToKind(1), 0);
  // An empty square and a border entry both give 6, the kind that stands for no piece.
  EXPECT_EQ(PieceToKind(0), 6);
  EXPECT_EQ(PieceToKind(100), 6);
  // Cells count rows from the top, so a1 is row 7 and h8 is row 0.
  EXPECT_EQ(SquareToCell(21), (TPos{0, 7}));
  EXPECT_EQ(SquareToCell(98), (TPos{7, 0}));
  EXPECT_TRUE(IsStaticPieceSet(4));
  EXPECT_FALSE(IsStaticPieceSet(5));
  EXPECT_TRUE(IsStaticPieceSet(11));
}

TEST_F(BoardTest, RecomputeFromBoardTakesKingsAndMaterial) {
  InitGameState();
  Board = EmptyBoard;
  Board[25] = King;
  Board[41] = Queen;
  Board[52] = Pawn;
  Board[95] = -King;
  Board[88] = -Rook;
  RecomputeFromBoard();
  EXPECT_EQ(KingSquare[0], 25);
  EXPECT_EQ(KingSquare[1], 95);
  EXPECT_EQ(PlyMaterial[0], 900 + 100 - 500);
  // Piece material adds both sides and leaves out pawns, whereas PlyMaterial above is a balance
  // that includes them: 900 + 100 - 500 = 500 for White.
  EXPECT_EQ(PlyPieceMaterial[0], 900 + 500);
  EngineSide = -1;  // seen from Black when Black is to move
  RecomputeFromBoard();
  EXPECT_EQ(PlyMaterial[0], -(900 + 100 - 500));
  Board[95] = 0;
  RecomputeFromBoard();
  EXPECT_EQ(KingSquare[1], -1);
}

TEST_F(BoardTest, SetPositionFromZugTakesTheRecord) {
  InitGameState();
  SquareMoves[22] = 3;  // history of a loaded game: stays
  SquareMoves[25] = 2;
  TSchachbrett board = EmptyBoard;
  board[25] = King;
  board[28] = Rook;
  board[95] = -King;
  board[91] = -Rook;
  board[64] = -Pawn;  // d5, after d7-d5
  board[65] = Pawn;   // e5
  TZug state{};
  // Castling rights are turned into move counts: the king and rook of a granted right get 0, as if
  // never moved. The rooks' corners without a right, a1 (21) and h8 (98), get 1, and b1 (22) keeps
  // its history.
  state.CastlingRights = WhiteKingSide | BlackQueenSide;
  state.EnPassant = 74;  // d6
  state.SideToMove = White;
  SetPositionFromZug(board, state);
  EXPECT_EQ(Board, board);
  EXPECT_EQ(SquareMoves[22], 3);
  EXPECT_EQ(SquareMoves[25], 0);
  EXPECT_EQ(SquareMoves[28], 0);
  EXPECT_EQ(SquareMoves[21], 1);
  EXPECT_EQ(SquareMoves[95], 0);
  EXPECT_EQ(SquareMoves[91], 0);
  EXPECT_EQ(SquareMoves[98], 1);
  EXPECT_EQ(PlyEnPassant[0], 74);
  EXPECT_EQ(EngineSide, White);
  EXPECT_EQ(PlayerToMove, 0);

  state.SideToMove = Black;
  SetPositionFromZug(board, state);
  EXPECT_EQ(PlayerToMove, 1);
  EXPECT_EQ(SideToMove, Black);
}

TEST_F(BoardTest, EnPassantSquareWithoutItsPawnIsDropped) {
  InitGameState();
  struct Case {
    int32_t pawnSquare;  // black pawn in front of d6, 0 none
    int32_t blocker;     // a piece on d6 itself, 0 none
    uint8_t enPassant;
    int8_t side;
    int32_t expected;
  };
  const Case cases[] = {
      {64, 0, 74, White, 74},  // d5 pawn behind d6: kept
      {0, 0, 74, White, 0},    // no pawn on d5
      {64, Knight, 74, White, 0},  // d6 occupied
      {64, 0, 74, Black, 0},   // rank 6 with Black to move
      {64, 0, 54, White, 0},   // not a rank-6 square
  };
  for (const Case& c : cases) {
    TSchachbrett board = EmptyBoard;
    board[25] = King;
    board[95] = -King;
    board[65] = Pawn;
    if (c.pawnSquare) board[c.pawnSquare] = -Pawn;
    if (c.blocker) board[74] = c.blocker;
    TZug state{};
    state.EnPassant = c.enPassant;
    state.SideToMove = c.side;
    SetPositionFromZug(board, state);
    // The square is kept only when it is empty, lies on the right rank for the side to move and
    // has the enemy pawn that passed over it: for White, d6 (74) needs a black pawn on d5 (64).
    EXPECT_EQ(PlyEnPassant[0], c.expected) << int(c.enPassant) << " side " << int(c.side);
  }
  // Black to move: the square passed over lies on rank 3 with a white pawn in front.
  TSchachbrett board = EmptyBoard;
  board[25] = King;
  board[95] = -King;
  board[55] = Pawn;
  TZug state{};
  state.EnPassant = 45;
  state.SideToMove = Black;
  SetPositionFromZug(board, state);
  // e3 (45) is kept because of the white pawn on e4 (55), even though no black pawn stands ready
  // to capture.
  EXPECT_EQ(PlyEnPassant[0], 45);
}

}  // namespace
