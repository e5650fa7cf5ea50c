// A game that has ended stays ended while its move list is looked through: an earlier position
// brought up and the end brought back (a row clicked, the arrow keys, Home and End, Shift+Tab and
// Tab after a load) with a human or the computer to move at the end. No clock runs, no search
// starts, the board takes no move and the end is not announced again (on the 2D board, where
// the game's texts are boxes). An imported game ends where its line reaches a side without a move.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/save_folder.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "game3d/scene_state.h"
#include "platform/vcl/forms.h"
#include "tests/app/ended_game_steps.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/saved_turn.h"

namespace korvane::app {
namespace {

// A game two players play to its end from a position; before the last move Black, the side left
// without a move, may be handed to the computer.
struct EndedGame {
  const char* name;
  const char* start;
  std::vector<const char*> moves;
  bool computerAtEnd;
  const char* announced;
  const char* result;
};
void PrintTo(const EndedGame& g, std::ostream* out) { *out << g.name; }

const EndedGame EndedGames[] = {
    {"StalemateHumanToMove", "7k/8/8/6Q1/8/8/8/6K1 w - - 0 1", {"g1g2", "h8h7", "g2g3", "h7h8", "g5g6"}, false,
     "The game is a draw!", "1/2-1/2"},
    {"StalemateComputerToMove", "7k/8/8/6Q1/8/8/8/6K1 w - - 0 1", {"g1g2", "h8h7", "g2g3", "h7h8", "g5g6"}, true,
     "The game is a draw!", "1/2-1/2"},
    {"MateHumanToMove", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"g1g2", "g8h8", "g2g3", "h8g8", "a1a8"}, false,
     "Black is checkmate!", "1-0"},
    {"MateComputerToMove", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"g1g2", "g8h8", "g2g3", "h8g8", "a1a8"}, true,
     "Black is checkmate!", "1-0"},
};

class EndedGameWindow : public fixtures::GameWindowTest {
 protected:
  void To2D() {
    w_->cbBack->SetItemIndex(0);
    w_->Switch2D3D();
    ASSERT_EQ(game3d::Mode3D, 0);
  }
  // The game played on the 2D board (where the game's texts are boxes) from its start position
  // (as Set position's OK gives it) to its end.
  void PlayToTheEnd(const EndedGame& g) {
    To2D();
    SetPlayers(false, false);
    chess::TZug zug;
    chess::TSchachbrett board{};
    Position(g.start, zug, board);
    w_->Notation->SetStartPosition(board, zug, 1);
    chess::SetPositionFromZug(board, zug);
    w_->RebuildPieces(true, true);
    for (std::size_t i = 0; i + 1 < g.moves.size(); ++i) Play({g.moves[i]});
    if (g.computerAtEnd) SetPlayers(false, true);
    Play({g.moves.back()});
  }
  // The texts and boxes the game has shown: each announcement of the end among them.
  int Announced(const EndedGame& g) const { return Announced(g.announced); }
  int Announced(const std::string& text) const {
    const auto count = [&text](const std::vector<std::string>& said) {
      return int(std::count(said.begin(), said.end(), text));
    };
    return count(w_->texts) + count(boxes_);
  }
  void RunAWhile() { korvane::test::RunEndedGameAWhile(*w_); }
};

class EndedGameTest : public EndedGameWindow, public ::testing::WithParamInterface<EndedGame> {};

TEST_P(EndedGameTest, StaysEndedWhileTheMoveListIsSteppedAndBroughtBack) {
  const EndedGame& g = GetParam();
  PlayToTheEnd(g);
  ASSERT_TRUE(chess::GameEnded);
  ASSERT_EQ(Announced(g), 1);
  vcl::TDateTime white = chess::WhiteTime, black = chess::BlackTime;
  int announced = 1;

  // Looked at, an earlier position and the end again are the ended game's.
  auto expectStillEnded = [&](const char* where) {
    SCOPED_TRACE(where);
    RunAWhile();
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_FALSE(chess::IsThinking());
    EXPECT_EQ(chess::WhiteTime, white);
    EXPECT_EQ(chess::BlackTime, black);
    EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
    EXPECT_EQ(Announced(g), announced);
    EXPECT_EQ(w_->Notation->Partie.Header.Result, g.result);
  };
  korvane::test::StepEndedGameList(*w_->Notation, expectStillEnded);

  // Saved and loaded, the game is ended again (told once more, as a load tells it); Shift+Tab
  // and Tab then step the loaded game, which has not started.
  std::string error;
  ASSERT_TRUE(SaveGame("ended", "", error)) << error;
  EXPECT_EQ(korvane::test::SavedResult(std::filesystem::path(SaveFolder()) / "ended.sav"), g.result);
  ASSERT_TRUE(LoadGame("ended.sav"));
  ASSERT_TRUE(chess::GameEnded);
  ASSERT_FALSE(chess::GameStarted);
  announced = 2;
  ASSERT_EQ(Announced(g), announced);
  white = chess::WhiteTime;
  black = chess::BlackTime;
  korvane::test::TabThroughLoadedEndedGame(*w_, expectStillEnded);
}

INSTANTIATE_TEST_SUITE_P(Games, EndedGameTest, ::testing::ValuesIn(EndedGames),
                         [](const ::testing::TestParamInfo<EndedGame>& info) { return std::string(info.param.name); });

// A game taken from a PGN file has not ended, whatever its moves reach: its line brought to an
// end without a move ends it there, told once; a start without a move ends it at the import.
TEST_F(EndedGameWindow, AnImportedLineEndsWhereItsSideToMoveHasNoMove) {
  To2D();
  SetPlayers(false, false);
  struct Case {
    const char* name;
    const char* pgn;
    bool endedAtImport;
    const char* announced;
    const char* result;
  };
  const Case cases[] = {
      {"a line that ends in mate", "[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Kg2 Kh8 2. Kg3 Kg8 3. Ra8 *",
       false, "Black is checkmate!", "1-0"},
      {"a stalemate at the start", "[FEN \"7k/8/6Q1/8/8/6K1/8/8 b - - 0 3\"]\n\n*", true, "The game is a draw!",
       "1/2-1/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_->texts.clear();
    boxes_.clear();
    w_->PGNPGNDblClick(nullptr, c.pgn, 0);
    RunAWhile();
    ASSERT_EQ(chess::GameEnded, c.endedAtImport);
    w_->Notation->GoToEnd();
    RunAWhile();
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_EQ(Announced(c.announced), 1) << ::testing::PrintToString(boxes_);
    EXPECT_EQ(w_->Notation->Partie.Header.Result, c.result);
    EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
    // Stepped back and to the end again: the same ended game.
    w_->Notation->MoveBack();
    w_->Notation->MoveForward();
    RunAWhile();
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_EQ(Announced(c.announced), 1) << ::testing::PrintToString(boxes_);
  }
}

}  // namespace
}  // namespace korvane::app
