// The computer's move in the GUI thread: the played reply, the stop, the mate and draw ends, the
// hint, the mate test, the book move's entry, and what the window may do meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <functional>

#include "chess/think.h"
#include "tests/d3d8/game_play_fixture.h"

namespace korvane::d3d8 {
namespace {

// A message for the window, handled by the search's first message processing.
void Post(std::function<void()> f) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

bool gStopShown = false;

class ComputerMoveTest : public OlderPlayTest {
 protected:
  void SetUp() override {
    OlderPlayTest::SetUp();
    gStopShown = false;
    chess::Shell.ShowStopButton = [](bool visible) { gStopShown = gStopShown || visible; };
  }
};

TEST_F(ComputerMoveTest, AReplyIsPlayedOnTheBoardAndTheFigures) {
  Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  const chess::TSchachbrett before = chess::Board;
  EXPECT_TRUE(ComputerMove(false, false));
  EXPECT_NE(chess::Board, before);
  EXPECT_EQ(chess::EngineSide, chess::White);
  EXPECT_TRUE(chess::GameStarted);
  EXPECT_TRUE(gStopShown);
  EXPECT_FALSE(ComputerThinking);
  EXPECT_FALSE(chess::IsThinking());
  ExpectFiguresAgree("after the reply");
}

// After each root move the search draws a frame in 3D (its 20 root moves here); on the 2D board,
// where the 3D panel is hidden, it draws none. The reply is placed at once (the speed slider at
// its end), so the frames counted are the search's alone.
TEST_F(ComputerMoveTest, TheSearchDrawsFramesBetweenRootMovesOnlyInThreeD) {
  host_.SetSliderValue(TSlider::pgAnimSpeed, host_.SliderMax(TSlider::pgAnimSpeed));
  for (const uint8_t mode : {1, 0}) {
    Mode3D = mode;
    Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    gFrames = 0;
    EXPECT_TRUE(ComputerMove(false, false));
    if (mode)
      EXPECT_GE(gFrames, 20);
    else
      EXPECT_EQ(gFrames, 0);
  }
}

void FrameWithTick(TEngine* e) {
  TestFrame(e);
  GameTick(e);
}

// The clock of the side to move runs on while the computer thinks, on the 2D board too, where
// the search draws no frame.
chess::TDateTime gShownWhileThinking = 0;

TEST_F(ComputerMoveTest, TheClockRunsWhileTheComputerThinks) {
  chess::Shell.ShowClock = [](int32_t side, chess::TDateTime used) {
    if (ComputerThinking && side == chess::Black) gShownWhileThinking = used;
  };
  for (const uint8_t mode : {1, 0}) {
    SCOPED_TRACE(mode ? "3D" : "2D");
    Mode3D = mode;
    engine_->OnFrame = &FrameWithTick;
    Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    chess::PlayerToMove = 1;
    chess::GameStarted = true;
    chess::BlackTime = 0;
    chess::BlackClockStart = chess::Now();
    gShownWhileThinking = 0;
    // The search's first message: the wall clock moves on by 20 ms before the next root move.
    Post([] {
      const chess::TDateTime start = chess::Now();
      while (chess::Now() - start < 0.02 / 86400) {}
    });
    EXPECT_TRUE(ComputerMove(false, false));
    EXPECT_GE(gShownWhileThinking, 0.02 / 86400) << "Black's clock stood still";
  }
}

TEST_F(ComputerMoveTest, StopAfterTheFirstRootMoveStillPlaysALegalMove) {
  chess::Level = 9;
  chess::PlayerToMove = 1;
  Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  const auto legal = LegalMoves();
  Post([] { RequestStop(); });
  chess::SearchNodes = 0;
  EXPECT_TRUE(ComputerMove(false, false));
  const chess::TMoveStackEntry played = chess::MoveStack[0];
  EXPECT_NE(std::find(legal.begin(), legal.end(), std::make_pair(int32_t(played.From), int32_t(played.To))),
            legal.end());
  EXPECT_LT(chess::SearchNodes, 5000u) << "the first iteration ends on static values";
  ExpectFiguresAgree("after the stopped search");
}

TEST_F(ComputerMoveTest, AMateEndsTheDeepeningBeforeTheLevel) {
  // Black mates with Qh4 after f3 and g4.
  Position("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
  chess::PlayerToMove = 1;
  chess::Level = 9;
  EXPECT_TRUE(ComputerMove(false, false));
  EXPECT_EQ(chess::Board[58], -chess::Queen) << "Qh4 played";
  EXPECT_TRUE(Shown("Check"));
  ExpectFiguresAgree("after the mate");
}

TEST_F(ComputerMoveTest, AHintLeavesTheGameAsItWas) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const chess::TSchachbrett before = chess::Board;
  const int64_t start = gNow;
  EXPECT_TRUE(ComputerMove(true, false));
  EXPECT_GE(gNow - start, 2000 * Millisecond) << "the hint stood for two seconds";
  EXPECT_EQ(chess::Board, before);
  EXPECT_EQ(chess::EngineSide, chess::White);
  EXPECT_FALSE(chess::GameStarted);
  EXPECT_FALSE(chess::TurnDone);
  ExpectFiguresAgree("after the hint");
}

TEST_F(ComputerMoveTest, TheMateTestAnswersWhetherAMoveKeepsTheKing) {
  struct Case {
    const char* fen;
    bool hasMove;
  };
  const Case cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false},  // mated
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", true},                              // takes the queen
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", true},                               // steps aside
  };
  for (const Case& c : cases) {
    Position(c.fen);
    const chess::TSchachbrett before = chess::Board;
    gStopShown = false;
    chess::Level = 1;
    EXPECT_EQ(ComputerMove(true, true), c.hasMove) << c.fen;
    EXPECT_FALSE(gStopShown) << c.fen;
    EXPECT_EQ(chess::Board, before) << c.fen;
    EXPECT_FALSE(chess::GameEnded) << c.fen;
  }
}

TEST_F(ComputerMoveTest, TheGameEndsWithTheCheckmateOrTheDrawText) {
  // Black to move, mated; then stalemated.
  Position("rnbqkbnr/ppppp2p/5p2/6pQ/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 3");
  chess::PlayerToMove = 1;
  EXPECT_FALSE(ComputerMove(false, false));
  EXPECT_TRUE(Shown("Computer is checkmate!"));
  EXPECT_TRUE(chess::GameEnded);

  chess::GameEnded = false;
  Position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  chess::PlayerToMove = 1;
  EXPECT_FALSE(ComputerMove(false, false));
  EXPECT_TRUE(Shown("The game is a draw!"));
  EXPECT_TRUE(chess::GameEnded);
}

TEST_F(ComputerMoveTest, ATakeableKingEndsAtOnce) {
  Position("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  // Black to move while the rook could take the white king: no legal position, but a loaded one
  // can hold it.
  chess::Board[28] = 0;
  chess::Board[25] = 0;
  chess::Board[24] = chess::King;
  chess::Board[94] = -chess::Rook;
  chess::Board[95] = 0;
  chess::Board[97] = -chess::King;
  chess::RecomputeFromBoard();
  chess::EngineSide = chess::Black;
  chess::PlayerToMove = 1;
  const chess::TSchachbrett before = chess::Board;
  chess::SearchNodes = 0;
  EXPECT_FALSE(ComputerMove(false, false));
  EXPECT_TRUE(Shown("Computer is checkmate!"));
  EXPECT_EQ(chess::SearchNodes, 0u) << "no search";
  EXPECT_EQ(chess::Board, before);
  EXPECT_FALSE(ComputerThinking);
}

TEST_F(ComputerMoveTest, TheBookEntryKeepsOnlyItsOwnEnPassantSquare) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // A stale entry whose en-passant square holds a piece.
  chess::MoveStack[0].EnPassant = 32;
  chess::MoveStack[0].CapturedFigure = 5;
  chess::MoveStack[0].Score = 900;
  chess::SetBookMove(32, 33);  // b2b3
  EXPECT_EQ(chess::MoveStack[0].EnPassant, 0);
  EXPECT_EQ(chess::MoveStack[0].CapturedFigure, -1);
  EXPECT_EQ(chess::MoveStack[0].Score, 0);
  chess::SetBookMove(35, 55);  // e2e4
  EXPECT_EQ(chess::MoveStack[0].EnPassant, 45);
  chess::ResetPly();
  chess::MakeMove(0, true);
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  EXPECT_EQ(chess::Board[32], chess::Pawn) << "no piece taken on a stale square";
  EXPECT_TRUE(Figures[std::size_t(FindFigureAt(SquareToCell(32)).Index)]->IsOnBoard());
}

TEST_F(ComputerMoveTest, TheWindowIsRefusedWhileTheComputerThinks) {
  Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  bool thinking = false, moveTaken = true, picked = true;
  Post([&] {
    thinking = chess::IsThinking();
    moveTaken = chess::TryMove(36, 56, false, -1);
    TArrCollisionInfo hits{CellHit(36)};
    PickFigure(hits);
    picked = PickedFigure >= 0;
  });
  EXPECT_TRUE(ComputerMove(false, false));
  EXPECT_TRUE(thinking);
  EXPECT_FALSE(moveTaken) << "the position belongs to the search";
  EXPECT_FALSE(picked);
  ExpectFiguresAgree("after the reply");
}

TEST_F(ComputerMoveTest, AClickDuringAHintTakesNothing) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  int32_t picked = -2;
  Post([&] {
    Click(35);
    picked = PickedFigure;
  });
  ComputerMove(true, false);
  EXPECT_EQ(picked, -1);
  EXPECT_EQ(PickState, 0);
}

TEST_F(ComputerMoveTest, AHandOverDuringAHintWaitsForTheTickAfterIt) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  engine_->OnFrame = &FrameWithTick;
  const chess::TSchachbrett before = chess::Board;
  Post([] { chess::TurnDone = true; });
  EXPECT_TRUE(ComputerMove(true, false));
  EXPECT_EQ(chess::Board, before) << "no second search played under the hint";
  EXPECT_TRUE(chess::TurnDone) << "the hand-over is still to come";
  EXPECT_EQ(chess::PlayerToMove, 0);
}

TEST_F(ComputerMoveTest, AQuitDuringTheSearchStopsIt) {
  chess::Level = 9;
  Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  chess::PlayerToMove = 1;
  chess::Shell.IsQuitting = [] { return true; };
  EXPECT_TRUE(ComputerMove(false, false));
  EXPECT_TRUE(StopRequested);
}

}  // namespace
}  // namespace korvane::d3d8
