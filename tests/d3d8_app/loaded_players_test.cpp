// A saved game loaded on the older program's window (null device) and played on with the players
// it holds, in 3D and on the 2D board: tests/app/loaded_players.h holds the rows both programs
// share. Each row is a new run of the window, from the same settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8_app/main_window.h"
#include "platform/settings/registry.h"
#include "tests/app/loaded_players.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "tests/support/wait.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {
namespace {

class OlderLoadedPlayers : public fixtures::OlderWindowFixture {
 protected:
  OlderLoadedPlayers() : OlderWindowFixture("d3d8_loaded_players") {}
  void TearDown() override {
    CloseWindow();
    OlderWindowFixture::TearDown();
  }
  void CloseWindow() {
    if (!w_) return;
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
  }
  // The window in 3D as the main loop finds it, with a new game.
  void Open() {
    w_ = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, 1);
    app::QuitRequested = false;
    w_->pControl->SetEnabled(true);
  }
};

TEST_F(OlderLoadedPlayers, ALoadedGamePlaysOnWithItsPlayersInBothViews) {
  for (const bool in3D : {true, false}) {
    for (const test::LoadedPlayersRow& row : test::LoadedPlayersRows) {
      SCOPED_TRACE(std::string(in3D ? "3D, " : "2D, ") + row.name);
      // The settings of each run as they were at the first: the view the last one closed in is
      // not kept.
      Settings("Level=1\nUseOpenLib=0\n");
      settings::ResetSettingsCache();
      ASSERT_NO_FATAL_FAILURE(Open());
      if (!in3D) {
        w_->btGraphicMode->SetPressed(false);
        w_->bGrafikModeClick(w_->btGraphicMode);
        ASSERT_EQ(Mode3D, 0);
      }
      test::LoadedGameWindow g;
      g.w = w_.get();
      g.in3D = in3D;
      g.click3D = [](int square) {
        TCollisionInfo hit;
        hit.Kind = KindTerrain;
        hit.Cell = SquareToCell(square);
        TArrCollisionInfo hits{hit};
        PickFigure(hits);
      };
      g.holding = [] { return PickState == 1; };
      g.runUntil = [this](std::function<bool()> done) { return RunUntil(done); };
      test::PlayLoadedRow(row, g);
      CloseWindow();
    }
  }
}

}  // namespace
}  // namespace korvane::d3d8
