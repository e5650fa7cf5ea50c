// This build's window in process on the null device, through a whole turn: a close asked for at
// each phase ends the run where the turn stands (no search after it, a stopped search plays
// nothing, the automatic save holds the player's move with the computer to move), as in the
// older program. A save written at any frame of a turn, or by a close in Autoplay (by Exit or a
// signal alike), names the side to move its moves give and the players as they played. Any close
// after the game was replaced (New game, a load, Set position) or Autoplay ended saves the game
// shown. A failed automatic save stops the saves of its run only.
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "app/main_window.h"
#include "app/registry_settings.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "engine/engine.h"
#include "game3d/scene_state.h"
#include "platform/settings/registry.h"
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

// 1.e4 c5 2.Nf3 Nc6 between two players, each move saved by its hand-over; then the game on the
// board is replaced or Autoplay plays a game to its end, and the window closes: the automatic
// save holds the game shown, not the one the last hand-over saved.
class CloseOfShownGame : public CloseDuringTurn, public ::testing::WithParamInterface<test::CloseOfShownGame> {};

TEST_P(CloseOfShownGame, SavesTheGameShown) {
  const test::CloseOfShownGame& row = GetParam();
  game3d::UseAutoSave = 1;
  SetPlayers(false, false);
  ASSERT_NO_FATAL_FAILURE(Play({"e2e4", "c7c5", "g1f3", "b8c6"}));
  test::SavedTurn before;
  ASSERT_TRUE(ReadAutoSave(before));
  ASSERT_EQ(before.moves.size(), 4u);
  switch (row.game) {
    case test::ShownGame::NewGame:
      w_->btNeuClick(w_->btNeu);  // its question answered "Yes"
      ASSERT_EQ(Moves(*w_->Notation), 0);
      break;
    case test::ShownGame::Loaded: {
      ASSERT_NO_FATAL_FAILURE(test::WriteOtherGame());
      w_->btFile->SetPressed(true);
      w_->btFileClick(nullptr);
      int item = -1;
      for (std::size_t i = 0; i < FileList.size(); ++i)
        if (FileList[i].Name == "other.sav") item = int(i);
      ASSERT_GE(item, 0);
      w_->lbFiles->SetItemIndex(item);
      w_->btLoadClick(nullptr);
      ASSERT_EQ(Moves(*w_->Notation), 2);
      break;
    }
    case test::ShownGame::SetPosition:
      w_->bSetPos->SetPressed(true);
      w_->bSetPosClick(w_->bSetPos);  // "End active game?" answered "Yes"; the board cleared
      // The kings on e1 and e8, each set-up button taking its piece to the hand, Black to move.
      for (const auto& [button, square] : {std::pair{5, 25}, std::pair{11, 95}}) {
        widgets::TSknSpeedButton* b = w_->SetupButtons[std::size_t(button)];
        b->SetPressed(true);
        w_->bSetFigureClick(b);
        Click3D(square);
      }
      w_->btWeiss->SetPressed(false);
      w_->btSchwarz->SetPressed(true);
      w_->bSetPosOkClick(w_->bSetPosOk);
      ASSERT_FALSE(chess::SetupMode);
      ASSERT_EQ(chess::SideToMove, Black);
      break;
    case test::ShownGame::AutoplayEnded: {
      chess::TZug zug;
      chess::TSchachbrett board{};
      Position(test::ShuffleStart, zug, board);
      w_->Notation->SetStartPosition(board, zug, 1);
      chess::SetPositionFromZug(board, zug);
      w_->RebuildPieces(true, true);
      for (const auto& [from, to] : test::ShuffleMoves) {
        ASSERT_TRUE(chess::testing::PlayHumanMove(from, to, 0, true)) << from << "-" << to;
        ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; }));
      }
      SetPlayers(true, true);
      w_->StartComputerSearch();
      ASSERT_TRUE(RunUntil([] { return chess::GameEnded && !chess::TurnBusy() && !chess::IsThinking(); }));
      ASSERT_EQ(Moves(*w_->Notation), 17);
      break;
    }
  }
  ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy() && !chess::IsThinking(); }));
  const auto shown = test::MainLineMoves(*w_->Notation);
  if (row.exitButton) {
    w_->bExitClick(w_->bExit);  // "Quit Korvane?" answered "Yes"
  } else {
    bool can = true;
    w_->FormCloseQuery(w_.get(), can);
  }
  w_->Close();  // as the main loop does once it has ended
  test::ExpectSavedAsShown(fs::path(SaveFolder()) / "autosave.sav", shown, row.game == test::ShownGame::AutoplayEnded);
}

// A close that comes before the main loop has shown the game (while the start runs) keeps the
// automatic save of the run before: the new game set up meanwhile was never on the screen.
TEST_F(CloseDuringTurn, ACloseDuringTheStartKeepsTheLastSave) {
  game3d::UseAutoSave = 1;
  ASSERT_NO_FATAL_FAILURE(test::WriteOtherGame());
  const fs::path autosave = fs::path(SaveFolder()) / "autosave.sav";
  fs::copy_file(fs::path(SaveFolder()) / "other.sav", autosave, fs::copy_options::overwrite_existing);
  bool can = true;
  w_->FormCloseQuery(w_.get(), can);
  w_->Close();
  test::ExpectSavedAsShown(autosave, {{34, 54}, {84, 64}}, false);
}

// A run whose window showed the start and saw nothing played, loaded or set up keeps the last
// automatic save: the game of the run before is not lost to an empty board.
TEST_F(CloseDuringTurn, ARunClosedWithNothingPlayedKeepsTheLastSave) {
  game3d::UseAutoSave = 1;
  ASSERT_NO_FATAL_FAILURE(test::WriteOtherGame());
  const fs::path autosave = fs::path(SaveFolder()) / "autosave.sav";
  fs::copy_file(fs::path(SaveFolder()) / "other.sav", autosave, fs::copy_options::overwrite_existing);
  int passes = 0;
  ASSERT_TRUE(RunUntil([&] { return ++passes > 3; }));
  bool can = true;
  w_->FormCloseQuery(w_.get(), can);
  w_->Close();
  test::ExpectSavedAsShown(autosave, {{34, 54}, {84, 64}}, false);
}

// The automatic save fails in a run: at a hand-over (a folder stands in its file's place) or at
// the close after New game (the write fails). The run saves no more, though the folder is gone by
// its next hand-over; the close keeps the player's choice in the settings file, and the next run
// saves again. A player who turned it off keeps it off.
TEST_F(CloseDuringTurn, AFailedAutomaticSaveCostsThatRunOnly) {
  using Fails = test::AutoSaveFails;
  using Row = test::FailedAutoSaveRow;
  const auto& rows = test::FailedAutoSaveRows;
  // The player's move and the computer's answer, both handed over.
  const auto playAnswered = [this](const char* move) {
    const int before = Moves(*w_->Notation);
    ASSERT_TRUE(chess::testing::PlayHumanMoveText(move)) << move;
    ASSERT_TRUE(RunUntil([&] { return Moves(*w_->Notation) == before + 2 && !chess::TurnBusy() && !chess::TurnDone; }))
        << move;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EndRun();
    const fs::path autosave = fs::path(SaveFolder()) / "autosave.sav";
    fs::remove_all(autosave);
    std::ofstream(settings::SettingsFileName()) << "[Software\\Korvane\\30]\n" << row.stored;
    ASSERT_NO_FATAL_FAILURE(StartRun());
    if (row.fails == Fails::HandOver) fs::create_directories(autosave);
    ASSERT_NO_FATAL_FAILURE(playAnswered("e2e4"));
    if (row.fails == Fails::HandOver) fs::remove(autosave);
    if (row.fails == Fails::Close) w_->btNeuClick(w_->btNeu);  // its question answered "Yes"
    ASSERT_NO_FATAL_FAILURE(playAnswered("d2d4"));
    EXPECT_EQ(fs::is_regular_file(autosave), row.savedInRun);
    if (row.fails == Fails::Close) FailWriteAfterBytes = 100;
    EndRun();
    FailWriteAfterBytes = -1;
    settings::ResetSettingsCache();
    // A value missing from the file reads as the wrong one.
    EXPECT_EQ(settings::TRegIniFile(SettingsKey).ReadBool(SettingsSection, "UseAutoSave", !row.kept), row.kept)
        << "in the settings file";

    fs::remove_all(autosave);
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_NO_FATAL_FAILURE(playAnswered("e2e4"));
    EXPECT_EQ(fs::is_regular_file(autosave), row.kept) << "the next run's save";
  }
}

INSTANTIATE_TEST_SUITE_P(Closes, CloseOfShownGame, ::testing::ValuesIn(test::ClosesOfShownGames),
                         [](const ::testing::TestParamInfo<test::CloseOfShownGame>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Closes, CloseDuringAutoplay, ::testing::ValuesIn(test::AutoplayCloses),
                         [](const ::testing::TestParamInfo<test::AutoplayClose>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::app
