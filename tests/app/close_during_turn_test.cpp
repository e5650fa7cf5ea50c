// This build's window in process on the null device, through a whole turn: a close asked for at
// each phase ends the run where the turn stands (no search after it, a stopped search plays
// nothing, the automatic save holds the player's move with the computer to move), as in the
// older program.
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// The automatic save: its moves (from and to squares) and the player to move; false when missing
// or unreadable.
struct SavedTurn {
  std::vector<std::pair<int, int>> moves;
  int playerToMove = -1;
};
bool ReadAutoSave(SavedTurn& out) {
  std::ifstream in(fs::path(SaveFolder()) / "autosave.sav", std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  TSavedGame saved;
  std::string why;
  if (!DecodeSavedGame(bytes, saved, why)) return false;
  chess::TNotation notation(nullptr);
  notation.SetEnglish(true);
  if (notation.LoadPGN(saved.PGNText) != 0) return false;
  for (const chess::TBaum* n = notation.Root ? notation.Root->First : nullptr; n; n = n->Next)
    out.moves.emplace_back(n->Zug.From, n->Zug.To);
  out.playerToMove = saved.PlayerToMove;
  return true;
}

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
    SavedTurn saved;
    ASSERT_TRUE(ReadAutoSave(saved)) << "no automatic save";
    EXPECT_EQ(saved.moves, (std::vector<std::pair<int, int>>{{35, 55}}));
    EXPECT_EQ(saved.playerToMove, 1) << "the save gives the move to the player again";
  }
};

TEST_F(CloseDuringTurn, AtThePlayersWalk) { CloseAt(chess::TTurnPhase::Walking); }
TEST_F(CloseDuringTurn, AtTheHandOver) { CloseAt(chess::TTurnPhase::HandOver); }
TEST_F(CloseDuringTurn, InTheSearch) { CloseAt(chess::TTurnPhase::Thinking); }

}  // namespace
}  // namespace korvane::app
