// A saved game loaded through the file panel and played on with the players it holds, for both
// programs' window tests: two players, the computer as White, the computer as Black. The options
// list starts as the player left it, naming the kind of opponent the file does not hold; after the
// load the options show the file's players, each side is human exactly where the game says so,
// the side not to move is refused, the human's move is taken and the computer answers its side
// (or the other player's move is taken), and closing the options then keeps the players. Each program's test gives
// its window, its 3D click, its passes of the main loop and the view.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/game_files.h"
#include "app/main_window_base.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/turn.h"
#include "widgets/effect_button.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/panels.h"

namespace korvane::test {

// Mailbox squares of the moves the rows play.
inline constexpr int LoadedF1 = 26, LoadedG1 = 27, LoadedF3 = 46, LoadedC4 = 53, LoadedB8 = 92, LoadedC6 = 73;

struct LoadedPlayersRow {
  const char* name;
  bool whiteComputer, blackComputer;  // the players the file holds
  const char* pgn;                    // its moves
  int opponentBefore;                 // the options' opponent when the file is loaded (0 "<none>")
  int refusedFrom, refusedTo;         // a move of the side not to move: refused
  int from, to;                       // the human's move: taken
  int nextFrom, nextTo;               // then the other player's move; 0: the computer answers
};

inline constexpr LoadedPlayersRow LoadedPlayersRows[] = {
    // As after a restart: the stored opponent is a computer again.
    {"two players", false, false, "1. e4 e5 2. Nf3 *", 3, LoadedF1, LoadedC4, LoadedB8, LoadedC6, LoadedF1, LoadedC4},
    {"computer White", true, false, "1. e4 e5 2. Nf3 *", 0, LoadedF1, LoadedC4, LoadedB8, LoadedC6, 0, 0},
    {"computer Black", false, true, "1. e4 e5 *", 0, LoadedB8, LoadedC6, LoadedG1, LoadedF3, 0, 0},
};

// What a program's test gives the table.
struct LoadedGameWindow {
  app::TMainWindow* w = nullptr;
  // A click on a square of the 3D board (the figure there taken up, or the one held set down).
  std::function<void(int square)> click3D;
  // Whether a figure is held after the clicks of a move (it is then put back).
  std::function<bool()> holding;
  // Passes of the main loop until done holds; false past the tests' bound.
  std::function<bool(std::function<bool()>)> runUntil;
  bool in3D = true;
};

inline int LoadedMoveCount() {
  int count = 0;
  for (const chess::TBaum* b = chess::Notation && chess::Notation->Root ? chess::Notation->Root->First : nullptr; b;
       b = b->Next)
    ++count;
  return count;
}

// A move as a player makes it: two clicks in 3D (a figure left in the hand is put back), a drag
// on the 2D board as the window system sends the mouse.
inline void LoadedPlayerMove(const LoadedGameWindow& g, int from, int to) {
  if (g.in3D) {
    g.click3D(from);
    g.click3D(to);
    if (g.holding()) g.click3D(from);
    return;
  }
  chess::TBrett* b = g.w->Brett2D;
  const auto centre = [b](int square) {
    const int s = (square % 10 - 1) + 8 * (square / 10 - 2);
    const vcl::TRect& r = b->SquareRect(b->Flipped() ? 63 - s : s);
    return vcl::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  const vcl::TPoint a = centre(from), z = centre(to);
  b->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(a.X, a.Y));
  for (int i = 1; i <= 4; ++i)
    b->Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON, vcl::MAKELPARAM(a.X + (z.X - a.X) * i / 4, a.Y + (z.Y - a.Y) * i / 4));
  b->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(z.X, z.Y));
}

// The options opened and closed as a player does; `opponent` chosen in between when not negative.
inline void LoadedOptionsRound(app::TMainWindow& w, int opponent) {
  w.bOptionenClick(w.bOptionen);
  ASSERT_TRUE(w.pOptionen->Visible());
  if (opponent >= 0) {
    w.cbOptGegner->SetItemIndex(opponent);
    if (w.cbOptGegner->OnChange) w.cbOptGegner->OnChange(w.cbOptGegner);
  }
  w.btOptionsCloseClick(w.btOptionsClose);
  ASSERT_FALSE(w.pOptionen->Visible());
}

// One row on a window whose game is a new one with nobody to answer it.
inline void PlayLoadedRow(const LoadedPlayersRow& row, const LoadedGameWindow& g) {
  app::TMainWindow& w = *g.w;
  ASSERT_NO_FATAL_FAILURE(LoadedOptionsRound(w, row.opponentBefore));

  app::TSavedGame saved;
  saved.PGNText = row.pgn;
  saved.Players = {chess::TPlayer{"Anna", row.whiteComputer, chess::White},
                   chess::TPlayer{"Boris", row.blackComputer, chess::Black}};
  std::string error;
  ASSERT_TRUE(app::WriteFileAtomic(app::SaveFolder() + "/loaded.sav", app::EncodeSavedGame(saved), error)) << error;
  w.btFile->SetPressed(true);
  w.btFileClick(w.btFile);
  ASSERT_TRUE(w.pFile->Visible());
  for (std::size_t i = 0; i < app::FileList.size(); ++i)
    if (app::FileList[i].Name == "loaded.sav") w.lbFiles->SetItemIndex(int(i));
  w.btLoadClick(w.btLoad);
  ASSERT_FALSE(w.pFile->Visible());
  const int stored = LoadedMoveCount();
  ASSERT_EQ(stored, row.pgn == std::string("1. e4 e5 *") ? 2 : 3);
  const auto settled = [&g](int moves) {
    return g.runUntil([moves] { return LoadedMoveCount() == moves && !chess::TurnBusy() && !chess::TurnDone; });
  };
  ASSERT_TRUE(settled(stored));

  // The options show the file's players.
  const bool computer = row.whiteComputer || row.blackComputer;
  EXPECT_EQ(w.cbOptGegner->ItemIndex() > 0, computer) << "the options' opponent: " << w.cbOptGegner->ItemIndex();
  if (computer) {
    EXPECT_EQ(w.cbGameMode->ItemIndex(), row.whiteComputer ? 0 : 1) << "the options' colour";
  }
  // Who may take a figure is who the game says plays.
  EXPECT_EQ(chess::IsHumanSide(chess::White), !row.whiteComputer);
  EXPECT_EQ(chess::IsHumanSide(chess::Black), !row.blackComputer);

  const int refused = chess::Board[std::size_t(row.refusedFrom)];
  LoadedPlayerMove(g, row.refusedFrom, row.refusedTo);
  ASSERT_TRUE(settled(stored));
  EXPECT_EQ(chess::Board[std::size_t(row.refusedFrom)], refused) << "the side not to move was taken";

  const int piece = chess::Board[std::size_t(row.from)];
  LoadedPlayerMove(g, row.from, row.to);
  if (row.nextFrom) {
    ASSERT_TRUE(settled(stored + 1)) << "the human's move was not taken";
    EXPECT_EQ(chess::Board[std::size_t(row.to)], piece);
    const int next = chess::Board[std::size_t(row.nextFrom)];
    LoadedPlayerMove(g, row.nextFrom, row.nextTo);
    ASSERT_TRUE(settled(stored + 2)) << "the other player's move was not taken";
    EXPECT_EQ(chess::Board[std::size_t(row.nextTo)], next);
  } else {
    ASSERT_TRUE(settled(stored + 2)) << "the human's move and the computer's answer: " << LoadedMoveCount() - stored
                                     << " of 2 played";
    EXPECT_EQ(chess::Board[std::size_t(row.to)], piece);
    EXPECT_EQ(chess::SideToMove, row.whiteComputer ? chess::Black : chess::White) << "the computer's side to move";
  }

  // Closing the options keeps the players.
  ASSERT_NO_FATAL_FAILURE(LoadedOptionsRound(w, -1));
  EXPECT_EQ(chess::Players[0].IsComputer, row.whiteComputer) << "the options' close changed White's player";
  EXPECT_EQ(chess::Players[1].IsComputer, row.blackComputer) << "the options' close changed Black's player";
}

}  // namespace korvane::test
