// The main window's keyboard and mouse on the null device, driven by Qt events so that every key
// and button passes the application hook as it does in the running program: the key table, Esc's
// cascade, autoplay's first key, keys typed into an edit box or meant for a modal window, the
// mouse handlers with the pointer wrap, the wheel, and resizes.
#include "app/main_window.h"

#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/input_rules.h"
#include "tests/app/modal_watchdog.h"
#include "tests/app/null_main_window.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/game_scene.h"
#include "game3d/picking.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/terrain.h"
#include "game3d/scene_state.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"

namespace korvane::app {
namespace {

using Calls = std::vector<std::string>;
using MainWindowInput = NullMainWindow;

int Picks = 0;
void CountPick(engine::TCollisionInfo&) { ++Picks; }

// One row of the key table: the state before, the key, and what must hold after it.
struct KeyCase {
  const char* name;
  std::function<void(RecordingMain&)> before;
  Qt::Key key;
  std::function<void(RecordingMain&)> after;
};

TEST_F(MainWindowInput, TheKeyTable) {
  auto& keys = engine::KeyStates;
  auto& mouse = engine::MouseState;
  auto none = [](RecordingMain&) {};
  const KeyCase cases[] = {
      {"A turns up and ends the right-button turn", [&](RecordingMain&) { keys[5] = 1; mouse.Right = true; }, Qt::Key_A,
       [&](RecordingMain&) {
         EXPECT_EQ(keys[4], 1);
         EXPECT_EQ(keys[5], 0);
         EXPECT_FALSE(mouse.Right);
       }},
      {"Y turns down and keeps the right button", [&](RecordingMain&) { keys[4] = 1; mouse.Right = true; }, Qt::Key_Y,
       [&](RecordingMain&) {
         EXPECT_EQ(keys[5], 1);
         EXPECT_EQ(keys[4], 0);
         EXPECT_TRUE(mouse.Right);
       }},
      {"Page Up as A", [&](RecordingMain&) { keys[5] = 1; }, Qt::Key_PageUp,
       [&](RecordingMain&) { EXPECT_EQ(keys[4] * 10 + keys[5], 10); }},
      {"Page Down as Y", [&](RecordingMain&) { keys[4] = 1; }, Qt::Key_PageDown,
       [&](RecordingMain&) { EXPECT_EQ(keys[4] * 10 + keys[5], 1); }},
      {"Up clears Down", [&](RecordingMain&) { keys[1] = 1; mouse.Right = true; }, Qt::Key_Up,
       [&](RecordingMain&) {
         EXPECT_EQ(keys[0] * 10 + keys[1], 10);
         EXPECT_FALSE(mouse.Right);
       }},
      {"Down clears Up", [&](RecordingMain&) { keys[0] = 1; }, Qt::Key_Down,
       [&](RecordingMain&) { EXPECT_EQ(keys[0] * 10 + keys[1], 1); }},
      {"Left clears Right", [&](RecordingMain&) { keys[3] = 1; }, Qt::Key_Left,
       [&](RecordingMain&) { EXPECT_EQ(keys[2] * 10 + keys[3], 10); }},
      {"Right clears Left", [&](RecordingMain&) { keys[2] = 1; }, Qt::Key_Right,
       [&](RecordingMain&) { EXPECT_EQ(keys[2] * 10 + keys[3], 1); }},
      {"the chat panel open: no camera key", [&](RecordingMain& w) { w.pNachricht->SetVisible(true); }, Qt::Key_Up,
       [&](RecordingMain&) { EXPECT_EQ(keys[0], 0); }},
      {"the options panel open: no camera key", [&](RecordingMain& w) { w.pOptionen->SetVisible(true); mouse.Right = true; },
       Qt::Key_A,
       [&](RecordingMain&) {
         EXPECT_EQ(keys[4], 0);
         EXPECT_TRUE(mouse.Right);
       }},
      {"F1 starts a new game", none, Qt::Key_F1, [&](RecordingMain& w) { EXPECT_EQ(w.calls, Calls{"btNeuClick"}); }},
      {"F1 with the control panel disabled", [&](RecordingMain& w) { w.pControl->SetEnabled(false); }, Qt::Key_F1,
       [&](RecordingMain& w) { EXPECT_TRUE(w.calls.empty()); }},
      {"F1 with the options panel open", [&](RecordingMain& w) { w.OpenOptions(); }, Qt::Key_F1,
       [&](RecordingMain& w) { EXPECT_TRUE(w.calls.empty()); }},
      {"F2 presses set-up", none, Qt::Key_F2,
       [&](RecordingMain& w) {
         EXPECT_EQ(w.calls, Calls{"bSetPosClick"});
         EXPECT_TRUE(w.bSetPos->Pressed());
       }},
      {"F2 while set-up is down does nothing", [&](RecordingMain& w) { w.bSetPos->SetPressed(true); }, Qt::Key_F2,
       [&](RecordingMain& w) { EXPECT_TRUE(w.calls.empty()); }},
      {"F3 opens the options", none, Qt::Key_F3, [&](RecordingMain& w) { EXPECT_EQ(w.calls, Calls{"bOptionenClick"}); }},
      {"F4 presses the file button", none, Qt::Key_F4,
       [&](RecordingMain& w) {
         EXPECT_EQ(w.calls, Calls{"btFileClick"});
         EXPECT_TRUE(w.btFile->Pressed());
       }},
      {"F4 with the file button disabled", [&](RecordingMain& w) { w.btFile->SetEnabled(false); }, Qt::Key_F4,
       [&](RecordingMain& w) { EXPECT_TRUE(w.calls.empty()); }},
      {"F5 asks for a hint", none, Qt::Key_F5,
       [&](RecordingMain& w) {
         EXPECT_EQ(w.calls, Calls{"btSuggestClick"});
         EXPECT_TRUE(w.btSuggest->Pressed());
       }},
      {"F5 during set-up does nothing", [&](RecordingMain&) { chess::SetupMode = true; }, Qt::Key_F5,
       [&](RecordingMain& w) {
         EXPECT_TRUE(w.calls.empty());
         EXPECT_FALSE(w.btSuggest->Pressed());
       }},
      // In a window smaller than the screen the panel stays in its client area, centred
      // beside the control column as the options panel is.
      {"N centres and shows the chat panel", [&](RecordingMain& w) { w.SetBounds(0, 0, 700, 500); }, Qt::Key_N,
       [&](RecordingMain& w) {
         EXPECT_TRUE(w.pNachricht->Visible());
         EXPECT_EQ(w.pNachricht->Left(), (w.ClientWidth() - w.pControl->Width() - w.pNachricht->Width()) / 2);
         EXPECT_EQ(w.pNachricht->Top(), (w.ClientHeight() - w.pNachricht->Height()) / 2);
         EXPECT_LE(w.pNachricht->Left() + w.pNachricht->Width(), w.ClientWidth() - w.pControl->Width());
         EXPECT_LE(w.pNachricht->Top() + w.pNachricht->Height(), w.ClientHeight());
       }},
      {"F6 as N", none, Qt::Key_F6, [&](RecordingMain& w) { EXPECT_TRUE(w.pNachricht->Visible()); }},
      {"Space hides the control panel", none, Qt::Key_Space,
       [&](RecordingMain& w) { EXPECT_EQ(w.pControl->Width(), 0); }},
      {"Enter shows it again", [&](RecordingMain& w) { w.pControl->SetWidth(0); }, Qt::Key_Return,
       [&](RecordingMain& w) { EXPECT_EQ(w.pControl->Width(), ControlPanelWidth); }},
      {"another key does nothing", [&](RecordingMain&) { keys[0] = 1; }, Qt::Key_Q,
       [&](RecordingMain& w) {
         EXPECT_EQ(keys[0], 1);
         EXPECT_TRUE(w.calls.empty());
         EXPECT_EQ(w.pControl->Width(), ControlPanelWidth);
       }},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearInput();
    w_->calls.clear();
    c.before(*w_);
    Down(w_->Widget(), c.key);
    c.after(*w_);
    Up(w_->Widget(), c.key);
    // Back to the plain state for the next row.
    w_->pNachricht->SetVisible(false);
    w_->pOptionen->SetVisible(false);
    w_->pControl->SetEnabled(true);
    w_->pControl->SetWidth(ControlPanelWidth);
    w_->btFile->SetEnabled(true);
    for (auto* b : {w_->bSetPos, w_->btFile, w_->btSuggest}) b->SetPressed(false);
    chess::SetupMode = false;
  }
}

// Key-up clears its own entry only; Shift is held in entry 12 while down.
TEST_F(MainWindowInput, KeyUpClearsOnlyItsOwnEntry) {
  auto& keys = engine::KeyStates;
  const std::pair<Qt::Key, int> table[] = {{Qt::Key_Up, 0},   {Qt::Key_Down, 1},     {Qt::Key_Left, 2}, {Qt::Key_Right, 3},
                                           {Qt::Key_A, 4},    {Qt::Key_PageUp, 4},   {Qt::Key_Y, 5},    {Qt::Key_PageDown, 5},
                                           {Qt::Key_Shift, 12}};
  for (const auto& [key, entry] : table) {
    SCOPED_TRACE(entry);
    for (uint8_t& k : keys) k = 1;
    Up(w_->Widget(), key);
    for (int i = 0; i < engine::KeyCount; ++i) EXPECT_EQ(keys[i], i == entry ? 0 : 1) << "entry " << i;
  }
  ClearInput();
  Down(w_->Widget(), Qt::Key_Shift);
  EXPECT_EQ(keys[12], 1);
  Up(w_->Widget(), Qt::Key_Shift);
  EXPECT_EQ(keys[12], 0);
}

// Home: every key entry cleared, the right button released, the camera back at its start and,
// with physics, every piece back on its square; R only realigns, and only with physics.
TEST_F(MainWindowInput, HomeResetsTheCameraAndRealignsWithPhysics) {
  engine::TEngine& e = *engine::TheEngine;
  chess::ResetCamera();
  const auto startEye = e.Eye;
  ASSERT_FALSE(game3d::Figures.empty());
  game3d::TFigur& piece = *game3d::Figures.front();
  const auto home = piece.GetPosition();
  auto push = [&] { piece.SetPosition(engine::D3DXVECTOR3(home.x + 3, home.y, home.z + 2)); };
  auto atHome = [&] { return std::abs(piece.GetPosition().x - home.x) < 0.01f && std::abs(piece.GetPosition().z - home.z) < 0.01f; };

  game3d::PhysicsOn = 0;
  push();
  Key(Qt::Key_R);
  EXPECT_FALSE(atHome()) << "R without physics";
  game3d::PhysicsOn = 1;
  Key(Qt::Key_R);
  EXPECT_TRUE(atHome()) << "R with physics";

  e.SetCameraEye(engine::D3DXVECTOR3(startEye.x + 5, startEye.y + 3, startEye.z - 4));
  for (uint8_t& k : engine::KeyStates) k = 1;
  engine::MouseState.Right = true;
  push();
  Key(Qt::Key_Home);
  for (int i = 0; i < engine::KeyCount; ++i) EXPECT_EQ(engine::KeyStates[i], 0) << i;
  EXPECT_FALSE(engine::MouseState.Right);
  EXPECT_NEAR(e.Eye.x, startEye.x, 0.01f);
  EXPECT_NEAR(e.Eye.y, startEye.y, 0.01f);
  EXPECT_NEAR(e.Eye.z, startEye.z, 0.01f);
  EXPECT_TRUE(atHome()) << "Home with physics";
}

// Tab steps through the move list only before the game has started; Shift+Tab steps back.
TEST_F(MainWindowInput, TabStepsTheMoveListOnlyBeforeTheGameStarts) {
  ASSERT_TRUE(chess::TryMove(35, 55, false, -1));  // e2-e4
  auto e4Pawn = [] { return chess::Board[55] != 0; };
  ASSERT_TRUE(e4Pawn());
  chess::GameStarted = false;
  Down(w_->Widget(), Qt::Key_Shift);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  Up(w_->Widget(), Qt::Key_Shift);
  EXPECT_FALSE(e4Pawn()) << "Shift+Tab steps back";
  Key(Qt::Key_Tab);
  EXPECT_TRUE(e4Pawn()) << "Tab steps forward";
  chess::GameStarted = true;
  Down(w_->Widget(), Qt::Key_Shift);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  Up(w_->Widget(), Qt::Key_Shift);
  EXPECT_TRUE(e4Pawn()) << "a game in progress keeps its position";
  chess::GameStarted = false;
}

// During autoplay the first key hands the side not to move to the player and does nothing else.
TEST_F(MainWindowInput, AutoplaysFirstKeyOnlyStopsIt) {
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
  chess::SideToMove = chess::White;
  Key(Qt::Key_Space);
  EXPECT_TRUE(chess::Players[0].IsComputer);
  EXPECT_FALSE(chess::Players[1].IsComputer) << "Black, not to move, is the player's";
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth) << "the first key does nothing else";
  Key(Qt::Key_Space);
  EXPECT_EQ(w_->pControl->Width(), 0) << "the second key acts";

  // The commands' hint: only while the computer plays both sides.
  w_->LastNotice.clear();
  w_->ShowAutoplayHint();
  EXPECT_EQ(w_->LastNotice, "");
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
  w_->ShowAutoplayHint();
  EXPECT_EQ(w_->LastNotice, "<Press a key to stop Autoplay Mode>");

  chess::SideToMove = chess::Black;
  Key(Qt::Key_A);
  EXPECT_FALSE(chess::Players[0].IsComputer);
  EXPECT_EQ(engine::KeyStates[4], 0);
}

// Whatever has the keyboard, the first key of autoplay stops it: with help open, and in a modal
// window (a key typed into an announcement's box), where it still does nothing else.
TEST_F(MainWindowInput, AutoplaysFirstKeyStopsItAlsoInHelpAndModalWindows) {
  FHelp->Show();
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
  chess::SideToMove = chess::Black;
  Key(Qt::Key_F1);
  EXPECT_FALSE(chess::Players[0].IsComputer) << "with help open";
  EXPECT_TRUE(chess::Players[1].IsComputer);
  FHelp->Hide();

  vcl::TForm box(nullptr);
  box.SetBounds(100, 100, 300, 120);
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
  chess::SideToMove = chess::White;
  QTimer::singleShot(0, [&] {
    Key(Qt::Key_F1);
    box.SetModalResult(vcl::mrOk);
  });
  const fixtures::ModalWatchdog watchdog([&box] { box.SetModalResult(vcl::mrCancel); });
  EXPECT_EQ(box.ShowModal(), vcl::mrOk);
  EXPECT_TRUE(chess::Players[0].IsComputer);
  EXPECT_FALSE(chess::Players[1].IsComputer) << "in a modal window";
  EXPECT_TRUE(w_->calls.empty()) << "the key did nothing else";
}

// Esc closes the first of help, file panel, chat, options that is open; with none it toggles the
// control panel. With help open only help closes.
TEST_F(MainWindowInput, EscapesCascade) {
  w_->pNachricht->SetVisible(true);
  w_->pOptionen->SetVisible(true);
  w_->pFile->SetVisible(true);
  w_->btFile->SetPressed(true);
  FHelp->Show();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(FHelp->Visible());
  EXPECT_TRUE(w_->pFile->Visible());
  EXPECT_TRUE(w_->pNachricht->Visible());
  EXPECT_TRUE(w_->calls.empty());

  Key(Qt::Key_Escape);
  EXPECT_EQ(w_->calls, Calls{"CloseFilePanel"});
  EXPECT_FALSE(w_->pFile->Visible());
  EXPECT_FALSE(w_->btFile->Pressed());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(w_->pNachricht->Visible()) << "the chat panel";
  EXPECT_TRUE(w_->pOptionen->Visible());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(w_->pOptionen->Visible());
  EXPECT_EQ(w_->calls.back(), "btOptionsCloseClick");
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth);
  Key(Qt::Key_Escape);
  EXPECT_EQ(w_->pControl->Width(), 0) << "nothing open: the control panel";
}

// With the help window open, no other key acts (F1, Space, the camera).
TEST_F(MainWindowInput, WithHelpOpenOnlyItsEscapeActs) {
  FHelp->Show();
  for (Qt::Key key : {Qt::Key_F1, Qt::Key_Space, Qt::Key_Up, Qt::Key_N}) Key(key);
  EXPECT_TRUE(w_->calls.empty());
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth);
  EXPECT_EQ(engine::KeyStates[0], 0);
  EXPECT_FALSE(w_->pNachricht->Visible());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(FHelp->Visible());
}

// A name typed into the chat box arrives whole and moves nothing: the blank does not hide the
// control panel, the N does not re-centre the chat panel, arrows move no camera; the function
// keys and Esc still act.
TEST_F(MainWindowInput, TypingIntoAnEditBoxRunsNoCommands) {
  auto* edit = new vcl::TEdit(w_.get());
  edit->SetParent(w_->pNachricht);
  edit->SetBounds(10, 40, 300, 22);
  w_->pNachricht->SetBounds(40, 480, 420, 120);
  w_->pNachricht->SetVisible(true);
  QApplication::setActiveWindow(w_->Widget());
  edit->SetFocus();
  ASSERT_TRUE(TextEditFocused()) << "the edit box has the keyboard";
  QTest::keyClicks(edit->Widget(), "Nina Roy");
  EXPECT_EQ(edit->Text(), "Nina Roy");
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth) << "the blank hid the control panel";
  EXPECT_EQ(w_->pNachricht->Left(), 40) << "the N moved the chat panel";
  w_->pNachricht->SetVisible(false);  // no menu open: only the edit's focus keeps the arrows out
  w_->pFile->SetVisible(true);
  edit->SetParent(w_->pFile);
  edit->SetFocus();
  ASSERT_TRUE(TextEditFocused());
  Down(edit->Widget(), Qt::Key_Left);
  EXPECT_EQ(engine::KeyStates[2], 0) << "an arrow typed into the file panel's box";
  Down(edit->Widget(), Qt::Key_F1);
  EXPECT_EQ(w_->calls, Calls{"btNeuClick"}) << "the function keys keep working";
  w_->btFile->SetPressed(true);
  Down(edit->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(w_->pFile->Visible()) << "Esc closes the file panel";
}

// While a modal window is open (a question, the promotion dialog) the hook runs no command:
// F1 does nothing, and the Enter that answers the window does not toggle the control panel.
TEST_F(MainWindowInput, AModalWindowKeepsItsKeys) {
  vcl::TForm box(nullptr);
  box.SetBounds(100, 100, 300, 120);
  box.SetKeyPreview(true);
  box.OnKeyDown = [&box](vcl::TObject*, vcl::Word& key, vcl::TShiftState) {
    if (key == vcl::VK_RETURN) box.SetModalResult(vcl::mrYes);
  };
  bool sent = false;
  QTimer::singleShot(0, [&] {
    sent = true;
    Key(Qt::Key_F1);
    Key(Qt::Key_Up);
    Down(box.Widget(), Qt::Key_Shift);
    EXPECT_EQ(engine::KeyStates[12], 1) << "Shift's entry goes on";
    Up(box.Widget(), Qt::Key_Shift);
    Down(box.Widget(), Qt::Key_Return);
    Up(box.Widget(), Qt::Key_Return);
  });
  const fixtures::ModalWatchdog watchdog([&box] { box.SetModalResult(vcl::mrCancel); });
  EXPECT_EQ(box.ShowModal(), vcl::mrYes);
  EXPECT_TRUE(sent);
  EXPECT_TRUE(w_->calls.empty()) << "F1 during a modal window";
  EXPECT_EQ(engine::KeyStates[0], 0);
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth) << "Enter answered the window only";
  Key(Qt::Key_F1);
  EXPECT_EQ(w_->calls, Calls{"btNeuClick"}) << "after the window, F1 acts again";
}

// The buttons: each bound control sets and clears its byte; a press picks at the mouse.
TEST_F(MainWindowInput, TheButtonsAndThePick) {
  auto& mouse = engine::MouseState;
  engine::TheEngine->OnPick = &CountPick;
  Picks = 0;
  QWidget* view = w_->pOut->Widget();
  const QPoint centre(w_->pOut->Width() / 2, w_->pOut->Height() * 2 / 3);
  MoveTo(view, centre);
  EXPECT_EQ(mouse.X, centre.x());
  EXPECT_EQ(mouse.Y, centre.y());
  Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, centre);
  EXPECT_TRUE(mouse.Left);
  EXPECT_EQ(Picks, 1) << "the press picks at the mouse (the board lies under it)";
  Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
  EXPECT_FALSE(mouse.Left);
  Mouse(view, QEvent::MouseButtonPress, Qt::RightButton, centre);
  EXPECT_TRUE(mouse.Right);
  Mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, centre);
  EXPECT_FALSE(mouse.Right);

  // Releases on the control panel's buttons and on the panels clear the bytes too.
  for (vcl::TWinControl* c : std::initializer_list<vcl::TWinControl*>{w_->pControl, w_->pFile}) {
    mouse.Left = mouse.Right = true;
    Mouse(c->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
    EXPECT_FALSE(mouse.Left) << c->Name();
    EXPECT_TRUE(mouse.Right) << c->Name();
  }
  mouse.Left = true;
  w_->btNeu->OnMouseUp(w_->btNeu, vcl::mbLeft, {}, 3, 3);
  EXPECT_FALSE(mouse.Left);
  // A press on the file panel sets its byte as well.
  Mouse(w_->pFile->Widget(), QEvent::MouseButtonPress, Qt::RightButton, QPoint(5, 5));
  EXPECT_TRUE(mouse.Right);
}

// Where a square's cell centre shows in the 3D view (the view's client coordinates).
QPoint CellInView(int square) {
  engine::TEngine& e = *engine::TheEngine;
  const engine::TD3DTerrain& board = *e.Terrains[std::size_t(game3d::BoardTerrain)];
  d3d9::D3DVIEWPORT9 viewport{};
  e.GetViewport(viewport);
  const d3d9::D3DMATRIX projection = e.GetProjectionMatrix(), view = e.GetViewMatrix();
  const d3dx9::D3DXVECTOR3 centre = board.GetCellPoint(chess::SquareToCell(square), 1);
  d3dx9::D3DXVECTOR3 screen;
  d3dx9::D3DXVec3Project(&screen, &centre, &viewport, &projection, &view, nullptr);
  return QPoint(int(screen.x), int(screen.y));
}

// A move on the 3D board by mouse: a press on g1 takes the knight up, the moves carry it along
// the mouse ray, a press on f3 plays the move. (The front row: nothing stands before it.)
TEST_F(MainWindowInput, APieceIsPickedCarriedAndMovedByTheMouse) {
  ASSERT_GE(game3d::BoardTerrain, 0);
  for (int i = 0; i < 5; ++i) w_->RenderStep();  // the camera where the frames put it
  QWidget* view = w_->pOut->Widget();
  const QPoint g1 = CellInView(27), f3 = CellInView(46);
  MoveTo(view, g1);
  Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, g1);
  Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, g1);
  ASSERT_EQ(game3d::PickState, 1) << "the knight is taken up";
  ASSERT_GE(game3d::PickedFigure, 0);
  game3d::TFigur& knight = *game3d::Figures[std::size_t(game3d::PickedFigure)];
  EXPECT_EQ(knight.GetSquare(), chess::SquareToCell(27));
  const auto before = knight.GetPosition();
  MoveTo(view, (g1 + f3) / 2);
  MoveTo(view, f3);
  EXPECT_GT(std::abs(knight.GetPosition().z - before.z) + std::abs(knight.GetPosition().x - before.x), 0.5f)
      << "the held knight follows the mouse";
  Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, f3);
  Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, f3);
  EXPECT_EQ(game3d::PickState, 0);
  EXPECT_NE(chess::Board[46], 0) << "the knight stands on f3";
  EXPECT_EQ(chess::Board[27], 0);
}

// In 2D the mouse's moves leave the record alone.
TEST_F(MainWindowInput, MovesInTwoDDoNothing) {
  game3d::Mode3D = 0;
  engine::MouseState.X = 7;
  engine::MouseState.Y = 9;
  MoveTo(w_->Widget(), QPoint(300, 200));
  EXPECT_EQ(engine::MouseState.X, 7);
  EXPECT_EQ(engine::MouseState.Y, 9);
  game3d::Mode3D = 1;
}

TEST(PointerWrap, AtTheEdgesOfTheView) {
  const int W = 1114, H = 1024;
  struct Row {
    vcl::TPoint p, q;
    bool wrapped;
  };
  const Row rows[] = {
      {{9, 500}, {W - 3, 500}, true},     {{10, 500}, {10, 500}, false},     {{W - 2, 500}, {10, 500}, true},
      {{W - 3, 500}, {W - 3, 500}, false}, {{600, 1}, {600, H - 10}, true},  {{600, 2}, {600, 2}, false},
      {{600, H - 9}, {600, 3}, true},     {{600, H - 10}, {600, H - 10}, false},
      // In a corner the vertical wrap keeps the X from before the horizontal one.
      {{4, 0}, {4, H - 10}, true},        {{W - 1, H - 1}, {W - 1, 3}, true},
  };
  for (const Row& r : rows) {
    vcl::TPoint q;
    EXPECT_EQ(WrapPointer(r.p, W, H, q), r.wrapped) << r.p.X << "," << r.p.Y;
    EXPECT_EQ(q, r.q) << r.p.X << "," << r.p.Y;
  }
}

// A right-button drag over the left edge: the pointer jumps to the right, the record's previous
// position equals the new one (the jump adds no turn), and the system pointer was moved.
TEST_F(MainWindowInput, TheRightButtonDragWraps) {
  auto& mouse = engine::MouseState;
  QWidget* view = w_->pOut->Widget();
  const int width = w_->pOut->Width();
  MoveTo(view, QPoint(200, 300));
  Mouse(view, QEvent::MouseButtonPress, Qt::RightButton, QPoint(200, 300));
  MoveTo(view, QPoint(100, 300), Qt::RightButton);
  EXPECT_EQ(mouse.PrevX, 200);
  EXPECT_EQ(mouse.X, 100);
  MoveTo(view, QPoint(5, 300), Qt::RightButton);
  EXPECT_EQ(mouse.X, width - 3);
  EXPECT_EQ(mouse.PrevX, width - 3);
  EXPECT_EQ(mouse.Y, 300);
  vcl::TPoint cursor;
  ASSERT_TRUE(vcl::GetCursorPos(cursor));
  EXPECT_EQ(cursor, w_->ClientToScreen(vcl::TPoint{width - 3, 300}));
  // Without the right button nothing wraps.
  Mouse(view, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(5, 300));
  MoveTo(view, QPoint(4, 300));
  EXPECT_EQ(mouse.X, 4);
}

// The wheel's delta is handed on unchanged, whatever its size; a resize clears the buttons and
// the wheel.
TEST_F(MainWindowInput, TheWheelAndAResize) {
  d3d9::NullLog().enabled = true;  // counts the device's resets
  auto& mouse = engine::MouseState;
  for (int delta : {120, -360, 32760, -32760}) {  // the message carries 16 bits
    QWheelEvent wheel(QPointF(50, 50), QPointF(w_->pOut->Widget()->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w_->pOut->Widget(), &wheel);
    EXPECT_EQ(mouse.Wheel, delta);
  }
  mouse.Left = mouse.Right = true;
  const auto resets = d3d9::NullLog().Count("Reset");
  w_->SetBounds(0, 0, 900, 700);
  EXPECT_FALSE(mouse.Left);
  EXPECT_FALSE(mouse.Right);
  EXPECT_EQ(mouse.Wheel, 0);
  EXPECT_GT(d3d9::NullLog().Count("Reset"), resets) << "in 3D the device follows the new size";
}

}  // namespace
}  // namespace korvane::app
