// Moves of a PGN game are held to the rules the game applies to a move made on the board:
// castling rights and attacked squares, pins, check, and nothing after mate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/notation.h"
#include "tests/chess/squares.h"

using namespace korvane::chess;

namespace {

struct LegalityReader {
  TNotation n{nullptr};
  std::vector<std::string> errors;
  LegalityReader() {
    n.SetEnglish(true);
    n.OnError = [this](korvane::vcl::TObject*, const std::string& m) { errors.push_back(m); };
  }
  int32_t Load(const std::string& text) {
    errors.clear();
    return n.LoadPGN(text);
  }
  std::string Pgn() {
    std::string text;
    n.GetPGNText(text);
    return text;
  }
  int MainLine() const {
    int count = 0;
    for (const TBaum* m = n.Root ? n.Root->First : nullptr; m; m = m->Next) ++count;
    return count;
  }
  const TBaum* Last() const {
    const TBaum* m = n.Root ? n.Root->First : nullptr;
    while (m && m->Next) m = m->Next;
    return m;
  }
};

std::string Game(const char* fen, const char* moves) {
  return std::string("[Event \"x\"]\n") + (fen ? "[FEN \"" + std::string(fen) + "\"]\n" : "") +
         "\n" + moves;
}

struct IllegalCase {
  const char* name;
  const char* fen;  // null: the initial position
  const char* moves;
  int kept;  // main-line moves read before the illegal one
};

class PgnIllegal : public ::testing::TestWithParam<IllegalCase> {};

TEST_P(PgnIllegal, FailsTheReadKeepingTheMovesBefore) {
  const IllegalCase& c = GetParam();
  LegalityReader r;
  EXPECT_EQ(r.Load(Game(c.fen, c.moves)), -1);
  EXPECT_EQ(r.errors, std::vector<std::string>{"Error reading moves."});
  EXPECT_EQ(r.MainLine(), c.kept);
  // What was kept is a sound game: it writes and reads back the same.
  LegalityReader again;
  EXPECT_EQ(again.Load(r.Pgn()), 0);
  EXPECT_EQ(again.Pgn(), r.Pgn());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PgnIllegal,
    ::testing::Values(
        IllegalCase{"CastlingAfterTheKingMoved", nullptr,
                    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. Ke2 Nf6 5. Ke1 d6 6. O-O *", 10},
        IllegalCase{"CastlingAfterTheRookMoved", nullptr,
                    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. Rg1 Nf6 5. Rh1 d6 6. O-O *", 10},
        IllegalCase{"CastlingWithoutTheRight", "r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1",
                    "1. O-O *", 0},
        IllegalCase{"QueenSideWithoutTheRight", "r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1",
                    "1. O-O-O *", 0},
        IllegalCase{"BlackCastlingWithoutTheRight", "r3k2r/8/8/8/8/8/8/R3K2R w KQq - 0 1",
                    "1. Rb1 O-O *", 1},
        IllegalCase{"CastlingOutOfCheck", "4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", "1. O-O *", 0},
        IllegalCase{"CastlingThroughAnAttackedSquare", "4k3/5r2/8/8/8/8/8/R3K2R w KQ - 0 1",
                    "1. O-O *", 0},
        IllegalCase{"CastlingIntoCheck", "4k3/2r5/8/8/8/8/8/R3K2R w KQ - 0 1", "1. O-O-O *", 0},
        IllegalCase{"KingStepsIntoCheck", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "1. Kf2 *", 0},
        IllegalCase{"KingStepsNextToTheOtherKing", "8/8/8/8/8/4k3/8/4K3 w - - 0 1",
                    "1. Ke2 *", 0},
        IllegalCase{"PinnedPieceMoves", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "1. Nc3 *", 0},
        IllegalCase{"PinnedPieceNamedByItsSquare", "4k3/4r3/8/8/8/8/2N1N3/4K3 w - - 0 1",
                    "1. Ne2d4 *", 0},
        IllegalCase{"PinnedPieceNamedByItsFile", "4k3/8/8/b7/7R/8/3R4/4K3 w - - 0 1",
                    "1. Rdd4 *", 0},
        IllegalCase{"EnPassantOpensTheRank", "8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "1. exd6 *",
                    0},
        IllegalCase{"MoveIgnoresCheck", "4k3/4r3/8/8/8/8/P7/4K3 w - - 0 1", "1. a3 *", 0},
        IllegalCase{"NullMoveInCheck", "4k3/4r3/8/8/8/8/8/4K3 w - - 0 1", "1. -- *", 0},
        IllegalCase{"MoveAfterMate", nullptr, "1. f3 e5 2. g4 Qh4# 3. a3 *", 4},
        IllegalCase{"KingMoveAfterMate", nullptr, "1. f3 e5 2. g4 Qh4# 3. Kf2 *", 4},
        IllegalCase{"PawnOnTheLastRankWithoutPromoting", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1",
                    "1. e8 *", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PgnLegal, MovesTheRulesAllow) {
  struct Case {
    const char* fen;
    const char* moves;
    int plies;
  };
  const Case cases[] = {
      // b1 may be attacked: only the king's squares must be safe.
      {"4k3/1r6/8/8/8/8/8/R3K2R w KQ - 0 1", "1. O-O-O *", 1},
      // The king takes the piece that checks it; a piece blocks a check.
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "1. Kxd2 *", 1},
      {"4k3/4r3/8/8/8/8/8/1B2K3 w - - 0 1", "1. Be4 *", 1},
      // A piece pinned along the line may move along it.
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "1. Rxe7+ Kxe7 *", 2},
      // Of two pieces that reach a square, the one not pinned goes.
      {"4k3/8/8/b7/7R/8/3R4/4K3 w - - 0 1", "1. Rd4 *", 1},
      {"4k3/4r3/8/8/8/8/2N1N3/4K3 w - - 0 1", "1. Nd4 *", 1},
      // A whole game ending in mate.
      {nullptr, "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0", 7},
  };
  for (const Case& c : cases) {
    LegalityReader r;
    ASSERT_EQ(r.Load(Game(c.fen, c.moves)), 0) << c.moves << " " << r.n.ReadErrorDetail;
    EXPECT_EQ(r.MainLine(), c.plies) << c.moves;
  }
  LegalityReader r;
  ASSERT_EQ(r.Load(Game("4k3/8/8/b7/7R/8/3R4/4K3 w - - 0 1", "1. Rd4 *")), 0);
  EXPECT_EQ(r.Last()->Zug.From, SquareNamed("h4"));  // the rook on d2 is pinned by the bishop
  ASSERT_EQ(r.Load(Game("4k3/4r3/8/8/8/8/2N1N3/4K3 w - - 0 1", "1. Nd4 *")), 0);
  EXPECT_EQ(r.Last()->Zug.From, SquareNamed("c2"));
}

}  // namespace
