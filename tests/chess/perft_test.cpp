// Perft counts of well-known positions at shallow depths (full depths: bench/perft).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/hooks.h"
#include "chess/movegen.h"

using namespace korvane::chess;

namespace {

struct PerftCase {
  const char* name;
  const char* fen;
  int depth;
  // Leaves at exactly this depth, not a running total: the start position gives 20, 400, 8902,
  // then 197281 at depth 4.
  uint64_t nodes;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as "Kiwipete depth
// 3" instead of raw bytes.
void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.name << " depth " << c.depth; }

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, MatchesKnownCount) {
  // The position lives in globals, so state left by an earlier test must be reset before loading.
  ClearHooks();
  SetOpponentStrength(3);
  InitGameState();
  const PerftCase& c = GetParam();
  ASSERT_TRUE(LoadFENPosition(c.fen));
  // A copy, not a reference: comparing it after Perft shows whether every move tried was fully
  // taken back.
  const TSchachbrett before = Board;
  EXPECT_EQ(Perft(c.depth), c.nodes);
  EXPECT_EQ(Board, before);
  EXPECT_EQ(Ply, 0);
}

// The lambda's names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Positions, PerftTest,
    ::testing::Values(
        PerftCase{"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
        PerftCase{"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3,
                  97862},
        PerftCase{"Endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
        PerftCase{"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        PerftCase{"Checks", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        PerftCase{"Middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
                  89890}),
    [](const ::testing::TestParamInfo<PerftCase>& info) { return std::string(info.param.name); });

}  // namespace
