// Search: mates, stalemate, the root's best move, killers, termination and move picking.
#include "chess/search.h"

#include <gtest/gtest.h>

#include <string>

#include "chess/board.h"
#include "chess/evaluate.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "tests/chess/squares.h"

namespace korvane::chess {
namespace {


// Loads a FEN into the engine state at ply 0 with empty search tables.
void SetUpSearch(const std::string& fen) {
  ASSERT_TRUE(LoadFENPosition(fen)) << fen;
  PlyMobility.fill(0);
  for (auto& row : PrincipalVariation) row.fill({});
  for (auto& k : KillerMoves) k.fill({});
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOpponentStrength(3);
    InitGameState();
    SearchTerminated = false;
    MateTest = false;
  }
  void TearDown() override {
    SearchTerminated = false;
    MateTest = false;
  }
  void Run(const std::string& fen, int level) {
    SetUpSearch(fen);
    Level = level;
    RootSearch();
    EXPECT_EQ(Ply, 0);
  }
};

TEST_F(SearchTest, MateInOneAtLevelOne) {
  // The queen mates on a8; the king's moves are generated first, so the mate has to be
  // brought to the front of the root moves.
  Run("6k1/5ppp/8/8/8/8/Q4PPP/6K1 w - - 0 1", 1);
  EXPECT_EQ(BestScore, 32000 - 2);
  EXPECT_EQ(MoveStack[0].From, SquareAt('a', 2));
  EXPECT_EQ(MoveStack[0].To, SquareAt('a', 8));
}

TEST_F(SearchTest, MateInTwoNeedsLevelFour) {
  // 1.Kb6 (or 1.Kc7) and the rook mates on the next move: the king is taken at ply 4.
  const char* fen = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
  Run(fen, 2);
  EXPECT_LT(BestScore, 31990);
  Run(fen, 4);
  EXPECT_EQ(BestScore, 32000 - 4);
  EXPECT_NE(MoveStack[0].From, SquareAt('h', 1)) << "a rook check lets the king out";
}

TEST_F(SearchTest, StalemateScoresZeroAndNoMoveKeepsTheKing) {
  const char* fen = "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1";
  SetUpSearch(fen);
  EXPECT_EQ(Search(-32000, 32000, 1), 0);
  Run(fen, 1);
  EXPECT_EQ(BestScore, -31999);
}

TEST_F(SearchTest, MateTestDecidesTheGame) {
  struct Case {
    const char* fen;
    bool decided;
  };
  const Case cases[] = {
      {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", true},   // checkmated
      {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", true},   // stalemated: no move keeps the king
      {"k7/8/8/8/8/8/8/K6Q b - - 0 1", false},    // in check, but the king can step aside
  };
  MateTest = true;
  for (const Case& c : cases) {
    Run(c.fen, 1);
    EXPECT_EQ(GameDecided, c.decided) << c.fen;
    EXPECT_EQ(GameDecided, BestScore <= -31999) << c.fen;
  }
}

TEST_F(SearchTest, RootKeepsTheBestMoveInEntryZero) {
  // Rd2xd5 wins the queen; the search at level 3 keeps it in entry 0.
  Run("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", 3);
  EXPECT_EQ(MoveStack[0].From, SquareAt('d', 2));
  EXPECT_EQ(MoveStack[0].To, SquareAt('d', 5));
  EXPECT_GT(BestScore, 300);
}

TEST_F(SearchTest, TerminationReturnsTheBestMoveFoundSoFar) {
  SetUpSearch("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
  Level = 9;
  SearchTerminated = true;
  SearchNodes = 0;
  RootSearch();
  // One iteration on static values: every Search returns at once.
  EXPECT_LE(SearchNodes, static_cast<uint64_t>(3 * PlyMoveStart[1]));
  EXPECT_EQ(MoveStack[0].From, SquareAt('d', 2));
  EXPECT_EQ(MoveStack[0].To, SquareAt('d', 5));
  EXPECT_EQ(Ply, 0);
}

TEST_F(SearchTest, QuiescenceCutOffUpdatesKillers) {
  // White to move, a queen down, can take it: in quiescence the capture cuts off.
  SetUpSearch("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
  KillerMoves[0][0] = {SquareAt('a', 1), SquareAt('a', 2)};
  const int32_t v = Search(-32000, 0, 0);
  EXPECT_GE(v, 0);
  EXPECT_EQ(KillerMoves[0][0].From, SquareAt('d', 2));
  EXPECT_EQ(KillerMoves[0][0].To, SquareAt('d', 5));
  EXPECT_EQ(KillerMoves[0][1].From, SquareAt('a', 1));
  EXPECT_EQ(PrincipalVariation[0][0].From, 0) << "quiescence leaves the line alone";
}

TEST_F(SearchTest, PickNextMoveTakesTheHighestScoreLowestIndexFirst) {
  Ply = 0;
  PlyMoveStart[0] = 0;
  PlyMoveStart[1] = 4;
  const int32_t scores[] = {5, 9, 9, -31999};
  for (int i = 0; i < 4; ++i) MoveStack[i].Score = scores[i];
  for (int32_t expected : {1, 2, 0, 3, -1}) EXPECT_EQ(PickNextMove(), expected);
  EXPECT_EQ(MoveStack[1].Score, -32000);
}

TEST_F(SearchTest, UpdatePVCopiesTheDeeperLineUpToItsEnd) {
  Ply = 1;
  MoveStack[7].From = SquareAt('e', 2);
  MoveStack[7].To = SquareAt('e', 4);
  PrincipalVariation[2][2] = {SquareAt('e', 7), SquareAt('e', 5)};
  PrincipalVariation[2][3] = {0, 0};
  PrincipalVariation[2][4] = {SquareAt('g', 1), SquareAt('f', 3)};  // beyond the end: not copied
  PrincipalVariation[1][4] = {1, 1};
  UpdatePV(7);
  EXPECT_EQ(PrincipalVariation[1][1].From, SquareAt('e', 2));
  EXPECT_EQ(PrincipalVariation[1][2].To, SquareAt('e', 5));
  EXPECT_EQ(PrincipalVariation[1][3].From, 0);
  EXPECT_EQ(PrincipalVariation[1][4].From, 1);
  Ply = 0;
}

}  // namespace
}  // namespace korvane::chess
