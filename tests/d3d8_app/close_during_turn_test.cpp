// The older program's window in process on the null device, through a whole turn: a close asked
// for at each phase ends the run where the turn stands (no search after it, a stopped search
// plays nothing, the automatic save holds the player's move with the computer to move); a save
// written at any frame of a turn, or by a close in a game's first search or in Autoplay (by Exit
// or a signal alike), names the side to move its moves give and the players as they played; what is
// done during the search leaves it as it began (the options' style); the hint button comes up
// after the mate test it was clicked in; any close after the game was replaced (New game, a load,
// Set position) or Autoplay ended saves the game shown. A failed automatic save stops the saves of
// its run only.
#include <gtest/gtest.h>

#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "app/main_window_base.h"
#include "app/registry_settings.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/search.h"
#include "chess/turn.h"
#include "d3d8/computer_move.h"
#include "d3d8/engine.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_state.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8_app/main_window.h"
#include "d3d8_app/older_settings.h"
#include "platform/settings/registry.h"
#include "tests/app/modal_watchdog.h"
#include "tests/app/saved_turn.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;

// What the test does at a frame, before the game's own frame routine.
std::function<void()> gBeforeFrame;
TEngineEvent gGameFrame = nullptr;
void Frame(TEngine* e) {
  if (gBeforeFrame) gBeforeFrame();
  if (gGameFrame) gGameFrame(e);
}

// A click on a square of the board, as the engine's pick hands it to the game.
void ClickSquare(int32_t square) {
  TCollisionInfo hit;
  hit.Kind = KindTerrain;
  hit.Cell = SquareToCell(square);
  TArrCollisionInfo hits{hit};
  PickFigure(hits);
}

// The automatic save; false when missing or unreadable.
bool ReadAutoSave(test::SavedTurn& out) {
  return test::ReadSavedTurn(fs::path(app::SaveFolder()) / "autosave.sav", out);
}

class OlderTurn : public fixtures::OlderWindowFixture {
 protected:
  OlderTurn() : OlderWindowFixture("d3d8_turn") {}
  void TearDown() override {
    gBeforeFrame = nullptr;
    if (TheEngine && gGameFrame) TheEngine->OnFrame = gGameFrame;
    gGameFrame = nullptr;
    OlderWindowFixture::TearDown();
  }
  // The window in 3D as the main loop finds it, a new game on the board, each frame handed to
  // gBeforeFrame first.
  void Open(const std::string& settings) {
    EndRun();
    Settings(settings);
    StartRun();
  }
  // The same on the settings file as it stands, read afresh as a new run reads it.
  void StartRun() {
    settings::ResetSettingsCache();
    w_ = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, 1);
    app::QuitRequested = false;
    w_->pControl->SetEnabled(true);
    chess::NewGame();
    w_->RebuildPieces(true, true);
    gGameFrame = TheEngine->OnFrame;
    TheEngine->OnFrame = &Frame;
  }
  // The run ended as the program closes: the close's automatic save and the settings written.
  void EndRun() {
    if (!w_) return;
    if (TheEngine) TheEngine->OnFrame = gGameFrame;
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
  }
  // The main loop, `start` run from its first messages, until the run ends (or the watchdog ends
  // it); the frames' hook is cleared after it.
  void RunLoop(std::function<void()> start) {
    QTimer::singleShot(0, std::move(start));
    const app::fixtures::ModalWatchdog watchdog([] { app::QuitRequested = true; });
    w_->MainLoop();
    gBeforeFrame = nullptr;
  }
};

// The player's e2-e4 by two clicks, its figure walking, then the computer's search: a close at
// the walk, at the hand-over after it, or in the search. The run ends there: no search starts
// after the close, the running one plays nothing, and the automatic save holds e4 with the
// computer to move.
TEST_F(OlderTurn, ACloseAtEachPhaseOfATurnEndsTheRunThere) {
  using chess::TTurnPhase;
  struct Row {
    const char* name;
    TTurnPhase phase;
  };
  for (const Row& row : {Row{"walk", TTurnPhase::Walking}, Row{"hand-over", TTurnPhase::HandOver},
                         Row{"search", TTurnPhase::Thinking}}) {
    SCOPED_TRACE(row.name);
    // An animated set walks slowly; the search goes deep.
    ASSERT_NO_FATAL_FAILURE(Open("Level=9\nUseOpenLib=0\nSetFig=5\nAnimSpeed=1\n"));
    fs::remove(fs::path(app::SaveFolder()) / "autosave.sav");
    bool asked = false, wasThinking = false;
    int searchesAfter = 0, movesAtClose = -1;
    gBeforeFrame = [&] {
      const bool thinking = ComputerThinking;
      if (asked && thinking && !wasThinking) ++searchesAfter;
      wasThinking = thinking;
      if (asked || chess::CurrentTurnPhase() != row.phase) return;
      asked = true;
      movesAtClose = MoveCount();
      bool can = true;
      w_->FormCloseQuery(w_.get(), can);  // what the window's close, a signal and Exit ask
    };
    RunLoop([] {
      ClickSquare(35);
      ClickSquare(55);
    });

    ASSERT_TRUE(asked) << "the turn never reached the phase";
    EXPECT_EQ(chess::CurrentTurnPhase(), TTurnPhase::Closing);
    EXPECT_EQ(movesAtClose, 1);
    EXPECT_EQ(MoveCount(), 1) << "a move was played after the close";
    EXPECT_EQ(searchesAfter, 0) << "a search started after the close";
    EXPECT_FALSE(ComputerThinking);
    EXPECT_EQ(chess::Board[55], chess::Pawn);
    test::SavedTurn saved;
    ASSERT_TRUE(ReadAutoSave(saved)) << "no automatic save";
    EXPECT_EQ(saved.moves, (std::vector<std::pair<int, int>>{{35, 55}}));
    EXPECT_EQ(saved.playerToMove, 1) << "the save gives the move to the player again";
  }
}

// The hint asked for while the mate test of a human in check runs (at the hand-over after the
// check) is refused; once the test has ended the button is up, as whenever no hint is searched.
TEST_F(OlderTurn, AHintClickedDuringTheMateTestComesUpAfterIt) {
  ASSERT_NO_FATAL_FAILURE(Open("Level=3\nUseOpenLib=0\n"));
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = false;
  chess::PlayerToMove = 0;
  chess::SideToMove = chess::White;
  // 1.e4 f6 2.Qh5+: Black to move in check.
  for (const auto& [from, to] : {std::pair{35, 55}, std::pair{86, 76}}) {
    ASSERT_TRUE(chess::TryMove(from, to, false, -1));
    chess::TurnDone = true;
    GameTick(TheEngine);
  }
  bool clicked = false;
  gBeforeFrame = [&] {
    if (clicked || !ComputerThinking) return;
    clicked = true;
    w_->btSuggest->SetPressed(true);  // the click presses the toggle before its handler runs
    w_->btSuggestClick(w_->btSuggest);
  };
  ASSERT_TRUE(chess::TryMove(24, 68, false, -1));
  chess::TurnDone = true;
  GameTick(TheEngine);
  ASSERT_TRUE(clicked) << "the mate test drew no frame";
  EXPECT_FALSE(ComputerThinking);
  EXPECT_EQ(MoveCount(), 3);
  EXPECT_FALSE(w_->btSuggest->Pressed()) << "the hint button stayed down after the mate test";
  EXPECT_TRUE(w_->btSuggest->Enabled());
}

// Sets up a position (FEN) as the game's and the figures'.
void SetUpPosition(TFMain& w, const std::string& fen) {
  chess::TZug zug;
  chess::TSchachbrett board{};
  uint16_t number = 1;
  ASSERT_TRUE(chess::FENToPosition(fen, board, zug, number)) << fen;
  chess::Notation->SetStartPosition(board, zug, 1);
  chess::SetPositionFromZug(board, zug);
  w.RebuildPieces(true, true);
}

// The options opened during the player's walk and closed in the computer's search, with the
// same random style (its values drawn anew) or another: the search goes on with the piece values
// it began with and plays the move it plays without the close; the style chosen holds from the
// turn's end on.
TEST_F(OlderTurn, OptionsClosedDuringTheSearchLeaveItsValues) {
  ASSERT_NO_FATAL_FAILURE(Open("Level=3\nUseOpenLib=0\nOpponent=1\n"));
  const auto search = [&](const std::function<void()>& inSearch) {
    ASSERT_NO_FATAL_FAILURE(SetUpPosition(*w_, "r3k2r/ppp2ppp/2n5/3p4/6b1/2N2N2/PPP2PPP/R3K2R b KQkq - 0 1"));
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = true;
    chess::PlayerToMove = 1;
    chess::SeedRandom(1);
    chess::SetOpponentStrength(0);  // Rookie
    for (auto& row : chess::PrincipalVariation) row.fill({});
    for (auto& k : chess::KillerMoves) k.fill({});
    bool done = false;
    gBeforeFrame = [&] {
      if (done || !ComputerThinking) return;
      done = true;
      inSearch();
    };
    chess::TurnDone = ComputerMove(false, false);
    gBeforeFrame = nullptr;
    ASSERT_TRUE(done) << "the search drew no frame";
  };
  ASSERT_NO_FATAL_FAILURE(search([] {}));
  const std::pair<int, int> alone{chess::MoveStack[0].From, chess::MoveStack[0].To};

  struct Row {
    const char* name;
    int item;  // in the opponent list: 1 Rookie ... 4 Master
  };
  for (const Row& row : {Row{"the same style", 1}, Row{"another style", 4}}) {
    SCOPED_TRACE(row.name);
    AwaitingAnimation = 1;  // opened during the walk
    w_->bOptionenClick(w_->bOptionen);
    AwaitingAnimation = 0;
    ASSERT_TRUE(w_->pOptionen->Visible());
    w_->cbOptGegner->SetItemIndex(row.item);
    std::array<int32_t, 6> began{}, afterClose{};
    ASSERT_NO_FATAL_FAILURE(search([&] {
      began = chess::PieceValues;
      chess::SeedRandom(2);  // other draws than the search's
      w_->btOptionsCloseClick(w_->btOptionsClose);
      afterClose = chess::PieceValues;
    }));
    EXPECT_FALSE(w_->pOptionen->Visible());
    EXPECT_EQ(afterClose, began) << "the running search's values changed";
    EXPECT_EQ((std::pair<int, int>{chess::MoveStack[0].From, chess::MoveStack[0].To}), alone);
    GameTick(TheEngine);  // the turn's end
    if (row.item == 4) {
      EXPECT_EQ(chess::PieceValues[3], 340) << "Master's knight from the turn's end on";
    }
  }
}

// Files -> Save at every frame of a turn, the player's e2-e4 walking and handed over, the
// computer's search, its reply walking and handed over: every file names the side to move its
// moves give (the move walking counts: it stands in the list) and the player of that colour, and
// holds the game's state, not the search's.
TEST_F(OlderTurn, ASaveAtEveryFrameOfATurnNamesTheSideItsMovesGive) {
  ASSERT_NO_FATAL_FAILURE(Open("Level=2\nUseOpenLib=0\nSetFig=5\nAnimSpeed=4\n"));
  std::set<std::string> seen;
  std::vector<std::string> wrong;
  std::map<std::size_t, test::SavedTurn> first;
  gBeforeFrame = [&] {
    const int moves = MoveCount();
    if (moves >= 2 && !chess::TurnBusy()) {
      app::QuitRequested = true;  // the reply is handed over
      return;
    }
    const std::string at = std::string(chess::TurnPhaseName(chess::CurrentTurnPhase())) + " after " +
                           std::to_string(moves) + " moves";
    seen.insert(at);
    if (const std::string problem = test::SaveNowMismatch(first); !problem.empty()) wrong.push_back(at + ": " + problem);
  };
  RunLoop([] {
    ClickSquare(35);
    ClickSquare(55);
  });

  EXPECT_EQ(MoveCount(), 2) << "the computer did not answer";
  test::ExpectFramesOfTheTurn(seen);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " saves are wrong, the first: " << wrong.front();
}

// The computer's first search of a game, after New game with the computer as White and after
// Set position's OK with Black (the computer) to move: a close during it saves the game without
// moves and with the computer to move, as the game stood.
TEST_F(OlderTurn, ACloseInTheFirstSearchSavesTheSideToMove) {
  struct Row {
    const char* name;
    std::function<void(TFMain&)> start;
  };
  const Row rows[] = {
      {"new game, the computer White",
       [](TFMain& w) {
         w.cbGameMode->SetItemIndex(0);
         chess::Players[0].IsComputer = true;
         chess::Players[1].IsComputer = false;
         w.btNeuClick(w.btNeu);
       }},
      {"set position, Black to move",
       [](TFMain& w) {
         w.bSetPos->SetPressed(true);
         w.bSetPosClick(w.bSetPos);
         chess::Board = chess::InitialBoard;
         w.rbSchwarz->SetChecked(true);
         w.bSetPosOkClick(w.bSetPosOk);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Open("Level=9\nUseOpenLib=0\n"));
    fs::remove(fs::path(app::SaveFolder()) / "autosave.sav");
    bool asked = false;
    gBeforeFrame = [&] {
      if (asked || chess::CurrentTurnPhase() != chess::TTurnPhase::Thinking) return;
      asked = true;
      bool can = true;
      w_->FormCloseQuery(w_.get(), can);
    };
    RunLoop([&] { row.start(*w_); });

    ASSERT_TRUE(asked) << "no search";
    test::SavedTurn saved;
    ASSERT_TRUE(ReadAutoSave(saved)) << "no automatic save";
    EXPECT_TRUE(saved.moves.empty());
    EXPECT_EQ(test::SideMismatch(saved), "");
  }
}

// Autoplay (the computer plays both sides) after 1.e4 e5 2.Nf3: a close in the computer's search,
// while its move is shown or at its hand-over, asked for by Exit's "Yes" (whose key hands a side to
// the player) or by a signal (what the window's close asks too). Both save the same game: the
// moves as they stood, both players the computer, the side and player to move the moves give.
TEST_F(OlderTurn, ExitDuringAutoplaySavesTheGameASignalLeaves) {
  for (const test::AutoplayClose& row : test::AutoplayCloses) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Open(std::string("UseOpenLib=0\nSetFig=5\nAnimSpeed=4\nLevel=") +
                                 (row.moves == 3 ? "9" : "2") + "\n"));
    chess::Players[0].IsComputer = chess::Players[1].IsComputer = false;
    for (const auto& [from, to] : {std::pair{35, 55}, std::pair{85, 65}, std::pair{27, 46}}) {
      ASSERT_TRUE(chess::TryMove(from, to, false, -1));
      chess::TurnDone = true;
      GameTick(TheEngine);
    }
    w_->RebuildPieces(true, true);
    chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
    fs::remove(fs::path(app::SaveFolder()) / "autosave.sav");
    test::AnswerYesByKey(*w_, boxes_);
    bool asked = false;
    int movesAtClose = -1;
    gBeforeFrame = [&] {
      if (asked || !test::AtClose(row, MoveCount())) return;
      asked = true;
      movesAtClose = MoveCount();
      test::CloseAsAsked(row, *w_);
    };
    RunLoop([] { chess::TurnDone = ComputerMove(false, false); });

    ASSERT_TRUE(asked) << "the turn never reached the phase";
    test::ExpectSavedAsPlayed(fs::path(app::SaveFolder()) / "autosave.sav", movesAtClose);
  }
}

// 1.e4 c5 2.Nf3 Nc6 between two players, each move saved by its hand-over; then the game on the
// board is replaced or Autoplay plays a game to its end, and the window closes at the first frame
// after it with no turn under way: the automatic save holds the game shown, not the one the last
// hand-over saved.
TEST_F(OlderTurn, ACloseSavesTheGameShown) {
  for (const test::CloseOfShownGame& row : test::ClosesOfShownGames) {
    SCOPED_TRACE(row.name);
    ASSERT_NO_FATAL_FAILURE(Open("Level=2\nUseOpenLib=0\nUseAutoSave=1\n"));
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Text);
      return int(vcl::mrYes);  // New game's and Exit's questions
    });
    chess::Players[0].IsComputer = chess::Players[1].IsComputer = false;
    for (const auto& [from, to] : {std::pair{35, 55}, std::pair{83, 63}, std::pair{27, 46}, std::pair{92, 73}}) {
      ASSERT_TRUE(chess::TryMove(from, to, false, -1));
      chess::TurnDone = true;
      GameTick(TheEngine);
    }
    test::SavedTurn before;
    ASSERT_TRUE(ReadAutoSave(before));
    ASSERT_EQ(before.moves.size(), 4u);
    w_->RebuildPieces(true, true);
    if (row.game == test::ShownGame::Loaded) {
      ASSERT_NO_FATAL_FAILURE(test::WriteOtherGame());
    }

    bool changed = false, closed = false;
    std::vector<std::pair<int, int>> shown;
    gBeforeFrame = [&] {
      if (!changed || closed || chess::TurnBusy() || ComputerThinking) return;
      if (row.game == test::ShownGame::AutoplayEnded && !chess::GameEnded) return;
      closed = true;
      shown = test::MainLineMoves(*chess::Notation);
      if (row.exitButton) {
        w_->bExitClick(w_->bExit);
      } else {
        bool can = true;
        w_->FormCloseQuery(w_.get(), can);
      }
    };
    RunLoop([&] {
      switch (row.game) {
        case test::ShownGame::NewGame:
          w_->btNeuClick(w_->btNeu);
          break;
        case test::ShownGame::Loaded:
          w_->btFile->SetPressed(true);
          w_->btFileClick(w_->btFile);
          for (std::size_t i = 0; i < app::FileList.size(); ++i)
            if (app::FileList[i].Name == "other.sav") w_->lbFiles->SetItemIndex(int(i));
          w_->btLoadClick(w_->btLoad);
          break;
        case test::ShownGame::SetPosition:
          w_->bSetPos->SetPressed(true);
          w_->bSetPosClick(w_->bSetPos);
          chess::Board = chess::InitialBoard;
          w_->rbSchwarz->SetChecked(true);
          w_->bSetPosOkClick(w_->bSetPosOk);
          break;
        case test::ShownGame::AutoplayEnded:
          // This build declares no draw of its own: its Autoplay ends with a mate (Ra8).
          SetUpPosition(*w_, test::MateInOneStart);
          chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
          chess::TurnDone = ComputerMove(false, false);
          break;
      }
      changed = true;
    });

    ASSERT_TRUE(closed) << "the game never came to rest";
    const std::size_t expected = row.game == test::ShownGame::Loaded ? 2 : row.game == test::ShownGame::AutoplayEnded ? 1 : 0;
    EXPECT_EQ(shown.size(), expected);
    test::ExpectSavedAsShown(fs::path(app::SaveFolder()) / "autosave.sav", shown,
                             row.game == test::ShownGame::AutoplayEnded);
  }
}

// The automatic save fails in a run: at a hand-over (a folder stands in its file's place) or at
// the close after New game (the write fails). The run saves no more, though the folder is gone by
// its next hand-over; the close keeps the player's choice in the settings file, and the next run
// saves again. A player who turned it off keeps it off.
TEST_F(OlderTurn, AFailedAutomaticSaveCostsThatRunOnly) {
  using Fails = test::AutoSaveFails;
  using Row = test::FailedAutoSaveRow;
  const auto& rows = test::FailedAutoSaveRows;
  vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
    boxes_.push_back(r.Text);
    return int(vcl::mrYes);  // New game's question
  });
  // The player's move by two clicks and the computer's answer, both handed over.
  const auto playAnswered = [this](int32_t from, int32_t to) {
    const int before = MoveCount();
    ClickSquare(from);
    ClickSquare(to);
    ASSERT_TRUE(RunUntil([&] { return MoveCount() == before + 2 && !chess::TurnBusy() && !chess::TurnDone; }))
        << from << "-" << to;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path autosave = fs::path(app::SaveFolder()) / "autosave.sav";
    fs::remove_all(autosave);
    ASSERT_NO_FATAL_FAILURE(Open(std::string("Level=2\nUseOpenLib=0\n") + row.stored));
    if (row.fails == Fails::HandOver) fs::create_directories(autosave);
    ASSERT_NO_FATAL_FAILURE(playAnswered(35, 55));  // e2-e4
    if (row.fails == Fails::HandOver) fs::remove(autosave);
    if (row.fails == Fails::Close) w_->btNeuClick(w_->btNeu);
    ASSERT_NO_FATAL_FAILURE(playAnswered(34, 54));  // d2-d4
    EXPECT_EQ(fs::is_regular_file(autosave), row.savedInRun);
    if (row.fails == Fails::Close) app::FailWriteAfterBytes = 100;
    EndRun();
    app::FailWriteAfterBytes = -1;
    settings::ResetSettingsCache();
    // A value missing from the file reads as the wrong one.
    EXPECT_EQ(settings::TRegIniFile(app::SettingsKey).ReadBool(OlderSettingsSection, "UseAutoSave", !row.kept), row.kept)
        << "in the settings file";

    fs::remove_all(autosave);
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_NO_FATAL_FAILURE(playAnswered(35, 55));
    EXPECT_EQ(fs::is_regular_file(autosave), row.kept) << "the next run's save";
    EndRun();
  }
}

}  // namespace
}  // namespace korvane::d3d8
