// The turn's one state: the phase every command asks, the most binding first.
#include <gtest/gtest.h>

#include "chess/board.h"
#include "chess/hooks.h"
#include "chess/turn.h"

namespace korvane::chess::testing {
namespace {

bool Walk = false, OwnSearch = false;

class TurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Walk = OwnSearch = false;
    TurnDone = false;
    ResetTurnState();
    Turn.WalkAwaited = [] { return Walk; };
    Turn.OwnSearchRunning = [] { return OwnSearch; };
  }
  void TearDown() override {
    ClearHooks();
    TurnDone = false;
    ResetTurnState();
  }
};

TEST_F(TurnTest, ThePhaseIsTheMostBindingOfWhatIsUnderWay) {
  struct Case {
    bool handOver, walk, search, close;
    TTurnPhase phase;
  };
  const Case cases[] = {
      {false, false, false, false, TTurnPhase::Idle},
      {true, false, false, false, TTurnPhase::HandOver},
      // The move's figures still walk: its hand-over comes after the walk.
      {true, true, false, false, TTurnPhase::Walking},
      {false, true, false, false, TTurnPhase::Walking},
      {true, true, true, false, TTurnPhase::Thinking},
      {false, false, true, false, TTurnPhase::Thinking},
      {true, true, true, true, TTurnPhase::Closing},
      {false, false, false, true, TTurnPhase::Closing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.handOver << c.walk << c.search << c.close);
    TurnDone = c.handOver;
    Walk = c.walk;
    OwnSearch = c.search;
    ResetTurnState();
    if (c.close) RequestClose();
    EXPECT_EQ(CurrentTurnPhase(), c.phase) << TurnPhaseName(CurrentTurnPhase());
    EXPECT_EQ(TurnBusy(), c.phase != TTurnPhase::Idle);
  }
}

TEST_F(TurnTest, AMoveUnderWayNeverReadsIdleBetweenItsOwnFlags) {
  // The arrival's wait: the walk has ended and the hand-over flag is not yet set.
  BeginMove();
  EXPECT_EQ(CurrentTurnPhase(), TTurnPhase::HandOver);
  Walk = true;
  EXPECT_EQ(CurrentTurnPhase(), TTurnPhase::Walking);
  Walk = false;
  TurnDone = true;
  EXPECT_EQ(CurrentTurnPhase(), TTurnPhase::HandOver);
  // The hand-over clears its flag before its own end (the computer's start, the saves).
  TurnDone = false;
  EXPECT_TRUE(TurnBusy());
  EndMove();
  EXPECT_EQ(CurrentTurnPhase(), TTurnPhase::Idle);
  BeginMove();
  ResetTurnState();  // a new run
  EXPECT_FALSE(MoveUnderWay());
}

TEST_F(TurnTest, ClearedHooksLeaveTheGamesOwnFlags) {
  // A close asked for in an earlier run (a window of an earlier test) is forgotten too.
  RequestClose();
  ClearHooks();
  Walk = OwnSearch = true;  // no longer asked
  EXPECT_EQ(CurrentTurnPhase(), TTurnPhase::Idle);
  TurnDone = true;
  EXPECT_EQ(CurrentTurnPhase(), TTurnPhase::HandOver);
}

}  // namespace
}  // namespace korvane::chess::testing
