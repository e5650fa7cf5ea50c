// The play window runs a whole turn: a human move on the board, the computer's reply from
// its thread, back to the human.
#include "app/play_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/game.h"
#include "chess/game_ui.h"
#include "chess/think.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"

namespace korvane::app {
namespace {

using namespace korvane::chess;

TEST(PlayWindow, HumanMoveIsAnsweredByTheComputer) {
  const auto home = std::filesystem::temp_directory_path() / "korvane-play-window-test";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  ::setenv("KORVANE_HOME", home.c_str(), 1);
  auto previous = vcl::SetMessageHook([](const vcl::TMessageRequest&) { return vcl::mrOk; });
  {
    TPlayWindow window(nullptr);
    ASSERT_EQ(PlayerToMove, 0);
    ASSERT_TRUE(PlayHumanMoveText("e2e4"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Hand-over to the computer, its reply, and the hand-over back.
    while (!(PlayerToMove == 0 && GameStarted && !IsThinking() && !TurnDone) &&
           std::chrono::steady_clock::now() < end) {
      vcl::ServePendingSends();
      if (vcl::Application) vcl::Application->ProcessMessages();
      GameTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(PlayerToMove, 0);
    EXPECT_EQ(EngineSide, White);
    EXPECT_EQ(Board[55], Pawn);  // e4
    int blackPawnsHome = 0;
    for (int s = 81; s <= 88; ++s) blackPawnsHome += Board[s] == -Pawn;
    int blackPiecesHome = 0;
    for (int s = 91; s <= 98; ++s) blackPiecesHome += Board[s] < 0;
    EXPECT_EQ(blackPawnsHome + blackPiecesHome, 15) << "Black has made exactly one move";
    // The reply comes from the program's opening book, which knows 1.e4.
    EXPECT_TRUE(BookOpen);
  }
  vcl::SetMessageHook(previous);
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace korvane::app
