// What the player can reach while the computer searches or a figure walks, on this build's main
// window on the null device: the keys and the panels' commands that would change the game wait,
// and a move shown from the list is played on only by the player.
#include <QApplication>
#include <QWidget>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/stepped_clock.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/move_animation.h"
#include "game3d/scene_state.h"
#include "platform/vcl/forms.h"
#include "widgets/combo_boxes.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using chess::Black;
using chess::White;

// The list's current move is the last of its main line.
bool AtEnd(const chess::TNotation& n) {
  const chess::TBaum* last = n.Root ? n.Root->First : nullptr;
  while (last && last->Next) last = last->Next;
  return n.CurNode == last;
}

class BusyGame : public fixtures::GameWindowTest {
 protected:
  // The keys pass the application's hook to the window, as in the program.
  void SetUp() override {
    GameWindowTest::SetUp();
    if (w_) vcl::Application->OnMessage = [this](vcl::TMsg& m, bool& handled) { w_->AppMessage(m, handled); };
  }
  void TearDown() override {
    vcl::Application->OnMessage = nullptr;
    GameWindowTest::TearDown();
  }
  // Shift+Tab as the window system sends it (Shift held: the game's key entry 12).
  void ShiftTab(bool post) {
    engine::KeyStates[12] = 1;
    auto* event = new QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    if (post) {
      QApplication::postEvent(w_->Widget(), event);  // taken inside the next wait's loop
      return;
    }
    QApplication::sendEvent(w_->Widget(), event);
    delete event;
    engine::KeyStates[12] = 0;
  }
  bool Noted() const { return w_->LastNotice == ComputerThinkingText || w_->LastNotice == MoveShownText; }
  // The computer's search ended early and its move played and handed over.
  void StopAndAwaitReply() {
    w_->Stop1->Click();
    ASSERT_TRUE(RunUntil([] { return !chess::IsThinking() && !chess::TurnDone && !game3d::WaitFlag; }));
  }
  // One game: the list at its end on the board's position, the figures the same.
  void ExpectOneGame(int moves) {
    EXPECT_EQ(Moves(*w_->Notation), moves);
    EXPECT_TRUE(AtEnd(*w_->Notation));
    EXPECT_EQ(w_->Notation->CurPos, chess::Board);
    EXPECT_EQ(chess::SideToMove, moves % 2 ? Black : White);
    ExpectFiguresMatchBoard();
  }
};

// Before the game has started (as after a load) Tab steps the list; under the computer's search
// and under the player's walk it waits, with a note.
TEST_F(BusyGame, TabWaitsForTheSearchAndTheWalk) {
  SetPlayers(false, false);
  Play({"e2e4", "e7e5", "g1f3"});
  chess::GameStarted = false;
  SetPlayers(false, true);
  chess::Level = 9;
  w_->StartComputerWhenToMove();
  ASSERT_TRUE(chess::IsThinking());
  ShiftTab(false);
  EXPECT_TRUE(Noted());
  EXPECT_TRUE(AtEnd(*w_->Notation));
  StopAndAwaitReply();
  ExpectOneGame(4);

  w_->LastNotice.clear();
  chess::GameStarted = false;
  // The walk timed by the frames drawn, not by the machine's clock, so that it lasts frames
  // whatever the machine's load (in one loaded run the key came only after the hand-over).
  const korvane::test::SteppedClock frames;
  ShiftTab(true);
  Play({"d2d4"});  // the key arrives while the pawn walks
  engine::KeyStates[12] = 0;
  EXPECT_TRUE(Noted());
  ASSERT_TRUE(RunUntil([] { return chess::IsThinking(); }));
  StopAndAwaitReply();
  ExpectOneGame(6);
}

// Handlers that run while the player's figure walks find the game busy until the move is handed
// over, the pass in which the figure arrives included (a Tab there stepped the list back under
// the move not yet handed over).
TEST_F(BusyGame, AWalkingMoveIsBusyUntilItsHandOver) {
  SetPlayers(false, false);
  int passes = 0, idle = 0;
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (chess::TurnDone) return;  // handed over from here on
    ++passes;
    if (!w_->GameBusy()) ++idle;
  });
  look.start();
  ASSERT_TRUE(chess::testing::PlayHumanMoveText("e2e4"));
  look.stop();
  ASSERT_GT(passes, 0) << "no messages were taken during the walk";
  EXPECT_EQ(idle, 0) << "of " << passes;
  EXPECT_TRUE(chess::TurnDone);
}

// Should the options or the file panel be open under a search, what would change the game waits:
// the environment switch (figures built from the search's working board), Close with another
// opponent (the players changed under the search), a game imported from a PGN file.
TEST_F(BusyGame, PanelCommandsWaitForTheSearch) {
  const int environment = game3d::Environment;
  const int other = environment == 1 ? 2 : 1;
  chess::Level = 9;
  Play({"b1c3"});
  ASSERT_TRUE(chess::IsThinking());
  w_->OpenOptions();
  ASSERT_TRUE(w_->pOptionen->Visible());
  w_->cbBack->SetItemIndex(other);
  w_->cbBackClick(nullptr);
  EXPECT_EQ(game3d::Environment, environment);
  EXPECT_EQ(w_->cbBack->ItemIndex(), environment);
  EXPECT_TRUE(Noted());
  if (w_->cbOptGegner->ItemIndex() <= 0) w_->cbOptGegner->SetItemIndex(1);
  w_->cbGameMode->SetItemIndex(0);  // the computer plays White
  w_->btOptionsCloseClick(nullptr);
  EXPECT_TRUE(w_->pOptionen->Visible()) << "Close waits for the move";
  EXPECT_TRUE(chess::Players[1].IsComputer);
  w_->PGNPGNDblClick(nullptr, "1. d4 d5 2. c4 *", 0);
  EXPECT_EQ(Moves(*w_->Notation), 1) << "the import waits";
  StopAndAwaitReply();
  ExpectOneGame(2);

  // After the reply Close takes the choice: the computer, now White, is to move and moves.
  w_->btOptionsCloseClick(nullptr);
  EXPECT_FALSE(w_->pOptionen->Visible());
  EXPECT_TRUE(chess::Players[0].IsComputer);
  EXPECT_FALSE(chess::Players[1].IsComputer);
  ASSERT_TRUE(chess::IsThinking());
  StopAndAwaitReply();
  ExpectOneGame(3);
}

// A move brought up from the list (here in a game imported with its result) is looked at: closing
// the options does not make the computer play there. The player's move there starts the new line,
// which the computer answers, and the list no longer carries the old result.
TEST_F(BusyGame, AMoveShownIsPlayedOnOnlyByThePlayer) {
  w_->PGNPGNDblClick(nullptr, "[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0", 0);
  ASSERT_EQ(Moves(*w_->Notation), 7);
  for (int i = 0; i < 3; ++i) w_->Notation->MoveForward();  // 2.Qh5: Black, the computer, to move
  ASSERT_EQ(chess::SideToMove, Black);
  w_->OpenOptions();
  w_->btOptionsCloseClick(nullptr);
  for (int i = 0; i < 20; ++i) {
    vcl::Application->ProcessMessages();
    w_->MainLoopPass();
  }
  EXPECT_FALSE(chess::IsThinking());
  EXPECT_EQ(Moves(*w_->Notation), 7);
  EXPECT_EQ(w_->Notation->Partie.Header.Result, "1-0");

  w_->Notation->MoveForward();  // 2...Nc6: White, the player, to move
  chess::Level = 9;
  Play({"f1c4"});
  ASSERT_TRUE(RunUntil([] { return chess::IsThinking(); }));
  StopAndAwaitReply();
  ExpectOneGame(6);
  EXPECT_EQ(w_->Notation->Partie.Header.Result, "*");
}

}  // namespace
}  // namespace korvane::app
