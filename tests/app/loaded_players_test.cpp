// A saved game loaded on this build's main window (null device) and played on with the players it
// holds, in 3D and on the 2D board: tests/app/loaded_players.h holds the rows both programs share.
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "chess/game.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/loaded_players.h"

namespace korvane::app {
namespace {

class LoadedPlayers : public fixtures::GameWindowTest {};

TEST_F(LoadedPlayers, ALoadedGamePlaysOnWithItsPlayersInBothViews) {
  test::LoadedGameWindow g;
  g.w = w_.get();
  g.click3D = [](int square) { Click3D(square); };
  g.holding = [] { return game3d::PickState == 1; };
  g.runUntil = [this](std::function<bool()> done) { return RunUntil(done); };
  for (const bool in3D : {true, false}) {
    if (!in3D) {
      w_->cbBack->SetItemIndex(0);
      w_->Switch2D3D();
      ASSERT_EQ(game3d::Mode3D, 0);
    }
    g.in3D = in3D;
    for (const test::LoadedPlayersRow& row : test::LoadedPlayersRows) {
      SCOPED_TRACE(std::string(in3D ? "3D, " : "2D, ") + row.name);
      // A new game, the computer playing Black as at the start, with White to move.
      SetPlayers(false, true);
      w_->cbGameMode->SetItemIndex(1);
      chess::NewGame();
      w_->RebuildPieces(true, true);
      test::PlayLoadedRow(row, g);
    }
  }
}

}  // namespace
}  // namespace korvane::app
