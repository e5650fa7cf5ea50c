// This build's window in process on the null device, through a whole turn: a close asked for at
// each phase ends the run where the turn stands (no search after it, a stopped search plays
// nothing, the automatic save holds the player's move with the computer to move), as in the
// older program. A save written at any frame of a turn, or by a close in Autoplay (by Exit or a
// signal alike), names the side to move its moves give and the players as they played.
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "engine/engine.h"
#include "game3d/scene_state.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/modal_watchdog.h"
#include "tests/app/saved_turn.h"

namespace korvane::app {
namespace {

namespace fs = std::filesystem;

// What the test does at a frame, before the game's own frame routine.
std::function<void()> gBeforeFrame;
engine::TEngineEvent gGameFrame = nullptr;
void Frame(engine::TEngine* e) {
  if (gBeforeFrame) gBeforeFrame();
  if (gGameFrame) gGameFrame(e);
}

// The automatic save; false when missing or unreadable.
bool ReadAutoSave(test::SavedTurn& out) { return test::ReadSavedTurn(fs::path(SaveFolder()) / "autosave.sav", out); }

class CloseDuringTurn : public fixtures::GameWindowTest {
 protected:
  void TearDown() override {
    gBeforeFrame = nullptr;
    if (engine::TheEngine && gGameFrame) engine::TheEngine->OnFrame = gGameFrame;
    gGameFrame = nullptr;
    GameWindowTest::TearDown();
  }
  // The player's e2-e4 walking in 3D, then the computer's search, in the main loop; a close is
  // asked for at the first frame of the phase. The run ends there: no search starts after the
  // close, the running one plays nothing, and the automatic save holds e4 with the computer to
  // move.
  void CloseAt(chess::TTurnPhase phase) {
    chess::Level = 9;  // the search goes deep
    game3d::UseAutoSave = 1;
    fs::remove(fs::path(SaveFolder()) / "autosave.sav");
    gGameFrame = engine::TheEngine->OnFrame;
    engine::TheEngine->OnFrame = &Frame;
    bool asked = false, wasThinking = false;
    int searchesAfter = 0, movesAtClose = -1;
    gBeforeFrame = [&] {
      const bool thinking = chess::IsThinking();
      if (asked && thinking && !wasThinking) ++searchesAfter;
      wasThinking = thinking;
      if (asked || chess::CurrentTurnPhase() != phase) return;
      asked = true;
      movesAtClose = Moves(*w_->Notation);
      bool can = true;
      w_->FormCloseQuery(w_.get(), can);  // what the window's close, a signal and Exit ask
    };
    QTimer::singleShot(0, [] { chess::testing::PlayHumanMoveText("e2e4"); });
    // Ends the loop, should the close not end it.
    const fixtures::ModalWatchdog watchdog([] { QuitRequested = true; });
    w_->MainLoop();
    gBeforeFrame = nullptr;

    ASSERT_TRUE(asked) << "the turn never reached the phase";
    EXPECT_EQ(chess::CurrentTurnPhase(), chess::TTurnPhase::Closing);
    EXPECT_EQ(movesAtClose, 1);
    EXPECT_EQ(Moves(*w_->Notation), 1) << "a move was played after the close";
    EXPECT_EQ(searchesAfter, 0) << "a search started after the close";
    EXPECT_FALSE(chess::IsThinking());
    EXPECT_EQ(chess::Board[55], chess::Pawn);
    test::SavedTurn saved;
    ASSERT_TRUE(ReadAutoSave(saved)) << "no automatic save";
    EXPECT_EQ(saved.moves, (std::vector<std::pair<int, int>>{{35, 55}}));
    EXPECT_EQ(saved.playerToMove, 1) << "the save gives the move to the player again";
  }
};

TEST_F(CloseDuringTurn, AtThePlayersWalk) { CloseAt(chess::TTurnPhase::Walking); }
TEST_F(CloseDuringTurn, AtTheHandOver) { CloseAt(chess::TTurnPhase::HandOver); }
TEST_F(CloseDuringTurn, InTheSearch) { CloseAt(chess::TTurnPhase::Thinking); }

// Files -> Save at every frame of a turn, the player's e2-e4 walking and handed over, the
// computer's search (stopped by the Stop button at its tenth frame), its reply walking and handed
// over: every file names the side to move its moves give (the move walking counts: it stands in
// the list) and the player of that colour, and holds the game's state, not the search's.
TEST_F(CloseDuringTurn, ASaveAtEveryFrameOfATurnNamesTheSideItsMovesGive) {
  chess::Level = 9;  // the search spans frames until the Stop button ends it, its move then played
  gGameFrame = engine::TheEngine->OnFrame;
  engine::TheEngine->OnFrame = &Frame;
  std::set<std::string> seen;
  std::vector<std::string> wrong;
  std::map<std::size_t, test::SavedTurn> first;
  int searchFrames = 0;
  gBeforeFrame = [&] {
    const int moves = Moves(*w_->Notation);
    if (moves >= 2 && !chess::TurnBusy()) {
      QuitRequested = true;  // the reply is handed over
      return;
    }
    const std::string at = std::string(chess::TurnPhaseName(chess::CurrentTurnPhase())) + " after " +
                           std::to_string(moves) + " moves";
    seen.insert(at);
    if (const std::string problem = test::SaveNowMismatch(first); !problem.empty()) wrong.push_back(at + ": " + problem);
    if (chess::CurrentTurnPhase() == chess::TTurnPhase::Thinking && ++searchFrames == 10) w_->Stop1Click(w_->Stop1);
  };
  QTimer::singleShot(0, [] { chess::testing::PlayHumanMoveText("e2e4"); });
  const fixtures::ModalWatchdog watchdog([] { QuitRequested = true; });
  w_->MainLoop();
  gBeforeFrame = nullptr;

  EXPECT_EQ(Moves(*w_->Notation), 2) << "the computer did not answer";
  test::ExpectFramesOfTheTurn(seen);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " saves are wrong, the first: " << wrong.front();
}

// Autoplay (the computer plays both sides) after 1.e4 e5 2.Nf3: a close in the computer's search,
// while its move is shown or at its hand-over, asked for by Exit's "Yes" (whose key, like any key
// in Autoplay, hands a side to the player) or by a signal (what the window's close asks too). Both
// save the same game: the moves as they stood, both players the computer, the side and player to
// move the moves give.
class CloseDuringAutoplay : public CloseDuringTurn, public ::testing::WithParamInterface<test::AutoplayClose> {};

TEST_P(CloseDuringAutoplay, SavesTheGameAsPlayed) {
  const test::AutoplayClose& row = GetParam();
  SetPlayers(false, false);
  ASSERT_NO_FATAL_FAILURE(Play({"e2e4", "e7e5", "g1f3"}));
  SetPlayers(true, true);
  // The search runs for many frames, or is found at once so the walk and hand-over come soon.
  chess::Level = row.moves == 3 ? 9 : 2;
  game3d::UseAutoSave = 1;
  fs::remove(fs::path(SaveFolder()) / "autosave.sav");
  test::AnswerYesByKey(*w_, boxes_);
  gGameFrame = engine::TheEngine->OnFrame;
  engine::TheEngine->OnFrame = &Frame;
  bool asked = false;
  int movesAtClose = -1;
  gBeforeFrame = [&] {
    if (asked || !test::AtClose(row, Moves(*w_->Notation))) return;
    asked = true;
    movesAtClose = Moves(*w_->Notation);
    test::CloseAsAsked(row, *w_);
  };
  QTimer::singleShot(0, [this] { w_->StartComputerSearch(); });
  const fixtures::ModalWatchdog watchdog([] { QuitRequested = true; });
  w_->MainLoop();
  gBeforeFrame = nullptr;

  ASSERT_TRUE(asked) << "the turn never reached the phase";
  test::ExpectSavedAsPlayed(fs::path(SaveFolder()) / "autosave.sav", movesAtClose);
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringAutoplay, ::testing::ValuesIn(test::AutoplayCloses),
                         [](const ::testing::TestParamInfo<test::AutoplayClose>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::app
