// One turn at a time, pass by pass: a whole turn (the player's move, its walk, arrival and
// hand-over, the computer's search, its reply's walk, arrival and hand-over) is played on this
// build's window on the null device, and at one pass of it a player's command is fired, on a fresh
// game for each pass and command. Whatever the command met, the game stays one: the list replays
// to the board, the figures stand on it, the computer plays only its own side and the player can
// move on.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/main_window.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "engine/engine.h"
#include "engine/stop_watch.h"
#include "game3d/board_design.h"
#include "game3d/move_animation.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/vcl/forms.h"
#include "tests/app/game_window_fixture.h"
#include "tests/support/sanitized.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using chess::TTurnPhase;

int Mb(const char* square) { return 21 + (square[0] - 'a') + 10 * (square[1] - '1'); }

// Where the player's clicks and keys reach: the control and every parent shown and enabled (the
// window system gives a disabled control no input).
bool Reachable(vcl::TControl* c) {
  for (; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// The engines' clock moved on by a fixed step at each frame drawn and held between frames: a walk
// takes the same passes however slow the machine is.
class SteppedClock {
 public:
  SteppedClock() {
    Ticks() = engine::ClockTicks();
    engine::SetClockSource([] { return Ticks(); });
    engine::TheEngine->OnFramePass = [](engine::TFramePass pass) {
      if (pass == engine::TFramePass::Present) Ticks() += engine::ClockTicksPerSecond / 25;
    };
  }
  ~SteppedClock() {
    engine::TheEngine->OnFramePass = nullptr;
    engine::SetClockSource(nullptr);
  }
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

 private:
  static int64_t& Ticks() {
    static int64_t ticks = 0;
    return ticks;
  }
};

class TurnTable : public fixtures::GameWindowTest {
 protected:
  // The player's command of a row, fired at one pass of the turn.
  struct Command {
    const char* name;
    std::function<void(TurnTable&)> fire;
  };

  void SetUp() override {
    GameWindowTest::SetUp();
    if (!w_) return;
    vcl::Application->OnMessage = [this](vcl::TMsg& m, bool& handled) { w_->AppMessage(m, handled); };
    chess::Level = 3;
    // A saved game for the file panel's Load.
    FreshGame();
    std::string error;
    ASSERT_TRUE(SaveGame("table", "", error)) << error;
  }
  void TearDown() override {
    if (w_) LeaveEverything();
    clock_.reset();
    vcl::Application->OnMessage = nullptr;
    GameWindowTest::TearDown();
  }

  // One pass of the main loop, as the program runs it.
  void Pass() {
    vcl::Application->ProcessMessages();
    w_->MainLoopPass();
  }
  // Panels closed, set-up left, no search: what the player leaves before the next game.
  void LeaveEverything() {
    if (w_->pOptionen->Visible()) w_->btOptionsCloseClick(nullptr);
    if (w_->pFile->Visible()) w_->CloseFilePanel();
    if (chess::SetupMode || w_->bSetPos->Pressed()) w_->bSetPosCancelClick(nullptr);
    if (w_->btSuggest->Pressed() && !chess::IsThinking()) w_->btSuggest->SetPressed(false);
    chess::StopThinking();
    ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
  }
  // 1.e4 e5 with the player (White) to move, the list at its end, the figures on the board.
  void FreshGame() {
    LeaveEverything();
    SetPlayers(false, true);
    w_->PGNPGNDblClick(nullptr, "1. e4 e5 *", 0);
    w_->Notation->GoToEnd();
    ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
    ASSERT_EQ(Moves(*w_->Notation), 2);
    ASSERT_EQ(chess::SideToMove, chess::White);
    // Where the player clicks Black's reply in the list: its text, marked as the current move.
    const chess::TNotation& n = *w_->Notation;
    replyX_ = n.HighlightX + 4;
    replyY_ = n.HighlightY + n.LineHeight / 2;
    w_->texts.clear();
    w_->LastNotice.clear();
    playerMoves_ = {{Mb("e2"), Mb("e4")}};
  }

  // A click on a square of the 3D board, as the pick ray reports it.
  static void Click3D(int32_t square) {
    engine::TCollisionInfo hit;
    hit.Kind = engine::KindTerrain;
    hit.Index = int16_t(game3d::BoardTerrain);
    hit.Cell = chess::SquareToCell(square);
    engine::TArrCollisionInfo hits{hit};
    engine::MouseState.Left = true;
    game3d::PickFigure(hits);
    engine::MouseState.Left = false;
  }
  // The player's move picked in 3D: the piece taken up, then its square clicked (the walk runs
  // inside, in passes of its own).
  void Pick3D(const char* from, const char* to) {
    if (!Reachable(w_->pOut) || !w_->NoPanelOpen()) return;
    playerMoves_.insert({Mb(from), Mb(to)});
    Click3D(Mb(from));
    Click3D(Mb(to));
    if (game3d::PickState == 1) Click3D(Mb(from));  // a piece left in the hand is put back
  }
  // The player's move dragged on the 2D board, as the window system sends the mouse.
  void Drag2D(const char* from, const char* to) {
    chess::TBrett* b = w_->Brett2D;
    if (!Reachable(b)) return;
    playerMoves_.insert({Mb(from), Mb(to)});
    auto centre = [b](const char* s) {
      const int n = (s[0] - 'a') + 8 * (s[1] - '1');
      const vcl::TRect& r = b->SquareRect(b->Flipped() ? 63 - n : n);
      return vcl::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    const vcl::TPoint a = centre(from), z = centre(to);
    b->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(a.X, a.Y));
    for (int i = 1; i <= 4; ++i)
      b->Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON,
                 vcl::MAKELPARAM(a.X + (z.X - a.X) * i / 4, a.Y + (z.Y - a.Y) * i / 4));
    b->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(z.X, z.Y));
  }
  // A key as the window system sends it to the main window (the application's hook sees it).
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w_->Widget(), &event);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w_->Widget(), &release);
  }
  // A key on the move list while it has the focus.
  void ListKey(vcl::Word key) {
    if (Reachable(w_->Notation)) w_->Notation->Perform(vcl::WM_KEYDOWN, key, 0);
  }
  void ListClick() {
    chess::TNotation& n = *w_->Notation;
    if (!Reachable(&n) || !n.PaintBox) return;
    n.PaintBox->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(replyX_, replyY_));
    n.PaintBox->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(replyX_, replyY_));
  }
  void ClickButton(vcl::TControl* b, void (TMainWindow::*handler)(vcl::TObject*)) {
    if (Reachable(b)) (w_.get()->*handler)(b);
  }

  // The turn: the player's g1-f3, then passes until the reply is handed over (or whatever the
  // command made of the turn has settled). A search is asked to end after a few passes. The
  // command fires at pass `at` (counted at each message pass, nested ones included); returns the
  // passes taken, and the phase the command met in *met.
  int PlayTurn(const Command* command, int at, TTurnPhase* met, std::vector<TTurnPhase>* phases = nullptr) {
    int pass = 0, thinking = 0;
    bool fired = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (phases) phases->push_back(chess::CurrentTurnPhase());
      if (command && !fired && pass == at) {
        fired = true;
        if (met) *met = chess::CurrentTurnPhase();
        command->fire(*this);
      }
      ++pass;
    });
    timer.start();
    if (game3d::Mode3D)
      Pick3D("g1", "f3");
    else
      Drag2D("g1", "f3");
    const bool settled = RunUntil([&] {
      if (chess::IsThinking() && ++thinking > 3) w_->Stop1->Click();
      // The turn has ended once nothing is under way, nothing is left to fire and no search or
      // hint runs.
      return (fired || !command || pass > at) && !chess::TurnBusy() && !w_->btSuggest->Pressed();
    });
    timer.stop();
    EXPECT_TRUE(settled);
    return pass;
  }

  // One game, whatever happened: the list at its end replays to the board, the figures stand on
  // it, White's moves are all the player's, and the player (White) is to move with nothing under
  // way. Then the player's next move is taken and answered.
  void ExpectOneGameAndPlayOn(const std::string& where) {
    SCOPED_TRACE(where);
    LeaveEverything();
    chess::TNotation& n = *w_->Notation;
    // The list, the board and the figures show one position, also where a move shown from the
    // list was asked for in a quiet moment (a refused click or key has left the list where it was).
    EXPECT_EQ(n.CurPos, chess::Board) << "the list shows another position than the board";
    if (game3d::Mode3D) ExpectFiguresMatchBoard();
    if (!n.AtMainLineEnd()) {
      n.GoToEnd();  // the player goes back to the game
      ASSERT_TRUE(RunUntil([&] {
        if (chess::IsThinking()) w_->Stop1->Click();
        return !chess::TurnBusy();
      }));
    }
    EXPECT_TRUE(n.AtMainLineEnd());
    EXPECT_EQ(n.CurPos, chess::Board) << "the list shows another position than the board";
    if (game3d::Mode3D) ExpectFiguresMatchBoard();
    chess::TSchachbrett shown2D;
    w_->Brett2D->GetStellung(shown2D);
    if (!game3d::Mode3D) {
      EXPECT_EQ(shown2D, chess::Board) << "the 2D board shows another position";
    }
    std::string line;
    for (const chess::TBaum* b = n.Root ? n.Root->First : nullptr; b; b = b->Next) {
      line += std::to_string(b->Zug.From) + "-" + std::to_string(b->Zug.To) + " ";
      if (b->Zug.SideToMove == chess::Black) {
        EXPECT_TRUE(playerMoves_.count({b->Zug.From, b->Zug.To})) << "the computer moved White: " << line;
      }
    }
    ASSERT_EQ(chess::SideToMove, chess::White) << line;
    ASSERT_EQ(chess::PlayerToMove, 0) << line;
    ASSERT_FALSE(chess::TurnBusy());
    ASSERT_FALSE(chess::GameEnded);

    // The player moves on: a legal move of White, entered as the board takes it.
    const int before = Moves(n);
    int32_t from = 0, to = 0;
    for (int32_t f = 21; f <= 98 && !from; ++f)
      if (chess::Board[std::size_t(f)] > 0 && chess::Board[std::size_t(f)] != chess::Border)
        for (int32_t t = 21; t <= 98; ++t)
          if (t != f && chess::TryMove(f, t, true, -1)) {
            from = f;
            to = t;
            break;
          }
    ASSERT_NE(from, 0) << "White has no move";
    auto name = [](int32_t s) { return std::string{char('a' + s % 10 - 1), char('1' + s / 10 - 2)}; };
    if (game3d::Mode3D)
      Pick3D(name(from).c_str(), name(to).c_str());
    else
      Drag2D(name(from).c_str(), name(to).c_str());
    ASSERT_EQ(Moves(n), before + 1) << "the player's " << name(from) << name(to) << " was not taken after " << line;
    ASSERT_TRUE(RunUntil([&] {
      if (chess::IsThinking()) w_->Stop1->Click();
      return !chess::TurnBusy();
    }));
    EXPECT_EQ(Moves(n), before + 2) << "the computer did not answer";
    EXPECT_EQ(chess::SideToMove, chess::White);
    EXPECT_TRUE(n.AtMainLineEnd());
    EXPECT_EQ(n.CurPos, chess::Board);
    if (game3d::Mode3D) ExpectFiguresMatchBoard();
  }

  static const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"list click", [](TurnTable& t) { t.ListClick(); }},
        {"list Home", [](TurnTable& t) { t.ListKey(vcl::VK_HOME); }},
        {"list Left", [](TurnTable& t) { t.ListKey(vcl::VK_LEFT); }},
        {"Files", [](TurnTable& t) { t.Key(Qt::Key_F4); }},
        {"Files Load",
         [](TurnTable& t) {
           t.Key(Qt::Key_F4);
           if (!t.w_->pFile->Visible()) return;
           t.w_->lbFiles->SetItemIndex(0);
           t.ClickButton(t.w_->btLoad, &TMainWindow::btLoadClick);
         }},
        {"Files Save",
         [](TurnTable& t) {
           t.Key(Qt::Key_F4);
           if (!t.w_->pFile->Visible()) return;
           t.w_->Edit1->SetText("saved");
           t.ClickButton(t.w_->btSave, &TMainWindow::btSaveClick);
         }},
        {"Options", [](TurnTable& t) { t.Key(Qt::Key_F3); }},
        {"Options Close",
         [](TurnTable& t) {
           t.Key(Qt::Key_F3);
           if (t.w_->pOptionen->Visible()) t.ClickButton(t.w_->btOptionsClose, &TMainWindow::btOptionsCloseClick);
         }},
        {"New game", [](TurnTable& t) { t.Key(Qt::Key_F1); }},
        {"Hint", [](TurnTable& t) { t.Key(Qt::Key_F5); }},
        {"Set position", [](TurnTable& t) { t.Key(Qt::Key_F2); }},
        {"Tab", [](TurnTable& t) { t.Key(Qt::Key_Tab); }},
        {"Shift+Tab",
         [](TurnTable& t) {
           engine::KeyStates[12] = 1;
           t.Key(Qt::Key_Backtab, Qt::ShiftModifier);
           engine::KeyStates[12] = 0;
         }},
        {"2D drag", [](TurnTable& t) { t.Drag2D("b1", "c3"); }},
        {"3D pick", [](TurnTable& t) { t.Pick3D("b1", "c3"); }},
        // A close request (Exit, the window's close, a signal) ends the run: its rows are the
        // close tests'.
    };
    return commands;
  }

  // Every command at every pass of a turn; the table (command x phase: the passes fired there)
  // is printed.
  void RunTable() {
    FreshGame();
    // The list's click point is Black's reply: a step back, then the click, come back to it.
    ListKey(vcl::VK_LEFT);
    ASSERT_FALSE(w_->Notation->AtMainLineEnd());
    ListClick();
    ASSERT_TRUE(w_->Notation->AtMainLineEnd()) << "the click missed the reply";
    ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
    std::vector<TTurnPhase> phases;
    const int passes = PlayTurn(nullptr, 0, nullptr, &phases);
    ASSERT_GT(passes, 0);
    // Under the sanitizers a phase's first and last passes and every fourth between them.
    auto taken = [&](int at) {
      if (!korvane::test::UnderSanitizers || at == 0 || at + 1 >= int(phases.size())) return true;
      return at % 4 == 0 || phases[std::size_t(at)] != phases[std::size_t(at - 1)] ||
             phases[std::size_t(at)] != phases[std::size_t(at + 1)];
    };
    ExpectOneGameAndPlayOn("the turn alone");
    std::map<std::string, std::map<TTurnPhase, int>> table;
    for (const Command& c : Commands()) {
      // Each pass of the turn, and on until the command meets the turn ended (a search takes a
      // pass or two more or less to stop).
      for (int at = 0;; ++at) {
        ASSERT_LT(at, 3 * passes + 20) << c.name << " never met the turn's end";
        if (!taken(at)) continue;
        FreshGame();
        TTurnPhase met = TTurnPhase::Idle;
        PlayTurn(&c, at, &met);
        ++table[c.name][met];
        ExpectOneGameAndPlayOn(std::string(c.name) + " at pass " + std::to_string(at) + " (" +
                               chess::TurnPhaseName(met) + ")");
        if (HasFatalFailure()) return;
        if (at >= passes && met == TTurnPhase::Idle) break;
      }
    }
    std::ostringstream out;
    out << (game3d::Mode3D ? "3D" : "2D") << ", " << passes << " passes a turn; command x phase: passes fired\n";
    for (const Command& c : Commands()) {
      out << "  " << c.name << ":";
      for (TTurnPhase p : {TTurnPhase::Idle, TTurnPhase::Walking, TTurnPhase::HandOver, TTurnPhase::Thinking})
        out << " " << chess::TurnPhaseName(p) << " " << table[c.name][p];
      out << "\n";
    }
    std::printf("%s", out.str().c_str());
    // Every phase of the turn was met.
    for (TTurnPhase p : {TTurnPhase::Idle, TTurnPhase::HandOver, TTurnPhase::Thinking})
      EXPECT_GT(table["list click"][p], 0) << chess::TurnPhaseName(p);
    if (game3d::Mode3D) {
      EXPECT_GT(table["list click"][TTurnPhase::Walking], 0);
    }
  }

  std::unique_ptr<SteppedClock> clock_;
  std::set<std::pair<int, int>> playerMoves_;
  int replyX_ = 0, replyY_ = 0;
};

// Animated sets: the player's figure walks too (a static set's is put down at once).
TEST_F(TurnTable, EveryCommandAtEveryPassOfATurnIn3D) {
  w_->btAnimMD2->SetPressed(true);
  game3d::Animated = 1;
  game3d::ApplyBoardDesign(int16_t(game3d::DesignIndex), int16_t(game3d::MaterialIndex), 5, 6, true);
  w_->RebuildPieces(true, true);
  clock_ = std::make_unique<SteppedClock>();
  RunTable();
}

TEST_F(TurnTable, EveryCommandAtEveryPassOfATurnOnThe2DBoard) {
  w_->cbBack->SetItemIndex(0);
  w_->Switch2D3D();
  ASSERT_EQ(game3d::Mode3D, 0);
  RunTable();
}

}  // namespace
}  // namespace korvane::app
