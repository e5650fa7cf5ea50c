// The turn table on the 2D board, where no figure walks, fights or falls: the kinds whose turn has
// waits of its own there (tests/app/turn_table.h), and a move played inside a side line.
#include "tests/app/turn_table.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, On2D_QuietMove) { Run2D(Kind("quiet move")); }
TEST_F(TurnTable, On2D_Promotion) { Run2D(Kind("promotion")); }
TEST_F(TurnTable, On2D_Mate) { Run2D(Kind("mate")); }

// A move played inside a side line is the last of its line: the computer answers it there, the
// main line stays as it was, and the player moves on in the side line.
TEST_F(TurnTable, AMoveInASideLineIsAnsweredThere) {
  for (const bool in3D : {true, false}) {
    SCOPED_TRACE(in3D ? "3D" : "2D");
    if (!in3D) {
      w_->cbBack->SetItemIndex(0);
      w_->Switch2D3D();
      ASSERT_EQ(game3d::Mode3D, 0);
    }
    LeaveEverything();
    w_->PGNPGNDblClick(nullptr, "1. e4 e5 (1... c5) 2. Nf3 *", 0);
    ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
    chess::TNotation& n = *w_->Notation;
    ASSERT_EQ(Moves(n), 3);
    // c5 clicked in the list: the side line's last move is shown, White (the player) to move.
    const std::size_t c5 = n.GameText.find("c5");
    ASSERT_NE(c5, std::string::npos) << n.GameText;
    ASSERT_TRUE(n.SelectAndScroll(int32_t(c5) + 1));
    ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
    ASSERT_EQ(chess::Board[std::size_t(Mb("c5"))], -chess::Pawn);
    ASSERT_EQ(chess::SideToMove, chess::White);
    ASSERT_FALSE(n.AtMainLineEnd());
    const chess::TBaum* sideLine = n.CurNode;

    playerMoves_ = {{Mb("e2"), Mb("e4")}};
    PlayAMoveOfWhite("1.e4 c5");
    if (HasFatalFailure()) return;
    // Answered after the player's move, in the side line.
    ASSERT_NE(n.CurNode->Prev, nullptr);
    EXPECT_EQ(n.CurNode->Prev->Prev, sideLine) << "not answered in the side line";
    EXPECT_EQ(Moves(n), 3) << "the main line changed";
    PlayAMoveOfWhite("in the side line");
  }
}

}  // namespace
}  // namespace korvane::app::turn_table
