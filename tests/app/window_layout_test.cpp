// The main window's layout: the 2D board's size, frame and place for a panel of any size, the
// exit button, the switch between window and full screen with the view's new size, the board
// turned to the player's side, and whether a panel is open.
#include "app/board_layout.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/main_window.h"
#include "app/net_inbox.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/move_entry.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/scene_state.h"
#include "tests/app/null_main_window.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

TEST(BoardLayout, SquareAndFrameForThePanelsSize) {
  struct Row {
    int width, height, square, frame;
  };
  const Row rows[] = {
      {858, 768, 65, 40},   // a 1024 x 768 screen with the control panel: 65 is the largest
      {1114, 1024, 65, 40},
      {500, 400, 40, 25},   // 320 left for 8 squares; 24.6 rounds to 25
      {400, 500, 40, 25},   // the smaller side counts
      {199, 600, 10, 6},    // under 200 pixels even 15 does not fit: 10, and 6.15 rounds to 6
      {0, 0, 10, 6},        // the control panel hidden in a tiny window
      {200, 200, 15, 9},
  };
  for (const Row& r : rows) {
    const TBoardLayout l = PlanBoardLayout(r.width, r.height, r.height);
    EXPECT_EQ(l.Square, r.square) << r.width << " x " << r.height;
    EXPECT_EQ(l.Frame, r.frame) << r.width << " x " << r.height;
    EXPECT_EQ(l.Board.Width, 8 * r.square);
  }
}

// The board centred across the panel and down the window; the strips in a closed pinwheel.
TEST(BoardLayout, TheStripsCloseTheFrame) {
  const TBoardLayout l = PlanBoardLayout(858, 768, 768);
  EXPECT_EQ(l.Board, (TBounds{169, 124, 520, 520}));
  EXPECT_EQ(l.Left, (TBounds{129, 84, 40, 600}));
  EXPECT_EQ(l.Top, (TBounds{169, 84, 560, 40}));
  EXPECT_EQ(l.Right, (TBounds{689, 124, 40, 560}));
  EXPECT_EQ(l.Bottom, (TBounds{169, 644, 520, 40}));
  // A board larger than the panel: halves rounded toward zero, as the window does.
  const TBoardLayout small = PlanBoardLayout(75, 75, 75);
  EXPECT_EQ(small.Board.Left, (75 - 80) / 2);
  EXPECT_EQ(small.Board.Left, -2);
}

using WindowLayout = NullMainWindow;

TEST_F(WindowLayout, TheBoardFollowsTheVisiblePanel) {
  w_->SetBounds(0, 0, 1024, 768);
  w_->LayoutBoard2D();
  EXPECT_EQ(w_->pOut->Width(), 858);
  EXPECT_EQ(w_->Brett2D->Groesse(), 65);
  EXPECT_EQ(w_->Brett2D->Left(), 169);
  EXPECT_EQ(w_->Brett2D->Top(), 124);
  EXPECT_EQ(w_->ImgBorderl->Left(), 129);
  EXPECT_EQ(w_->ImgBorderu->Top(), 644);
  // The control panel hidden: the board re-centres in the wider view.
  game3d::ToggleControlPanel();
  EXPECT_EQ(w_->pControl->Width(), 0);
  EXPECT_EQ(w_->Brett2D->Left(), (1024 - 520) / 2);
  game3d::ToggleControlPanel();
  EXPECT_EQ(w_->Brett2D->Left(), 169);
}

// The exit button stands 8 pixels above the panel's foot, but never less than 5 below the hint.
TEST_F(WindowLayout, TheExitButtonsPlace) {
  w_->SetBounds(0, 0, 1024, 768);
  w_->PlaceExitButton();
  EXPECT_EQ(w_->bExit->Top(), w_->pControl->Height() - w_->bExit->Height() - 8);
  w_->SetBounds(0, 0, 800, 400);  // the resize handler places it
  EXPECT_EQ(w_->bExit->Top(), w_->btSuggest->Top() + w_->btSuggest->Height() + 5);
}

// Window mode: the frame and the icons only, the state kept; back to full screen: borderless at
// (0, 0) with the screen's size, maximised, no icons. In 3D the device follows the new size.
TEST_F(WindowLayout, TheWindowModeSwitchBothWays) {
  d3d9::NullLog().enabled = true;  // counts the device's resets
  w_->SetBounds(30, 40, 1000, 700);
  const vcl::TWindowState state = w_->WindowState();
  w_->btWindowed->SetPressed(true);
  const auto resets = d3d9::NullLog().Count("Reset");
  w_->SetWindowMode();
  EXPECT_EQ(w_->BorderStyle(), vcl::bsSizeable);
  EXPECT_EQ(w_->BorderIcons(), unsigned(vcl::biSystemMenu | vcl::biMinimize | vcl::biMaximize));
  EXPECT_EQ(w_->WindowState(), state);
  EXPECT_EQ(w_->Left(), 30);
  EXPECT_EQ(w_->Top(), 40);
  EXPECT_GT(d3d9::NullLog().Count("Reset"), resets) << "in 3D: the device reset";
  EXPECT_EQ(game3d::ResizePending, 0);

  w_->btWindowed->SetPressed(false);
  w_->SetWindowMode();
  EXPECT_EQ(w_->BorderStyle(), vcl::bsNone);
  EXPECT_EQ(w_->BorderIcons(), 0u);
  EXPECT_EQ(w_->WindowState(), vcl::wsMaximized);
  EXPECT_EQ(w_->Left(), 0);
  EXPECT_EQ(w_->Top(), 0);
  EXPECT_EQ(w_->Width(), vcl::Screen->Width());
  EXPECT_EQ(w_->Height(), vcl::Screen->Height());

  // From full screen the framed window moves into the work area with room for its title bar.
  w_->btWindowed->SetPressed(true);
  w_->SetWindowMode();
  EXPECT_EQ(w_->WindowState(), vcl::wsNormal);
  EXPECT_GE(w_->Top(), vcl::Screen->WorkAreaTop() + vcl::GetSystemMetrics(vcl::SM_CYCAPTION));
  EXPECT_GE(w_->Left(), vcl::Screen->WorkAreaLeft());
  EXPECT_LE(w_->Top() + w_->Height(), vcl::Screen->WorkAreaTop() + vcl::Screen->WorkAreaHeight());
  EXPECT_LE(w_->Left() + w_->Width(), vcl::Screen->WorkAreaLeft() + vcl::Screen->WorkAreaWidth());
}

// In 2D a new size of the view is owed to the device, for the switch back to 3D: the window
// mode, the control panel and a resize set ResizePending and reset nothing.
TEST_F(WindowLayout, InTwoDTheResetIsOwed) {
  d3d9::NullLog().enabled = true;  // counts the device's resets
  game3d::Mode3D = 0;
  const auto resets = d3d9::NullLog().Count("Reset");
  w_->btWindowed->SetPressed(true);
  w_->SetWindowMode();
  EXPECT_EQ(game3d::ResizePending, 1);
  game3d::ResizePending = 0;
  game3d::ToggleControlPanel();
  EXPECT_EQ(game3d::ResizePending, 1);
  game3d::ResizePending = 0;
  w_->SetBounds(0, 0, 900, 600);
  EXPECT_EQ(game3d::ResizePending, 1);
  EXPECT_EQ(d3d9::NullLog().Count("Reset"), resets);
  game3d::Mode3D = 1;
}

// The board turns only when it faces the wrong way, and only then are the coordinate strips
// loaded.
TEST_F(WindowLayout, TheBoardTurnsToThePlayersSide) {
  ASSERT_FALSE(w_->Brett2D->Flipped());
  w_->OrientBoard2D(true);
  EXPECT_TRUE(w_->calls.empty());
  EXPECT_FALSE(w_->Brett2D->Flipped());
  w_->OrientBoard2D(false);
  EXPECT_TRUE(w_->Brett2D->Flipped());
  EXPECT_EQ(w_->calls, std::vector<std::string>{"LoadBorderPictures 2"});
  w_->OrientBoard2D(false);
  EXPECT_EQ(w_->calls.size(), 1u);
  w_->OrientBoard2D(true);
  EXPECT_FALSE(w_->Brett2D->Flipped());
  EXPECT_EQ(w_->calls.back(), "LoadBorderPictures 1");
}

// The window's native window is made again when its frame changes; thread messages go on
// arriving at MainWindowHandle: the computer's reply and a network status, in both directions.
TEST_F(WindowLayout, ThreadMessagesArriveAfterTheWindowModeSwitch) {
  MainWindowHandle = w_->Handle();
  std::vector<vcl::UINT> statuses;
  vcl::TWndMethod previous = w_->WindowProc;
  w_->WindowProc = [&](vcl::TMessage& m) {
    if (m.Msg == WM_NETSTATUS) statuses.push_back(m.Msg);
    previous(m);
  };
  struct Step {
    bool windowed;
    int from, to;
  };
  for (const Step step : {Step{true, 35, 55}, Step{false, 34, 54}}) {  // e2-e4 in a window, then d2-d4 full screen
    SCOPED_TRACE(step.windowed ? "to window mode" : "back to full screen");
    w_->btWindowed->SetPressed(step.windowed);
    w_->SetWindowMode();
    ASSERT_EQ(w_->BorderStyle(), step.windowed ? vcl::bsSizeable : vcl::bsNone);
    ASSERT_EQ(MainWindowHandle, w_->Handle());
    const std::size_t before = statuses.size();
    ASSERT_TRUE(vcl::PostMessage(MainWindowHandle, WM_NETSTATUS, 1, 0));
    ASSERT_TRUE(chess::TryMove(step.from, step.to, false, -1));
    const std::vector<int> afterOurs(std::begin(chess::Board), std::end(chess::Board));
    chess::TurnDone = true;
    // The computer's reply comes back as WM_THINKDONE through the main loop's passes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < end) {
      vcl::Application->ProcessMessages();
      w_->MainLoopPass();
      answered = chess::SideToMove == chess::White && !chess::TurnDone && !chess::IsThinking();
    }
    EXPECT_TRUE(answered) << "no reply from the computer";
    EXPECT_NE(std::vector<int>(std::begin(chess::Board), std::end(chess::Board)), afterOurs) << "Black moved";
    EXPECT_EQ(statuses.size(), before + 1) << "the network status";
  }
  w_->WindowProc = previous;
}

TEST_F(WindowLayout, NoPanelOpen) {
  EXPECT_TRUE(w_->NoPanelOpen());
  w_->pNachricht->SetVisible(true);
  EXPECT_TRUE(w_->NoPanelOpen()) << "the chat panel does not count";
  for (vcl::TControl* panel : std::initializer_list<vcl::TControl*>{w_->pOptionen, w_->pFile, FHelp}) {
    panel->SetVisible(true);
    EXPECT_FALSE(w_->NoPanelOpen()) << panel->ClassName();
    panel->SetVisible(false);
  }
  // The scene's host asks the same.
  w_->pFile->SetVisible(true);
  EXPECT_FALSE(game3d::Host().NoPanelOpen());
}

}  // namespace
}  // namespace korvane::app
