// The game's calls into the shell on this build's main window: they reach the window's controls,
// and on the 2D board the computer's reply and a hint (shown, then taken back) appear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "tests/app/game_window_fixture.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "game3d/scene_state.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using chess::Black;
using chess::White;

// Calls the functions in namespace chess that drive the window and reads the result back from the
// window's own controls, then plays a move and asks for a hint with the 2D board showing. The
// first test needs no main loop, since each call is checked as soon as it returns. The second runs
// the loop until the search is over and swaps the scene's wait hook to look at the board while the
// hint stands. That hook is a plain function pointer, so what it records lives in file-scope
// variables, and it is put back at the end.
class ControlHooks : public fixtures::GameWindowTest {};

TEST_F(ControlHooks, TheGamesCallsReachTheWindowsControls) {
  EXPECT_EQ(chess::Notation, w_->Notation);
  EXPECT_EQ(chess::ThinkWindow, w_->Handle());
  // Times are fractions of a day: 65 s shows as 00:01:05, and 3725 s (3600 + 120 + 5) as 01:02:05.
  chess::ShowClock(White, 65.0 / 86400);
  chess::ShowClock(Black, 3725.0 / 86400);
  EXPECT_EQ(w_->lbTWeiss->Caption(), "00:01:05");
  EXPECT_EQ(w_->lbTSchwarz->Caption(), "01:02:05");
  // On, off and on again, so a call that does nothing fails whichever state its control began in.
  for (bool on : {true, false, true}) {
    chess::ShowStopButton(on);
    chess::ShowSetupPanel(on);
    chess::SetNotationEnabled(on);
    chess::SetBoard2DInput(on);
    chess::SetSuggestEnabled(on);
    EXPECT_EQ(w_->Stop1->Visible(), on);
    EXPECT_EQ(w_->pSetFigures->Visible(), on);
    EXPECT_EQ(w_->Notation->Enabled(), on);
    EXPECT_EQ(chess::IsNotationEnabled(), on);
    EXPECT_EQ(w_->Brett2D->Ziehenmoeglich(), on);
    EXPECT_EQ(w_->btSuggest->Enabled(), on);
  }
  chess::ShowMessageBox("Out of bounds!", chess::TMessageKind::Error);
  // The whole list is compared, so a box raised by any call above would fail here too.
  EXPECT_EQ(boxes_, std::vector<std::string>{"Out of bounds!"});

  // The human's pieces at the bottom: Black only when Black alone is human.
  struct Case {
    int opponent, mode;
    bool flipped;
  };
  // The flipped case comes first and returns after two unflipped ones, so the board must turn both
  // ways.
  for (const Case& c : {Case{3, 0, true}, Case{3, 1, false}, Case{0, 0, false}, Case{3, 0, true}, Case{3, 2, false}}) {
    w_->cbOptGegner->SetItemIndex(c.opponent);
    w_->cbGameMode->SetItemIndex(c.mode);
    chess::OrientBoard2D();
    EXPECT_EQ(w_->Brett2D->Flipped(), c.flipped) << c.opponent << " " << c.mode;
  }
}

// The 2D board as it stands during the hint's 2000 ms, which pass at once here.
chess::TSchachbrett DuringHint{};
int HintWaits = 0;
void (*SceneWait)(int32_t) = nullptr;

TEST_F(ControlHooks, TheBoardIn2DShowsTheReplyAndTakesAHintBack) {
  w_->cbBack->SetItemIndex(0);
  w_->Switch2D3D();
  ASSERT_EQ(game3d::Mode3D, 0);
  SceneWait = chess::Scene.WaitRendering;
  chess::Scene.WaitRendering = [](int32_t ms) {
    // The hint is recognised by its length; the board is copied before the wait is passed on,
    // shortened to 1 ms.
    if (ms == 2000) {
      ++HintWaits;
      FMain->Brett2D->GetStellung(DuringHint);
    }
    SceneWait(ms == 2000 ? 1 : ms);
  };

  Play({"e2e4"});
  // Two moves in the list are e2-e4 and the reply.
  ASSERT_TRUE(RunUntil([&] { return Moves(*w_->Notation) == 2 && !chess::IsThinking() && !chess::TurnDone; }));
  chess::TSchachbrett shown{};
  w_->Brett2D->GetStellung(shown);
  EXPECT_EQ(shown, chess::Board) << "the computer's reply on the 2D board";

  const chess::TSchachbrett before = chess::Board;
  const chess::TZug zugBefore = w_->Brett2D->CurrentZug();
  w_->btSuggest->SetPressed(true);
  w_->btSuggestClick(w_.get());
  ASSERT_TRUE(RunUntil([] { return !chess::IsThinking(); }));
  // Without this wait DuringHint would keep its initial value, and the comparison below would pass
  // with no hint shown.
  ASSERT_EQ(HintWaits, 1);
  EXPECT_NE(DuringHint, before) << "the hint shows on the 2D board";
  w_->Brett2D->GetStellung(shown);
  EXPECT_EQ(shown, before) << "and is taken back";
  const chess::TZug zug = w_->Brett2D->CurrentZug();
  EXPECT_EQ(zug.SideToMove, zugBefore.SideToMove);
  EXPECT_EQ(zug.EnPassant, zugBefore.EnPassant);
  EXPECT_EQ(zug.CastlingRights, zugBefore.CastlingRights);
  EXPECT_EQ(zug.From, zugBefore.From);
  EXPECT_EQ(zug.To, zugBefore.To);
  EXPECT_EQ(chess::Board, before);
  EXPECT_TRUE(w_->Brett2D->Ziehenmoeglich());
  chess::Scene.WaitRendering = SceneWait;
}

}  // namespace
}  // namespace korvane::app
