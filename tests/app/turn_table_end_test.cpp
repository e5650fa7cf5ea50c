// The turn table for the moves that end in a wait of their own or end the game, in 3D with
// animated sets (tests/app/turn_table.h): the promotion through the chooser, a check, a mate;
// and the stalemating move, whoever makes it, in 3D and on the 2D board.
#include <filesystem>

#include "app/save_folder.h"
#include "chess/hooks.h"
#include "tests/app/saved_turn.h"
#include "tests/app/turn_table.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, In3D_Promotion) { Run3D(Kind("promotion")); }
TEST_F(TurnTable, In3D_Check) { Run3D(Kind("check")); }
TEST_F(TurnTable, In3D_Mate) { Run3D(Kind("mate")); }

// A move that leaves the side to move no move and no check: the player's in a two-player game,
// the computer's only move with either colour.
struct Stalemate {
  const char* name;
  const char* fen;
  bool whiteComputer, blackComputer;
  const char* from;  // the player's move; null: the computer's
  const char* to;
};

const Stalemate kStalemates[] = {
    {"two players, White's Qg6-f7", "7k/8/6Q1/8/8/8/8/6K1 w - - 0 1", false, false, "g6", "f7"},
    {"the computer as Black, Kh4", "8/8/8/8/5pp1/5pkp/5p1P/7K b - - 0 1", false, true, nullptr, nullptr},
    {"the computer as White, Kh5", "7k/5P1p/5PKP/5PP1/8/8/8/8 w - - 0 1", true, false, nullptr, nullptr},
};

class StalemateTable : public TurnTable {
 protected:
  // The stalemate ends the game at the move's hand-over, as the computer's own end would: the
  // draw announced, the result in the list and in the automatic save, the clocks standing.
  void Stalemates(const Stalemate& s) {
    SCOPED_TRACE(s.name);
    const std::filesystem::path autosave = std::filesystem::path(SaveFolder()) / "autosave.sav";
    game3d::UseAutoSave = 1;
    SetPlayers(s.whiteComputer, s.blackComputer);
    LoadGame(std::string("[FEN \"") + s.fen + "\"]\n\n*");
    if (HasFatalFailure()) return;
    std::filesystem::remove(autosave);
    chess::TNotation& n = *w_->Notation;
    const int before = Moves(n);
    std::function<void()> move;
    if (s.from) move = [&] { game3d::Mode3D ? Pick3D(s.from, s.to) : Drag2D(s.from, s.to); };
    // The 3D view tells it in a screen text of its own, the 2D board in a box.
    chess::SetCurrentScreenText(-1);
    bool endedAtIdle = false;
    const std::vector<PassSeen> seen =
        PassesOfTurn(move, [&] { return Moves(n) == before + 1; }, [&] { endedAtIdle = chess::GameEnded; });
    EXPECT_TRUE(endedAtIdle) << "the turn read idle before the game ended: " << Trace(seen);
    ASSERT_TRUE(chess::GameEnded) << "nobody was told of the stalemate";
    EXPECT_EQ(n.Partie.Header.Result, "1/2-1/2");
    if (game3d::Mode3D)
      EXPECT_GE(chess::CurrentScreenText(), 0) << "no text told the draw";
    else
      EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), "The game is a draw!"), 1);

    // The clocks stand: moved ten seconds back, as if that time had passed, neither takes it on
    // at the next passes.
    const chess::TDateTime white = chess::WhiteTime, black = chess::BlackTime;
    chess::WhiteClockStart -= 10.0 / 86400;
    chess::BlackClockStart -= 10.0 / 86400;
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(chess::WhiteTime, white) << "White's clock runs on";
    EXPECT_EQ(chess::BlackTime, black) << "Black's clock runs on";

    EXPECT_EQ(korvane::test::SavedResult(autosave), "1/2-1/2");
  }
};

TEST_F(StalemateTable, In3D_TheStalematingMoveEndsTheGame) {
  UseAnimated3D();
  SteppedClock::SetFramesPerSecond(8);
  for (const Stalemate& s : kStalemates) {
    Stalemates(s);
    if (HasFatalFailure()) return;
  }
}

TEST_F(StalemateTable, On2D_TheStalematingMoveEndsTheGame) {
  Use2D();
  for (const Stalemate& s : kStalemates) {
    Stalemates(s);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace korvane::app::turn_table
