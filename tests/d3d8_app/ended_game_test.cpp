// The older program's ended game, in process on the 2D board (where the game's texts are boxes):
// the game stays ended while its move list is looked through, an earlier position brought up and
// the end brought back (a row clicked, the arrow keys, Home and End, Shift+Tab and Tab after a
// load), with a human or the computer to move at the end: no clock runs, no search starts, the
// end is not told again. Set position's OK into a position without a move ends the game there.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "d3d8/computer_move.h"
#include "d3d8/game_state.h"
#include "d3d8_app/main_window.h"
#include "platform/vcl/forms.h"
#include "tests/app/ended_game_steps.h"
#include "tests/app/saved_turn.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;

// A game loaded one move before its end, then played to it: Black, left without a move, is the
// computer or a human.
struct EndedGame {
  const char* name;
  const char* pgn;  // the game before its last move
  int32_t lastFrom, lastTo;
  const char* end;  // the position after it
  bool computerAtEnd;
  const char* announced;
  const char* result;
};
void PrintTo(const EndedGame& g, std::ostream* out) { *out << g.name; }

constexpr const char* StalemateGame = "[FEN \"7k/8/8/6Q1/8/8/8/6K1 w - - 0 1\"]\n\n1. Kg2 Kh7 2. Kg3 Kh8 *";
constexpr const char* MateGame = "[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Kg2 Kh8 2. Kg3 Kg8 *";
constexpr const char* StalemateEnd = "7k/8/6Q1/8/8/6K1/8/8 b - - 0 3";
constexpr const char* MateEnd = "R5k1/5ppp/8/8/8/6K1/8/8 b - - 0 3";
const EndedGame EndedGames[] = {
    {"StalemateHumanToMove", StalemateGame, 67, 77, StalemateEnd, false, "The game is a draw!", "1/2-1/2"},
    {"StalemateComputerToMove", StalemateGame, 67, 77, StalemateEnd, true, "The game is a draw!", "1/2-1/2"},
    {"MateHumanToMove", MateGame, 21, 91, MateEnd, false, "Black is checkmate!", "1-0"},
    {"MateComputerToMove", MateGame, 21, 91, MateEnd, true, "Black is checkmate!", "1-0"},
};

class OlderEndedGame : public fixtures::OlderWindowFixture, public ::testing::WithParamInterface<EndedGame> {
 protected:
  OlderEndedGame() : OlderWindowFixture("d3d8_ended") {}
  void TearDown() override {
    OlderWindowFixture::TearDown();
    chess::SetupMode = false;
  }
  // The window in 3D, then switched to the 2D board.
  void Open() {
    Settings("Level=1\nUseOpenLib=0\n");
    w_ = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w_->Start3D());
    w_->btGraphicMode->SetPressed(false);
    w_->bGrafikModeClick(nullptr);
    ASSERT_EQ(Mode3D, 0);
  }
  void Load(const std::string& name, const std::string& pgn, bool blackComputer) {
    app::TSavedGame g;
    g.PGNText = pgn;
    g.Players = {chess::TPlayer{"White", false, chess::White}, chess::TPlayer{"Black", blackComputer, chess::Black}};
    g.WhiteTime = 0.01;
    g.BlackTime = 0.02;
    std::ofstream(fs::path(app::SaveFolder()) / name, std::ios::binary) << app::EncodeSavedGame(g);
    ASSERT_TRUE(w_->LoadSavedGame(name));
  }
  int Told(const std::string& text) const {
    int n = 0;
    for (const std::string& box : boxes_) n += box == text ? 1 : 0;
    return n;
  }
  void RunAWhile() { korvane::test::RunEndedGameAWhile(*w_); }
};

TEST_P(OlderEndedGame, StaysEndedWhileTheMoveListIsSteppedAndBroughtBack) {
  const EndedGame& g = GetParam();
  Open();
  Load("before.sav", g.pgn, g.computerAtEnd);
  ASSERT_FALSE(chess::GameEnded);
  ASSERT_TRUE(chess::TryMove(g.lastFrom, g.lastTo, false, 0));
  chess::TurnDone = true;
  w_->GameTick();
  ASSERT_TRUE(chess::GameEnded);
  ASSERT_EQ(Told(g.announced), 1) << ::testing::PrintToString(boxes_);
  chess::TDateTime white = chess::WhiteTime, black = chess::BlackTime;
  int told = 1;

  auto expectStillEnded = [&](const char* where) {
    SCOPED_TRACE(where);
    RunAWhile();
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_FALSE(ComputerThinking);
    EXPECT_EQ(chess::WhiteTime, white);
    EXPECT_EQ(chess::BlackTime, black);
    EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
    EXPECT_EQ(Told(g.announced), told) << ::testing::PrintToString(boxes_);
    EXPECT_EQ(w_->Notation->Partie.Header.Result, g.result);
  };
  korvane::test::StepEndedGameList(*w_->Notation, expectStillEnded);

  // Saved and loaded, the game is ended again (told once more, as a load tells it); Shift+Tab
  // and Tab then step the loaded game, which has not started.
  std::string error;
  ASSERT_TRUE(app::SaveGame("ended", "", error)) << error;
  EXPECT_EQ(korvane::test::SavedResult(fs::path(app::SaveFolder()) / "ended.sav"), g.result);
  ASSERT_TRUE(w_->LoadSavedGame("ended.sav"));
  ASSERT_TRUE(chess::GameEnded);
  ASSERT_FALSE(chess::GameStarted);
  told = 2;
  ASSERT_EQ(Told(g.announced), told);
  white = chess::WhiteTime;
  black = chess::BlackTime;
  korvane::test::TabThroughLoadedEndedGame(*w_, expectStillEnded);
}

INSTANTIATE_TEST_SUITE_P(Games, OlderEndedGame, ::testing::ValuesIn(EndedGames),
                         [](const ::testing::TestParamInfo<EndedGame>& info) { return std::string(info.param.name); });

// Set position's OK into a position whose side to move has no move ends the game there, told
// once, whether the player or the computer is to move: the result in the move list and the save,
// the clocks standing, no search, the board taking no move.
TEST_P(OlderEndedGame, SetPositionsOkIntoAPositionWithoutAMoveEndsTheGame) {
  const EndedGame& g = GetParam();
  Open();
  chess::TSchachbrett end{};
  chess::TZug zug;
  uint16_t number = 1;
  ASSERT_TRUE(chess::FENToPosition(g.end, end, zug, number));
  chess::Players[0] = chess::TPlayer{"White", false, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", g.computerAtEnd, chess::Black};
  w_->bSetPos->SetPressed(true);
  w_->bSetPosClick(nullptr);
  ASSERT_TRUE(chess::SetupMode);
  w_->Brett2D->SetStellung(end);
  boxes_.clear();
  w_->rbSchwarz->SetChecked(true);
  w_->bSetPosOkClick(nullptr);
  ASSERT_FALSE(chess::SetupMode) << ::testing::PrintToString(boxes_);
  ASSERT_EQ(chess::Board, end);
  RunAWhile();
  EXPECT_TRUE(chess::GameEnded);
  EXPECT_FALSE(ComputerThinking);
  EXPECT_EQ(Told(g.announced), 1) << ::testing::PrintToString(boxes_);
  EXPECT_EQ(chess::WhiteTime, 0.0);
  EXPECT_EQ(chess::BlackTime, 0.0);
  EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
  EXPECT_EQ(w_->Notation->Partie.Header.Result, g.result);
  std::string error;
  ASSERT_TRUE(app::SaveGame("setup", "", error)) << error;
  EXPECT_EQ(korvane::test::SavedResult(fs::path(app::SaveFolder()) / "setup.sav"), g.result);
}

}  // namespace
}  // namespace korvane::d3d8
