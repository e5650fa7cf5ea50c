// The older program's turn beside the pass-by-pass table (tests/d3d8_app/turn_table.h): the
// computer's move started from the move list, the view switched there and back during a walk,
// and a move played in a side line, answered there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/d3d8_app/turn_table.h"

namespace korvane::d3d8::turn_table {
namespace {

// A computer's move started from the move list is this build's own search: the game shown from
// its first move, the computer made to play White, and the list's last move clicked. The
// computer searches in the window's thread (its guards see it), plays White's move on the
// figures, and the turn goes to the player (Black), who moves on.
TEST_F(OlderTurnTable, TheComputerMoveFromTheListIsThisBuildsOwnSearch) {
  Open();
  FreshGame();
  StartCounting(nullptr);
  ASSERT_TRUE(PlayerMove(Sq("e2"), Sq("e4")));
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(MoveCount(), 2);
  w_->Notation->MoveBack();  // "1.e4"
  ASSERT_TRUE(RunToRest());
  ASSERT_FALSE(ComputerThinking);
  w_->bOptionenClick(w_->bOptionen);
  ASSERT_TRUE(w_->pOptionen->Visible());
  w_->cbGameMode->SetItemIndex(0);  // the computer plays White
  w_->btOptionsCloseClick(w_->btOptionsClose);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(MoveCount(), 2) << "the computer played on from the move shown";
  bool ownSearch = false, guarded = false;
  StartCounting([&](int) {
    if (!ComputerThinking) return;
    ownSearch = true;
    // What the older build refuses while its search runs.
    w_->LastNotice.clear();
    w_->bOptionenClick(w_->bOptionen);
    guarded = !w_->pOptionen->Visible() && !w_->LastNotice.empty();
  });
  w_->Notation->GoToEnd();  // the list's last move: the computer, White, is to move
  ASSERT_TRUE(RunToRest());
  EXPECT_TRUE(ownSearch) << "no search of this build's ran";
  EXPECT_TRUE(guarded) << "the options opened during the search";
  EXPECT_EQ(chess::ThinkThread, nullptr) << "the search ran on the other build's thread";
  ASSERT_EQ(MoveCount(), 3);
  EXPECT_EQ(chess::SideToMove, chess::Black);
  EXPECT_EQ(chess::PlayerToMove, 1);
  EXPECT_FALSE(chess::Players[1].IsComputer);
  allowedWhite_.insert(MainLine()[2]);
  EXPECT_EQ(Broken(), "");
  // Black's move by mouse, and the computer's answer as White.
  ASSERT_TRUE(PickMove(Sq("b8"), Sq("c6")) || PickMove(Sq("g8"), Sq("f6")) || PickMove(Sq("d7"), Sq("d6")));
  ASSERT_TRUE(RunToRest());
  StopCounting();
  EXPECT_EQ(MoveCount(), 5);
  EXPECT_EQ(chess::SideToMove, chess::Black);
  allowedWhite_.insert(MainLine()[4]);
  EXPECT_EQ(Broken(), "");
  // The automatic save holds the same game.
  std::ifstream in(fs::path(app::SaveFolder()) / "autosave.sav", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  app::TSavedGame saved;
  std::string why;
  ASSERT_TRUE(app::DecodeSavedGame(bytes, saved, why)) << why;
  std::string shown;
  chess::Notation->GetPGNText(shown);
  EXPECT_EQ(saved.PGNText, shown);
}

// The options panel opened at the player's move's first pass (it stays open through the search,
// as a player leaves it) and its 3D toggle clicked at one pass of the turn, and again a few passes
// later: at every pass of the player's walk, the computer's search and its reply's walk. Once the
// turn rests, the view is the one last chosen (3D), every figure stands where the board says and
// the player moves on; with a capture fought out too.
TEST_F(OlderTurnTable, TheViewSwitchedThereAndBackDuringAWalkLeavesEveryFigureOnItsSquare) {
  Open();
  SearchPumpInterval = std::chrono::hours(1);
  for (const int k : {0, 1}) {
    const MoveKind& kind = kKinds[k];
    SCOPED_TRACE(kind.name);
    const int from = Sq(kind.from), to = Sq(kind.to);
    std::vector<std::string> phases;
    FreshGame(kind);
    StartCounting([&](int) { phases.push_back(PhaseNow()); });
    ASSERT_TRUE(PlayerMove(from, to));
    ASSERT_TRUE(RunToRest());
    StopCounting();
    const int passes = int(phases.size());
    constexpr int Later = 6;
    for (int at = 2; at + Later <= passes; ++at) {
      SCOPED_TRACE("the view switched at pass " + std::to_string(at) + " (" + phases[std::size_t(at - 1)] + ")");
      FreshGame(kind);
      StartCounting([&](int pass) {
        if (pass == 1 && !w_->pOptionen->Visible()) w_->bOptionenClick(w_->bOptionen);
        if (pass == at || pass == at + Later) ClickViewSwitch(*this, *w_);
      });
      ASSERT_TRUE(PlayerMove(from, to));
      ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
      StopCounting();
      ASSERT_TRUE(w_->pOptionen->Visible());
      w_->btOptionsCloseClick(w_->btOptionsClose);
      ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
      EXPECT_EQ(Mode3D, 1) << "the view is not the one chosen last";
      EXPECT_EQ(Broken(), "");
      ASSERT_NO_FATAL_FAILURE(PlayerMovesOn("after the switch at pass " + std::to_string(at)));
      if (HasFailure()) return;
    }
  }
}

// A game imported with a side line, the player White, the computer Black: the side line's last
// move clicked in the list and the player's move played there. The computer answers in the side
// line, and the turn comes back to the player. A position shown from the list with the computer
// to move (the main line's "1.e4") is only looked at: no search starts and Black's clock stands.
TEST_F(OlderTurnTable, AMoveInASideLineIsAnsweredThere) {
  Open();
  FreshGame();
  StartCounting(nullptr);
  w_->PGNPGNDblClick(nullptr, "1. e4 e5 (1... c5) 2. Nf3 *", 0);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(MoveCount(), 3);
  allowedWhite_ = {{Sq("e2"), Sq("e4")}, {Sq("g1"), Sq("f3")}};
  const auto at = [](const char* move) { return int(chess::Notation->GameText.find(move)) + 1; };
  ASSERT_TRUE(w_->Notation->SelectAndScroll(at("c5")));
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(chess::SideToMove, chess::White);
  ASSERT_FALSE(chess::Players[std::size_t(chess::PlayerToMove)].IsComputer);
  // The main line stays as it is: the board tells the move taken.
  PickMove(Sq("g1"), Sq("f3"));
  ASSERT_EQ(chess::Board[std::size_t(Sq("f3"))], chess::Knight) << "Nf3 was not taken";
  ASSERT_TRUE(RunToRest());
  const chess::TBaum* answer = chess::Notation->CurNode;
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(chess::SideToMove, chess::White) << "the computer did not answer in the side line";
  EXPECT_FALSE(chess::Players[std::size_t(chess::PlayerToMove)].IsComputer);
  EXPECT_TRUE(answer->Prev && answer->Prev->Zug.From == Sq("g1") && answer->Prev->Zug.To == Sq("f3") &&
              answer->Next == nullptr)
      << "the list's move is not the computer's answer to Nf3 in the side line";
  EXPECT_EQ(MoveCount(), 3) << "the main line changed";
  EXPECT_EQ(chess::Notation->CurPos, chess::Board);

  // "1.e4" shown: Black, the computer, is to move there, and nobody moves.
  ASSERT_TRUE(w_->Notation->SelectAndScroll(at("e4")));
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(chess::SideToMove, chess::Black);
  const chess::TDateTime blackTime = chess::BlackTime, start = chess::Now();
  const uint64_t nodes = chess::SearchNodes;
  // Over a second and a half of the clocks' time, pass by pass.
  while (chess::Now() - start < 1.5 / 86400) {
    vcl::Application->ProcessMessages();
    w_->MainLoopPass();
  }
  EXPECT_EQ(chess::BlackTime, blackTime) << "Black's clock ran while nobody could move Black";
  EXPECT_EQ(chess::SearchNodes, nodes) << "the computer searched from a position shown";
  EXPECT_EQ(MoveCount(), 3);
  EXPECT_EQ(chess::SideToMove, chess::Black);
  StopCounting();
  ASSERT_NO_FATAL_FAILURE(PlayerMovesOn("at the main line's end"));
}

}  // namespace
}  // namespace korvane::d3d8::turn_table
