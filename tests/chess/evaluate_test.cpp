// Static evaluation: king capture, draws by material, pawn terms and colour symmetry.
#include "chess/evaluate.h"

#include <gtest/gtest.h>

#include <string>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"

namespace korvane::chess {
namespace {

// Loads a FEN into the engine state at ply 0.
void SetUpPosition(const std::string& fen) {
  ASSERT_TRUE(LoadFENPosition(fen)) << fen;
  PlyMobility.fill(0);
}

// The same position with colours exchanged and the board turned over.
std::string MirrorFen(const std::string& fen) {
  const size_t space = fen.find(' ');
  std::string placement = fen.substr(0, space), rest = fen.substr(space + 1);
  std::string rows[8];
  for (int i = 0, r = 0; i < static_cast<int>(placement.size()); ++i) {
    if (placement[i] == '/') { ++r; continue; }
    char c = placement[i];
    if (std::isalpha(static_cast<unsigned char>(c)))
      c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    rows[r] += c;
  }
  std::string mirrored;
  for (int r = 7; r >= 0; --r) mirrored += rows[r] + (r ? "/" : "");
  const char side = rest[0] == 'w' ? 'b' : 'w';
  std::string castling = rest.substr(2, rest.find(' ', 2) - 2);
  for (char& c : castling)
    if (c != '-') c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
  return mirrored + " " + side + " " + castling + " - 0 1";
}

class EvaluateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOpponentStrength(3);
    InitGameState();
  }
};

TEST_F(EvaluateTest, InitialPositionIsZeroAtPlyZero) {
  EXPECT_EQ(Evaluate(-32000, 32000, EngineSide), 0);
  EXPECT_FALSE(InCheck);
}

TEST_F(EvaluateTest, KingCaptureComesBeforeEveryOtherTerm) {
  // White to move, the black king stands in the white rook's line. The FEN reader refuses
  // such a position, so the turn is handed to White by hand.
  SetUpPosition("4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  EngineSide = White;
  RecomputeFromBoard();
  EXPECT_EQ(Evaluate(-32000, 32000, EngineSide), 32000);
  Ply = 3;
  PlyMaterial[3] = PlyMaterial[0];
  PlyPieceMaterial[3] = PlyPieceMaterial[0];
  EXPECT_EQ(Evaluate(-32000, 32000, EngineSide), 32000 - 3);
  Ply = 0;
}

TEST_F(EvaluateTest, InCheckIsSetForTheSideToMove) {
  SetUpPosition("4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  Evaluate(-32000, 32000, EngineSide);
  EXPECT_TRUE(InCheck);
  SetUpPosition("3k4/8/8/8/8/8/8/4RK2 b - - 0 1");
  Evaluate(-32000, 32000, EngineSide);
  EXPECT_FALSE(InCheck);
}

TEST_F(EvaluateTest, InsufficientMaterialIsADraw) {
  struct Case {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},    // bare kings
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", true},  // two knights
      {"4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", true},   // one bishop
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},   // a rook wins
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},  // a pawn keeps the game alive
  };
  for (const Case& c : cases) {
    SetUpPosition(c.fen);
    const int32_t v = Evaluate(-32000, 32000, EngineSide);
    if (c.draw) EXPECT_EQ(v, 0) << c.fen;
    else EXPECT_NE(v, 0) << c.fen;
  }
}

TEST_F(EvaluateTest, LonePassedPawnOnE5) {
  // 0 < piece material < endgame material: a knight each side keeps it so.
  SetUpPosition("4k3/8/8/4P3/8/8/8/1N2K1n1 w - - 0 1");
  ScanPawnStructure();
  const int32_t e5 = 21 + 4 + 40;
  EXPECT_EQ(WhitePawnValue(e5, e5 / 10, e5 % 10, 0), 4 * 6 - 12 + 16 * 6);
  SetUpPosition("4k3/8/8/8/4p3/8/8/1N2K1n1 b - - 0 1");
  ScanPawnStructure();
  const int32_t e4 = 21 + 4 + 30;
  EXPECT_EQ(BlackPawnValue(e4, e4 / 10, e4 % 10, 0), 4 * 6 - 12 + 16 * 6);
}

TEST_F(EvaluateTest, PawnStructureTerms) {
  // Doubled isolated pawns on c-file with a black pawn in front: no passed-pawn bonus.
  SetUpPosition("4k3/2p5/8/8/2P5/2P5/8/R3K2r w - - 0 1");
  ScanPawnStructure();
  EXPECT_EQ(FilePawns[3].White, 2);
  EXPECT_EQ(FilePawns[3].Black, 1);
  EXPECT_EQ(FileRooks[1].White, 1);
  EXPECT_EQ(FileRooks[8].Black, 1);
  const int32_t c4 = 21 + 2 + 30;
  EXPECT_EQ(PawnAttacks[c4 + 9].White, 1);
  EXPECT_EQ(PawnAttacks[c4 + 11].White, 1);
  // pm = 2 rooks < endgame material: base 4r, isolated and doubled -24, doubled -15,
  // protected by nothing.
  EXPECT_EQ(WhitePawnValue(c4, c4 / 10, c4 % 10, 0), 4 * 5 - 24 - 15);
}

TEST_F(EvaluateTest, MirroredPositionsScoreAlike) {
  const char* fens[] = {
      "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9",
      "rn1qkb1r/1p3ppp/p2pbn2/4p3/4P3/1NN1BP2/PPP3PP/R2QKB1R b KQkq - 0 8",
      "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
      "8/5pk1/6p1/3R4/8/6P1/5PK1/3r4 w - - 0 1",
  };
  for (const char* fen : fens) {
    SetUpPosition(fen);
    const int32_t v = Evaluate(-32000, 32000, EngineSide);
    SetUpPosition(MirrorFen(fen));
    EXPECT_EQ(Evaluate(-32000, 32000, EngineSide), v) << fen;
  }
}

TEST_F(EvaluateTest, LazyExitReturnsTheMaterialAlone) {
  // Black, to move, is a queen down with all pieces on: a window far below the balance gives
  // the balance alone; a window around it lets the positional terms (1.e4) count.
  SetUpPosition("rnb1kbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(Evaluate(-3000, -2999, EngineSide), -PieceValues[4]);
  EXPECT_NE(Evaluate(-1000, -800, EngineSide), -PieceValues[4]);
}

}  // namespace
}  // namespace korvane::chess
