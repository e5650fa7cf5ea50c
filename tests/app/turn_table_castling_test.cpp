// The turn table for castling in 3D with animated sets, where one move sets two figures walking
// (tests/app/turn_table.h): the player's castling, every command at every pass; the computer's
// on both wings at slow walk speeds, whose rook walks on after its king has arrived.
#include "tests/app/turn_table.h"
#include "widgets/meters.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, In3D_Castling) { Run3D(Kind("castling")); }

// The player's move (White) leaves the computer (Black) a position in which it castles; its rook
// walks a square further than its king.
struct ComputerCastling {
  const char* wing;
  const char* game;
  const char* from;  // the player's move
  const char* to;
  const char* kingTo;  // the computer's king's square after its castling
};

const ComputerCastling kComputerCastlings[] = {
    {"O-O-O", "[FEN \"r3k3/5ppp/8/3N4/8/1Q6/5PPP/5RK1 w q - 0 1\"]\n\n*", "b3", "b4", "c8"},
    {"O-O", "[FEN \"4k2r/ppp3pp/8/3N4/8/7Q/PPP5/1K6 w k - 0 1\"]\n\n*", "h3", "h4", "g8"},
};

// The computer's castling is one move until both its figures stand: no pass reads idle (nor
// anything but walking) while a figure walks, and at the first idle pass every figure stands on
// its square, so that New game clicked there starts from the start position.
TEST_F(TurnTable, In3D_TheComputersCastlingEndsWithItsRook) {
  UseAnimated3D();
  SteppedClock::SetFramesPerSecond(8);
  chess::TNotation& n = *w_->Notation;
  for (const int speed : {1, 3}) {
    w_->pgAnimSpeed->SetUserValue(speed);
    w_->RebuildPieces(true, true);
    for (const ComputerCastling& c : kComputerCastlings) {
      SCOPED_TRACE(std::string(c.wing) + " at walk speed " + std::to_string(speed));
      SetPlayers(false, true);
      LoadGame(c.game);
      if (HasFatalFailure()) return;
      ASSERT_EQ(chess::SideToMove, chess::White);
      const int before = Moves(n);
      int32_t kingFrom = 0, kingTo = 0;
      const std::vector<PassSeen> seen = PassesOfTurn(
          [&] { Pick3D(c.from, c.to); }, [&] { return Moves(n) == before + 2; },
          [&] {
            kingFrom = n.CurNode ? n.CurNode->Zug.From : 0;
            kingTo = n.CurNode ? n.CurNode->Zug.To : 0;
            EXPECT_FALSE(AFigureWalks()) << "a figure walks at the first idle pass";
            ExpectFiguresMatchBoard();
            Key(Qt::Key_F1);
          });
      ASSERT_EQ(kingFrom, Mb("e8")) << "the computer did not castle";
      ASSERT_EQ(kingTo, Mb(c.kingTo)) << "the computer did not castle";
      for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i].walking) {
          ASSERT_EQ(seen[i].phase, TTurnPhase::Walking)
              << "pass " << i << " reads " << chess::TurnPhaseName(seen[i].phase) << " while a figure walks: " << Trace(seen);
        }
      // The new game: every figure on its start square, none walking on into it.
      ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy() && !AFigureWalks(); }));
      EXPECT_EQ(chess::Board, chess::InitialBoard) << "New game was not taken";
      ExpectFiguresMatchBoard();
    }
  }
}

}  // namespace
}  // namespace korvane::app::turn_table
