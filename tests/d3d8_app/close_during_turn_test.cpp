// The older program's window in process on the null device, through a whole turn: a close asked
// for at each phase ends the run where the turn stands (no search after it, a stopped search
// plays nothing, the automatic save holds the player's move with the computer to move); what is
// done during the search leaves it as it began (the options' style); the hint button comes up
// after the mate test it was clicked in.
#include <gtest/gtest.h>

#include <QTimer>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_base.h"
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
#include "tests/app/modal_watchdog.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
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

// The automatic save: its moves (from and to squares) and the player to move; false when missing
// or unreadable.
struct SavedTurn {
  std::vector<std::pair<int, int>> moves;
  int playerToMove = -1;
};
bool ReadAutoSave(SavedTurn& out) {
  std::ifstream in(fs::path(app::SaveFolder()) / "autosave.sav", std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  app::TSavedGame saved;
  std::string why;
  if (!app::DecodeSavedGame(bytes, saved, why)) return false;
  chess::TNotation notation(nullptr);
  notation.SetEnglish(true);
  if (notation.LoadPGN(saved.PGNText) != 0) return false;
  for (const chess::TBaum* n = notation.Root ? notation.Root->First : nullptr; n; n = n->Next)
    out.moves.emplace_back(n->Zug.From, n->Zug.To);
  out.playerToMove = saved.PlayerToMove;
  return true;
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
    if (w_) {
      if (TheEngine) TheEngine->OnFrame = gGameFrame;
      app::QuitRequested = true;
      w_->Close();
      w_.reset();
    }
    Settings(settings);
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
    QTimer::singleShot(0, [] {
      ClickSquare(35);
      ClickSquare(55);
    });
    // Ends the loop, should the close not end it.
    const app::fixtures::ModalWatchdog watchdog([] { app::QuitRequested = true; });
    w_->MainLoop();
    gBeforeFrame = nullptr;

    ASSERT_TRUE(asked) << "the turn never reached the phase";
    EXPECT_EQ(chess::CurrentTurnPhase(), TTurnPhase::Closing);
    EXPECT_EQ(movesAtClose, 1);
    EXPECT_EQ(MoveCount(), 1) << "a move was played after the close";
    EXPECT_EQ(searchesAfter, 0) << "a search started after the close";
    EXPECT_FALSE(ComputerThinking);
    EXPECT_EQ(chess::Board[55], chess::Pawn);
    SavedTurn saved;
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


}  // namespace
}  // namespace korvane::d3d8
