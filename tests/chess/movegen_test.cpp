// Move generation, attack tests, make and unmake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/hooks.h"
#include "chess/movegen.h"
#include "chess/search.h"

using namespace korvane::chess;

namespace {

class MoveGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearHooks();
    SetOpponentStrength(3);
    InitGameState();
  }
  void TearDown() override { ClearHooks(); }

  void Load(const std::string& fen) { ASSERT_TRUE(LoadFENPosition(fen)) << fen; }

  // Index of the first generated entry from -> to at the current ply, -1 when none.
  static int32_t Find(int32_t from, int32_t to) {
    for (int32_t i = PlyMoveStart[Ply]; i < PlyMoveStart[Ply + 1]; ++i)
      if (MoveStack[i].From == from && MoveStack[i].To == to) return i;
    return -1;
  }
  static int32_t Count() { return PlyMoveStart[Ply + 1] - PlyMoveStart[Ply]; }
};

TEST_F(MoveGenTest, InitialPosition) {
  GenerateMoves(1);
  EXPECT_EQ(Count(), 20);
  GenerateMoves(0);
  EXPECT_EQ(Count(), 0);
}

TEST_F(MoveGenTest, AddersMarkNoCapturedFigure) {
  Load("4k3/1P6/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
  for (int i = 0; i < MoveStackSize; ++i) MoveStack[i].CapturedFigure = 7;
  GenerateMoves(1);
  ASSERT_GT(Count(), 0);
  bool sawCapture = false, sawEnPassant = false, sawCastle = false;
  for (int32_t i = PlyMoveStart[0]; i < PlyMoveStart[1]; ++i) {
    EXPECT_EQ(MoveStack[i].CapturedFigure, -1) << i;
    sawCapture |= MoveStack[i].Captured != 0;
    sawEnPassant |= MoveStack[i].Captured == 1 && MoveStack[i].EnPassant != 0;
    sawCastle |= MoveStack[i].Castling != 0;
  }
  EXPECT_TRUE(sawEnPassant);
  EXPECT_TRUE(sawCapture);
  EXPECT_TRUE(sawCastle);
}

TEST_F(MoveGenTest, PromotionsAtAnyDepthQueenFirst) {
  Load("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  GenerateMoves(0);
  ASSERT_EQ(Count(), 4);
  const int16_t expected[4] = {5, 4, 3, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(MoveStack[i].From, 82);
    EXPECT_EQ(MoveStack[i].To, 92);
    EXPECT_EQ(MoveStack[i].Promotion, expected[i]);
  }
}

TEST_F(MoveGenTest, KingCapturesAreNeverGenerated) {
  // White to move could take the black king on e8 with the rook, and promote by capturing it.
  // The FEN reader refuses such a position, so rook and pawn are put there by hand.
  Load("3qk3/8/8/8/8/8/8/K7 w - - 0 1");
  SetBoardSquare(84, Pawn);
  SetBoardSquare(25, Rook);
  RecomputeFromBoard();
  GenerateMoves(1);
  for (int32_t i = PlyMoveStart[0]; i < PlyMoveStart[1]; ++i)
    EXPECT_NE(MoveStack[i].To, 95) << MoveStack[i].From;
  // d7xe8 would promote by taking the king: no promotion is added at all.
  EXPECT_EQ(Find(84, 95), -1);
}

TEST_F(MoveGenTest, PromotionByCapture) {
  Load("2r3k1/3P4/8/8/8/8/8/4K3 w - - 0 1");
  GenerateMoves(0);
  int n = 0;
  for (int32_t i = PlyMoveStart[0]; i < PlyMoveStart[1]; ++i) {
    if (MoveStack[i].To == 93 && MoveStack[i].From == 84) {
      EXPECT_EQ(MoveStack[i].Captured, Rook);
      EXPECT_NE(MoveStack[i].Promotion, 0);
      ++n;
    }
  }
  EXPECT_EQ(n, 4);
}

TEST_F(MoveGenTest, EnPassantEntryHoldsTheTakenPawnSquare) {
  Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  GenerateMoves(1);
  const int32_t i = Find(65, 74);
  ASSERT_GE(i, 0);
  EXPECT_EQ(MoveStack[i].EnPassant, 64);  // d5, not the square passed over
  EXPECT_EQ(MoveStack[i].Captured, 1);
  EXPECT_EQ(MoveStack[i].Score, PieceValues[0]);
}

TEST_F(MoveGenTest, DoubleStepLeavesEnPassantSquare) {
  GenerateMoves(1);
  const int32_t i = Find(35, 55);
  ASSERT_GE(i, 0);
  EXPECT_EQ(MoveStack[i].EnPassant, 45);
  MakeMove(i, false);
  EXPECT_EQ(PlyEnPassant[1], 45);
  UnmakeMove(i);
}

TEST_F(MoveGenTest, CastlingRefusedOnceKingOrRookSquareWasUsed) {
  Load("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  GenerateMoves(1);
  EXPECT_GE(Find(25, 27), 0);
  EXPECT_GE(Find(25, 23), 0);
  // The rook goes out and back: both rook squares have been used, castling is gone on that wing.
  const int32_t out = Find(28, 38);
  ASSERT_GE(out, 0);
  MakeMove(out, false);
  ResetPly();
  GenerateMoves(1);  // Black
  const int32_t wait = Find(91, 92);
  MakeMove(wait, false);
  ResetPly();
  GenerateMoves(1);
  const int32_t back = Find(38, 28);
  MakeMove(back, false);
  ResetPly();
  GenerateMoves(1);
  MakeMove(Find(92, 91), false);
  ResetPly();
  EXPECT_EQ(Board[28], Rook);
  GenerateMoves(1);
  EXPECT_EQ(Find(25, 27), -1);
  EXPECT_GE(Find(25, 23), 0);
}

TEST_F(MoveGenTest, CastlingThroughAttackedSquareRefusedButB1MayBeAttacked) {
  // A black rook on f8 covers f1: no king-side castling. A rook on b8 covers b1 only.
  Load("1r3rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
  GenerateMoves(1);
  EXPECT_EQ(Find(25, 27), -1);
  EXPECT_GE(Find(25, 23), 0);
}

TEST_F(MoveGenTest, MakeUnmakeRestoresEverything) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
      "r3k2r/1P6/8/8/8/8/6p1/R3K2R b KQkq - 0 1",
      "4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1",  // en-passant square with no pawn to take
  };
  for (const char* fen : fens) {
    Load(fen);
    GenerateMoves(1);
    const TSchachbrett board = Board;
    const auto squareMoves = SquareMoves;
    const auto kings = KingSquare;
    const auto castled = Castled;
    const int16_t side = EngineSide;
    for (int32_t i = PlyMoveStart[0]; i < PlyMoveStart[1]; ++i) {
      MakeMove(i, false);
      EXPECT_EQ(Ply, 1);
      EXPECT_EQ(EngineSide, -side);
      UnmakeMove(i);
      ASSERT_EQ(Board, board) << fen << " move " << MoveStack[i].From << "-" << MoveStack[i].To;
      EXPECT_EQ(SquareMoves, squareMoves);
      EXPECT_EQ(KingSquare, kings);
      EXPECT_EQ(Castled, castled);
      EXPECT_EQ(EngineSide, side);
      EXPECT_EQ(Ply, 0);
    }
  }
}

TEST_F(MoveGenTest, MakeMoveEffects) {
  // Castling king side moves the rook and marks the side as castled.
  Load("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  GenerateMoves(1);
  int32_t i = Find(25, 27);
  ASSERT_GE(i, 0);
  MakeMove(i, false);
  EXPECT_EQ(Board[26], Rook);
  EXPECT_EQ(Board[28], 0);
  EXPECT_EQ(KingSquare[0], 27);
  EXPECT_TRUE(Castled[2]);
  UnmakeMove(i);
  EXPECT_FALSE(Castled[2]);

  // Promotion to a knight; material seen from the side to move.
  Load("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  const int32_t before = PlyMaterial[0];
  GenerateMoves(1);
  i = Find(82, 92) + 1;  // queen first, then knight
  ASSERT_EQ(MoveStack[i].Promotion, Knight);
  MakeMove(i, false);
  EXPECT_EQ(Board[92], Knight);
  EXPECT_EQ(PlyMaterial[1], -(before + 340 - 100));
  UnmakeMove(i);
  EXPECT_EQ(Board[82], Pawn);

  // En passant removes the passed pawn.
  Load("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  GenerateMoves(1);
  i = Find(65, 74);
  MakeMove(i, false);
  EXPECT_EQ(Board[64], 0);
  EXPECT_EQ(Board[74], Pawn);
  UnmakeMove(i);
  EXPECT_EQ(Board[64], -Pawn);
  EXPECT_EQ(Board[74], 0);
}

// The scene sees en-passant victims and promotions when a move is made with 3D.
struct Scene3D {
  static inline int died = -2, aside = -2, kindSet = -1;
  static inline TPos kindCell{};
};

TEST_F(MoveGenTest, MakeMoveWith3DTellsTheScene) {
  Scene.FindFigureAt = [](TPos cell) {
    return TFigureAt{0, cell.X * 10 + cell.Y, cell.Y < 4 ? -1 : 1};
  };
  Scene.FigureDie = [](int32_t index) { Scene3D::died = index; };
  Scene.PutFigureAside = [](int16_t index) { Scene3D::aside = index; };
  Scene.SetFigureKindAt = [](TPos cell, int32_t kind) {
    Scene3D::kindCell = cell;
    Scene3D::kindSet = kind;
  };
  Load("4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
  GenerateMoves(1);
  int32_t i = Find(65, 74);
  MakeMove(i, true);
  const int expected = 3 * 10 + 3;  // d5: column 3, row 3
  EXPECT_EQ(Scene3D::died, expected);
  EXPECT_EQ(Scene3D::aside, expected);
  EXPECT_EQ(MoveStack[i].CapturedFigure, expected);
  UnmakeMove(i);
  EXPECT_EQ(MoveStack[i].CapturedFigure, -1);

  GenerateMoves(1);
  i = Find(82, 92);
  MakeMove(i, true);
  EXPECT_EQ(Scene3D::kindSet, 4);  // queen kind
  EXPECT_EQ(Scene3D::kindCell, (TPos{1, 1}));  // b7, where the figure still stands
  UnmakeMove(i);
}

TEST_F(MoveGenTest, OutOfBoundsMoveIsRefused) {
  static std::string shown;
  Shell.ShowMessageBox = [](const std::string& text, TMessageKind) { shown = text; };
  const TSchachbrett board = Board;
  MoveStack[0] = TMoveStackEntry{21, 99, 0, 0, 0, 0, 0, -1};
  MakeMove(0, false);
  EXPECT_EQ(shown, "Out of bounds!");
  EXPECT_EQ(Board, board);
  EXPECT_EQ(Ply, 0);
}

// A list cut by the move stack's end is the full list's beginning: wherever the cut falls, no
// entry before the ply's start changes, and no castling or double-step mark lands on the entry
// before a move that did not fit.
TEST_F(MoveGenTest, FullMoveStackEndsTheListAtAnyCut) {
  Load("4k3/1P6/8/3pP3/8/8/4P3/R3K2R w KQ d6 0 1");
  GenerateMoves(1);
  const int32_t n = Count();
  std::vector<TMoveStackEntry> full(MoveStack.begin(), MoveStack.begin() + n);
  ASSERT_GT(n, 20);
  const TMoveStackEntry fence{1, 2, 3, 4, 5, 6, 7, 8};
  for (int32_t cut = 0; cut <= n; ++cut) {
    SCOPED_TRACE(cut);
    for (auto& e : MoveStack) e = fence;
    PlyMoveStart[0] = MoveStackLimit - cut;
    GenerateMoves(1);
    ASSERT_EQ(PlyMoveStart[1], MoveStackLimit);
    EXPECT_EQ(MoveStackTop, MoveStackLimit);
    for (int32_t i = 0; i < cut; ++i) {
      const TMoveStackEntry& e = MoveStack[PlyMoveStart[0] + i];
      EXPECT_TRUE(e.From == full[i].From && e.To == full[i].To && e.Castling == full[i].Castling &&
                  e.EnPassant == full[i].EnPassant && e.Promotion == full[i].Promotion &&
                  e.Captured == full[i].Captured) << i;
    }
    const TMoveStackEntry& before = MoveStack[PlyMoveStart[0] - 1];
    EXPECT_EQ(before.Castling, fence.Castling);
    EXPECT_EQ(before.EnPassant, fence.EnPassant);
    EXPECT_EQ(MoveStack[MoveStackLimit].From, fence.From);
  }
  PlyMoveStart[0] = 0;
}

// Nine queens a side: counting and searching with a stack that fills at the second ply go on
// with the shortened lists; nothing ends the program and the position comes back whole.
TEST_F(MoveGenTest, ManyQueensCountAndSearchPastAFullStack) {
  Load("kqqqq3/ppqqqqq1/8/8/8/8/1QQQQQPP/3QQQQK w - - 0 1");
  const TSchachbrett board = Board;
  GenerateMoves(1);
  const int32_t perPly = Count();
  PlyMoveStart[0] = MoveStackLimit - perPly - 3;  // the replies' lists hold three moves at most
  const uint64_t nodes = Perft(2);
  EXPECT_GT(nodes, 0u);
  EXPECT_LE(nodes, static_cast<uint64_t>(perPly) * 3);
  EXPECT_EQ(Ply, 0);
  EXPECT_EQ(Board, board);

  ResetMoveStackOverflow();
  Search(-32000, 32000, 3);
  EXPECT_EQ(Ply, 0);
  EXPECT_EQ(Board, board);
  PlyMoveStart[0] = 0;
}

TEST_F(MoveGenTest, AttacksAndCheck) {
  Load("4k3/8/8/8/8/8/3p4/R3K3 w - - 0 1");
  EXPECT_TRUE(IsInCheck(1));  // the black pawn on d2 attacks e1
  EXPECT_FALSE(IsInCheck(-1));
  EXPECT_TRUE(IsSquareAttacked(91, White));    // rook along the a-file
  EXPECT_FALSE(IsSquareAttacked(95, White));
  EXPECT_TRUE(IsSquareAttacked(36, White));    // king one step
  EXPECT_FALSE(IsSquareAttacked(45, White));   // king two steps away
  EXPECT_TRUE(IsSquareAttacked(23, Black));    // pawn d2 attacks c1
}

TEST_F(MoveGenTest, PositionValidity) {
  // The FEN reader refuses such positions, so the faults are set on the board by hand.
  Load("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(IsPositionValid());
  SetBoardSquare(28, King);
  EXPECT_FALSE(IsPositionValid());
  SetBoardSquare(28, 0);
  SetBoardSquare(25, 0);
  EXPECT_FALSE(IsPositionValid());
  Load("4k3/4R3/8/8/8/8/8/4K3 b - - 0 1");
  EXPECT_TRUE(IsPositionValid());
  EngineSide = White;  // Black in check with White to move
  EXPECT_FALSE(IsPositionValid());
}

TEST_F(MoveGenTest, CaptureOrderingScores) {
  Load("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  GenerateMoves(1);
  const int32_t i = Find(55, 64);
  ASSERT_GE(i, 0);
  EXPECT_EQ(MoveStack[i].Score, 900 - 100 / 8);
  PrincipalVariation[0][0] = TSquarePair{55, 65};
  GenerateMoves(1);
  EXPECT_EQ(MoveStack[Find(55, 65)].Score, 250);
  PrincipalVariation[0][0] = TSquarePair{};
}

TEST_F(MoveGenTest, KillerAndRecaptureBonuses) {
  Load("3qk3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  GenerateMoves(1);
  MakeMove(Find(55, 64), false);  // exd5: Ply 1, Black to move
  // A capture on the target square of the ply before the last move earns the bonus.
  PlyTarget[0] = 64;
  KillerMoves[1][0] = TSquarePair{94, 84};
  KillerMoves[1][1] = TSquarePair{94, 74};
  GenerateMoves(1);
  EXPECT_EQ(MoveStack[Find(94, 64)].Score, 100 - 900 / 8 + 300);
  EXPECT_EQ(MoveStack[Find(94, 84)].Score, 200);
  EXPECT_EQ(MoveStack[Find(94, 74)].Score, 150);
  EXPECT_EQ(MoveStack[Find(94, 93)].Score, 0);
  PlyTarget[0] = 0;
  GenerateMoves(1);
  EXPECT_EQ(MoveStack[Find(94, 64)].Score, 100 - 900 / 8);
  KillerMoves[1][0] = KillerMoves[1][1] = TSquarePair{};
}

TEST_F(MoveGenTest, MaterialAndMobilityFollowTheMoves) {
  // White: rook a1, knight c3, pawn e4; Black: bishop d5, pawn f5.
  Load("4k3/8/8/3b1p2/4P3/2N5/8/R3K3 w - - 0 1");
  const int32_t balance = PlyMaterial[0];
  const int32_t pieces = PlyPieceMaterial[0];
  EXPECT_EQ(balance, 500 + 340 + 100 - 350 - 100);
  EXPECT_EQ(pieces, 500 + 340 + 350);
  GenerateMoves(1);
  // Mobility: the rook's quiet targets a2..a8, b1..d1, weighted by the centre table.
  int32_t mobility = 0;
  for (int32_t to : {31, 41, 51, 61, 71, 81, 91, 22, 23, 24}) mobility += CentreTable[to];
  EXPECT_EQ(PlyMobility[0], mobility);
  // Taking the bishop lowers the new side to move's balance and the piece material.
  int32_t i = Find(55, 64);
  MakeMove(i, false);
  EXPECT_EQ(PlyMaterial[1], -(balance + 350));
  EXPECT_EQ(PlyPieceMaterial[1], pieces - 350);
  UnmakeMove(i);
  // Taking a pawn leaves the piece material alone.
  i = Find(55, 66);
  MakeMove(i, false);
  EXPECT_EQ(PlyMaterial[1], -(balance + 100));
  EXPECT_EQ(PlyPieceMaterial[1], pieces);
  UnmakeMove(i);
}

TEST_F(MoveGenTest, MissingKingNeitherCrashesNorChecks) {
  // White has no king: every move is legal, and no square off the board is attacked. The
  // FEN reader refuses such a position, so the king is taken off by hand.
  Load("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  SetBoardSquare(25, 0);
  RecomputeFromBoard();
  EXPECT_EQ(KingSquare[0], -1);
  EXPECT_FALSE(IsSquareAttacked(-1, Black));
  EXPECT_FALSE(IsSquareAttacked(10, White));
  EXPECT_FALSE(IsSquareAttacked(119, White));
  EXPECT_FALSE(IsInCheck(White));
  EXPECT_EQ(Perft(1), 14u);
  EXPECT_GT(Perft(2), 14u);
  EXPECT_EQ(Ply, 0);
}

}  // namespace
