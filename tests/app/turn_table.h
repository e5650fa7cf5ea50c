// The turn table's machinery, shared by its files (turn_table_*_test.cpp): a whole turn (the
// player's move, its walk, arrival and hand-over, the computer's search, its reply's walk, arrival
// and hand-over) is played on this build's window on the null device, and at one pass of it a
// player's command is fired, on a fresh game for each pass and command. Whatever the command met,
// the game stays one: the list replays to the board, the figures stand on it, the computer plays
// only its own side and the player can move on. From a move's first frame to its hand-over's end
// the turn never reads idle, whatever waits inside it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/main_window.h"
#include "app/promotion_dialog.h"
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
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/vcl/forms.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/stepped_clock.h"
#include "tests/support/sanitized.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app::turn_table {

using chess::TTurnPhase;

inline int Mb(const char* square) { return 21 + (square[0] - 'a') + 10 * (square[1] - '1'); }

// Where the player's clicks and keys reach: the control and every parent shown and enabled (the
// window system gives a disabled control no input).
inline bool Reachable(vcl::TControl* c) {
  for (; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

using korvane::test::SteppedClock;

// The engines' clock on the 2D board, where no frame is drawn to step it: the steady clock, run
// ahead by 2 ms at each pass of a turn. A wait on it lasts a few passes however many passes a
// machine makes in its time: the promotion chooser keeps the board alive by 5 ms of messages at a
// time, which a fast machine spends in hundreds of passes, and the table would replay its turn at
// each of them. It runs on by itself too: a wait inside a pass (one a command starts) still ends.
class PassClock {
 public:
  PassClock() {
    Lead() = 0;
    engine::SetClockSource([] {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count() + Lead();
    });
  }
  static void Pass() { Lead() += engine::ClockTicksPerSecond / 500; }
  ~PassClock() { engine::SetClockSource(nullptr); }
  PassClock(const PassClock&) = delete;
  PassClock& operator=(const PassClock&) = delete;

 private:
  static int64_t& Lead() {
    static int64_t lead = 0;
    return lead;
  }
};

// A kind of move the player makes in the turn, from a game of its own with White (the player) to
// move and Black's last move in the list.
struct MoveKind {
  const char* name;
  const char* game;  // PGN
  const char* from;
  const char* to;
  uint8_t blackSet;  // in 3D; White's set is animated, so its figure walks
  bool physics;      // in 3D
  bool mates;        // the move ends the game: nothing answers it
  bool promotes;     // the chooser asks for the piece
  bool in2D;         // a turn of its own on the 2D board too, where no figure walks, fights or
                     // falls: the chooser's wait and the mate's ending are the 2D board's own
};

inline const MoveKind kKinds[] = {
    {"quiet move", "1. e4 e5 *", "g1", "f3", 6, false, false, false, true},
    {"capture of a static piece, physics on", "1. e4 d5 *", "e4", "d5", 0, true, false, false, false},
    {"capture in a fight", "1. e4 d5 *", "e4", "d5", 6, false, false, false, false},
    {"castling", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 *", "e1", "g1", 6, false, false, false, false},
    {"en passant", "1. e4 a6 2. e5 d5 *", "e5", "d6", 6, false, false, false, false},
    {"promotion", "[FEN \"8/1P4k1/8/8/8/8/8/4K3 b - - 0 1\"]\n\n1... Kh7 *", "b7", "b8", 6, false, false, true, true},
    {"check", "1. e4 e5 2. Nf3 d6 *", "f1", "b5", 6, false, false, false, false},
    {"mate", "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 *", "h5", "f7", 6, false, true, false, true},
};

// Under the sanitizers, which look for faults of memory rather than of the turn's order, the kinds
// whose waits differ most from the quiet move's: the capture of a static piece (the arrival's wait
// and the fall) and the promotion (the chooser); the plain build steps every kind.
inline bool TakenUnderSanitizers(const MoveKind& kind) {
  return !korvane::test::UnderSanitizers || &kind == &kKinds[0] || kind.physics || kind.promotes;
}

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
    savedODE_ = {game3d::UseODEStatic, game3d::UseODEAnim};
    // The promotion chooser, answered with a queen once it has been open for a few passes.
    if (!FWandleUm) {
      FWandleUm = new TFWandleUm(nullptr);
      ownChooser_ = true;
    }
    chooser_.setInterval(0);
    QObject::connect(&chooser_, &QTimer::timeout, [this] {
      if (!FWandleUm->Modal()) {
        chooserPasses_ = 0;
        return;
      }
      if (++chooserPasses_ > 3) FWandleUm->SpeedButton1Click(FWandleUm->SpeedButtons[chess::SideToMove == chess::White ? 0 : 4]);
    });
    kind_ = &kKinds[0];
    // A saved game for the file panel's Load.
    FreshGame();
    std::string error;
    ASSERT_TRUE(SaveGame("table", "", error)) << error;
  }
  void TearDown() override {
    if (w_) LeaveEverything();
    clock_.reset();
    passClock_.reset();
    chooser_.stop();
    vcl::Application->OnMessage = nullptr;
    GameWindowTest::TearDown();
    if (ownChooser_) {
      delete FWandleUm;
      FWandleUm = nullptr;
    }
    game3d::UseODEStatic = savedODE_.first;
    game3d::UseODEAnim = savedODE_.second;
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
  // The kind's game with the player (White) to move, the list at its end, the figures on the
  // board.
  void FreshGame() {
    LeaveEverything();
    SetPlayers(false, true);
    // The 2D board's slide sleeps between its steps and takes no message: no pass of the table
    // falls inside it, only its time, which is left out.
    w_->Brett2D->SetAnimation(0);
    w_->PGNPGNDblClick(nullptr, kind_->game, 0);
    w_->Notation->GoToEnd();
    ASSERT_TRUE(RunUntil([] { return !chess::TurnBusy(); }));
    ASSERT_GE(Moves(*w_->Notation), 1) << kind_->game;
    ASSERT_EQ(chess::SideToMove, chess::White);
    ASSERT_FALSE(chess::GameEnded);
    // Where the player clicks Black's reply in the list: its text, marked as the current move.
    const chess::TNotation& n = *w_->Notation;
    replyX_ = n.HighlightX + 4;
    replyY_ = n.HighlightY + n.LineHeight / 2;
    w_->texts.clear();
    w_->LastNotice.clear();
    // White's moves of the game are the player's.
    playerMoves_.clear();
    for (const chess::TBaum* b = n.Root ? n.Root->First : nullptr; b; b = b->Next)
      if (b->Zug.SideToMove == chess::Black) playerMoves_.insert({b->Zug.From, b->Zug.To});
  }
  // The first kind's turn at 25 frames a second; the others' as a slow machine draws them, 8 a
  // second: the same waits and phases in fewer passes.
  static int FramesPerSecond(const MoveKind& kind) { return &kind == &kKinds[0] ? 25 : 8; }
  // The kind's sets and physics in 3D.
  void TakeKind(const MoveKind& kind) {
    kind_ = &kind;
    if (clock_) SteppedClock::SetFramesPerSecond(FramesPerSecond(kind));
    if (kind.promotes)
      chooser_.start();
    else
      chooser_.stop();
    if (!game3d::Mode3D) return;
    game3d::UseODEStatic = kind.physics;
    game3d::UseODEAnim = kind.physics;
    game3d::PhysicsOn = kind.physics;
    if (!kind.physics) game3d::DestroyPhysics();
    game3d::ApplyBoardDesign(int16_t(game3d::DesignIndex), int16_t(game3d::MaterialIndex), 5, kind.blackSet, true);
    w_->RebuildPieces(true, true);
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

  // The turn: the player's move of the kind, then passes until the reply is handed over (or whatever the
  // command made of the turn has settled). A search is asked to end after a few passes. The
  // command fires at pass `at` (counted at each message pass, nested ones included); returns the
  // passes taken, and the phase the command met in *met, and in *busyPasses the passes up to the
  // last that read the turn under way.
  int PlayTurn(const Command* command, int at, TTurnPhase* met, std::vector<TTurnPhase>* phases = nullptr,
               int* busyPasses = nullptr) {
    int pass = 0, thinking = 0;
    bool fired = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (phases) phases->push_back(chess::CurrentTurnPhase());
      if (busyPasses && chess::CurrentTurnPhase() != TTurnPhase::Idle) *busyPasses = pass + 1;
      if (passClock_) PassClock::Pass();
      if (command && !fired && pass == at) {
        fired = true;
        if (met) *met = chess::CurrentTurnPhase();
        command->fire(*this);
      }
      ++pass;
    });
    timer.start();
    if (game3d::Mode3D)
      Pick3D(kind_->from, kind_->to);
    else
      Drag2D(kind_->from, kind_->to);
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
  // way, or the player's mate has ended it. Then the player's next move is taken and answered.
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
      // The computer to move there takes its turn (after a mate it finds the game lost again).
      ASSERT_TRUE(RunUntil([&] {
        if (chess::IsThinking() && !kind_->mates) w_->Stop1->Click();
        return !chess::TurnBusy() && (chess::GameEnded || !chess::Players[std::size_t(chess::PlayerToMove)].IsComputer);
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
    if (chess::GameEnded) {
      // Only the player's mate ends a game here: the last move of the list, and the result its.
      ASSERT_TRUE(kind_->mates) << line;
      ASSERT_NE(n.CurNode, nullptr);
      EXPECT_EQ(n.CurNode->Zug.From, Mb(kind_->from)) << line;
      EXPECT_EQ(n.CurNode->Zug.To, Mb(kind_->to)) << line;
      EXPECT_EQ(n.Partie.Header.Result, "1-0") << line;
      EXPECT_FALSE(chess::TurnBusy());
      return;
    }
    ASSERT_EQ(chess::SideToMove, chess::White) << line;
    ASSERT_EQ(chess::PlayerToMove, 0) << line;
    ASSERT_FALSE(chess::TurnBusy());

    // The player moves on, at 8 frames a second whatever the kind: these walks are not the
    // table's, and at the first kind's 25 they took half of its time.
    const int before = Moves(n);
    if (clock_) SteppedClock::SetFramesPerSecond(8);
    PlayAMoveOfWhite(line);
    if (clock_) SteppedClock::SetFramesPerSecond(FramesPerSecond(*kind_));
    if (HasFatalFailure()) return;
    EXPECT_EQ(Moves(n), before + 2) << "the computer did not answer";
    EXPECT_TRUE(n.AtMainLineEnd());
  }

  // The player's next move: a legal move of White, entered as the board takes it, taken into the
  // list, then answered by the computer (its search asked to end); White is to move again.
  void PlayAMoveOfWhite(const std::string& line) {
    chess::TNotation& n = *w_->Notation;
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
    const chess::TBaum* played = n.CurNode;
    if (game3d::Mode3D)
      Pick3D(name(from).c_str(), name(to).c_str());
    else
      Drag2D(name(from).c_str(), name(to).c_str());
    ASSERT_TRUE(n.CurNode && n.CurNode != played && n.CurNode->Zug.From == from && n.CurNode->Zug.To == to)
        << "the player's " << name(from) << name(to) << " was not taken after " << line;
    ASSERT_TRUE(RunUntil([&] {
      if (chess::IsThinking()) w_->Stop1->Click();
      return !chess::TurnBusy();
    }));
    EXPECT_EQ(chess::SideToMove, chess::White);
    EXPECT_EQ(chess::PlayerToMove, 0);
    ASSERT_NE(n.CurNode, nullptr);
    ASSERT_EQ(n.CurNode->Zug.SideToMove, chess::White) << "the computer did not answer";
    EXPECT_EQ(n.CurNode->Next, nullptr);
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

  // Every command at every pass of a turn of the kind; the table (command x phase: the passes
  // fired there) is printed.
  void RunTable(const MoveKind& kind) {
    SCOPED_TRACE(kind.name);
    TakeKind(kind);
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
    // From the move's first frame to the end of the reply's hand-over no pass reads idle: the
    // turn is one phase with every wait inside it (the last passes may come after its end).
    std::string seen;
    for (TTurnPhase p : phases) seen += std::string(" ") + chess::TurnPhaseName(p);
    std::size_t end = phases.size();
    while (end > 0 && phases[end - 1] == TTurnPhase::Idle) --end;
    for (std::size_t i = 0; i < end; ++i)
      ASSERT_NE(phases[i], TTurnPhase::Idle) << kind.name << ": pass " << i << " of the turn reads idle:" << seen;
    // Every pass of the player's move up to the computer's search. The computer's reply (its
    // search, walk and hand-over, all inside its search's report) is the same whatever the player
    // played: every pass of its walk and hand-over with the first kind (its search's passes each
    // sixteenth), and with the others its phases' first and last passes and every sixteenth between. Under the sanitizers the player's move too takes
    // its phases' first and last passes and every sixteenth, and the others' replies every 64th.
    const int reply = int(std::find(phases.begin(), phases.end(), TTurnPhase::Thinking) - phases.begin());
    const bool firstKind = &kind == &kKinds[0];
    auto taken = [&](int at) {
      if (at == 0 || at + 1 >= int(phases.size())) return true;
      if (phases[std::size_t(at)] != phases[std::size_t(at - 1)] || phases[std::size_t(at)] != phases[std::size_t(at + 1)])
        return true;
      int step = at < reply || firstKind ? 1 : 16;
      if (korvane::test::UnderSanitizers) step = at < reply || firstKind ? 16 : 64;
      // A search lasts as long as the machine takes: its passes, all alike, are sampled, so that
      // a slow machine does not replay the turn at each of its many more passes.
      if (phases[std::size_t(at)] == TTurnPhase::Thinking) step = std::max(step, 16);
      return at % step == 0;
    };
    ExpectOneGameAndPlayOn("the turn alone");
    std::map<std::string, std::map<TTurnPhase, int>> table;
    // A search's passes are as many as the machine's speed gives it, so a turn played again at a
    // busier moment lasts more passes than the first: the bound follows the longest turn played
    // (its passes up to its end, not those that waited for the command).
    int longest = passes;
    for (const Command& c : Commands()) {
      // Each pass of the turn, and on until the command meets the turn ended (a search takes a
      // pass or two more or less to stop).
      for (int at = 0;; ++at) {
        ASSERT_LT(at, 3 * longest + 20) << c.name << " never met the turn's end";
        if (!taken(at)) continue;
        FreshGame();
        TTurnPhase met = TTurnPhase::Idle;
        int busy = 0;
        PlayTurn(&c, at, &met, nullptr, &busy);
        longest = std::max(longest, busy);
        ++table[c.name][met];
        ExpectOneGameAndPlayOn(std::string(c.name) + " at pass " + std::to_string(at) + " (" +
                               chess::TurnPhaseName(met) + ")");
        if (HasFatalFailure()) return;
        if (at >= passes && met == TTurnPhase::Idle) break;
      }
    }
    std::ostringstream out;
    out << (game3d::Mode3D ? "3D" : "2D") << ", " << kind.name << ", " << passes
        << " passes a turn; command x phase: passes fired\n";
    for (const Command& c : Commands()) {
      out << "  " << c.name << ":";
      for (TTurnPhase p : {TTurnPhase::Idle, TTurnPhase::Walking, TTurnPhase::HandOver, TTurnPhase::Thinking})
        out << " " << chess::TurnPhaseName(p) << " " << table[c.name][p];
      out << "\n";
    }
    std::printf("%s", out.str().c_str());
    std::fflush(stdout);
    // The commands met every phase the turn went through. A phase of a pass or two may fall
    // between the passes taken, or end before a command of its pass comes (a search's report
    // is taken in the same pass of messages, earlier on a slow build): those are not asked for.
    EXPECT_GT(table["list click"][TTurnPhase::Idle], 0);
    for (TTurnPhase p : {TTurnPhase::Walking, TTurnPhase::HandOver, TTurnPhase::Thinking}) {
      if (std::count(phases.begin(), phases.end(), p) < 3) continue;
      int met = 0;
      for (auto& row : table) met += row.second[p];
      EXPECT_GT(met, 0) << chess::TurnPhaseName(p);
    }
  }

  // The 3D view with animated sets (the player's figure walks too; a static set's is put down at
  // once) on the stepped clock.
  void UseAnimated3D() {
    w_->btAnimMD2->SetPressed(true);
    game3d::Animated = 1;
    game3d::ApplyBoardDesign(int16_t(game3d::DesignIndex), int16_t(game3d::MaterialIndex), 5, 6, true);
    w_->RebuildPieces(true, true);
    clock_ = std::make_unique<SteppedClock>();
  }
  void Use2D() {
    w_->cbBack->SetItemIndex(0);
    w_->Switch2D3D();
    ASSERT_EQ(game3d::Mode3D, 0);
    passClock_ = std::make_unique<PassClock>();
  }
  // A kind of the list in 3D: its table, under the sanitizers only where taken there.
  void Run3D(const MoveKind& kind) {
    UseAnimated3D();
    if (TakenUnderSanitizers(kind)) RunTable(kind);
  }
  void Run2D(const MoveKind& kind) {
    ASSERT_TRUE(kind.in2D) << kind.name;
    Use2D();
    if (HasFatalFailure()) return;
    if (TakenUnderSanitizers(kind)) RunTable(kind);
  }
  static const MoveKind& Kind(const char* name) {
    for (const MoveKind& kind : kKinds)
      if (std::string(kind.name) == name) return kind;
    ADD_FAILURE() << "no kind " << name;
    return kKinds[0];
  }

  // What one pass of a turn showed: its phase, and whether a figure of the board walked.
  struct PassSeen {
    TTurnPhase phase;
    bool walking;
  };
  static bool AFigureWalks() {
    for (const auto& f : game3d::Figures)
      if (f && f->IsMoving()) return true;
    return false;
  }
  // A game of its own with no player's move asked for (a FEN start, the players already chosen),
  // the list at its end; a computer to move there starts its search by itself.
  void LoadGame(const std::string& pgn) {
    LeaveEverything();
    w_->Brett2D->SetAnimation(0);
    boxes_.clear();
    w_->PGNPGNDblClick(nullptr, pgn, 0);
    w_->Notation->GoToEnd();
    ASSERT_TRUE(boxes_.empty()) << pgn << ": " << boxes_.front();
    ASSERT_FALSE(chess::GameEnded) << pgn;
    w_->texts.clear();
    boxes_.clear();
  }
  // The passes of a turn: `move` starts it (a player's move, or nothing while the computer's search
  // runs); at the first pass that reads idle once `over` holds, `atEnd` is fired. Every pass's
  // phase and walk are returned; the search runs to its own end.
  std::vector<PassSeen> PassesOfTurn(const std::function<void()>& move, const std::function<bool()>& over,
                                     const std::function<void()>& atEnd) {
    std::vector<PassSeen> seen;
    bool ended = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const TTurnPhase phase = chess::CurrentTurnPhase();
      seen.push_back({phase, AFigureWalks()});
      if (!ended && phase == TTurnPhase::Idle && over()) {
        ended = true;
        if (atEnd) atEnd();
      }
    });
    timer.start();
    if (move) move();
    EXPECT_TRUE(RunUntil([&] { return ended && !chess::TurnBusy(); }, 120000));
    timer.stop();
    return seen;
  }
  // The passes as read, for a failure's message: "T" thinking, "W" walking, "H" hand-over, "."
  // idle, a walking figure's pass in lower case.
  static std::string Trace(const std::vector<PassSeen>& seen) {
    std::string out;
    for (const PassSeen& p : seen) {
      const char c = p.phase == TTurnPhase::Thinking  ? 'T'
                     : p.phase == TTurnPhase::Walking ? 'W'
                     : p.phase == TTurnPhase::HandOver ? 'H'
                     : p.phase == TTurnPhase::Closing  ? 'C'
                                                       : '.';
      out += p.walking ? char(std::tolower(c)) : c;
    }
    return out;
  }

  std::unique_ptr<SteppedClock> clock_;
  std::unique_ptr<PassClock> passClock_;
  std::set<std::pair<int, int>> playerMoves_;
  int replyX_ = 0, replyY_ = 0;
  const MoveKind* kind_ = nullptr;
  QTimer chooser_;
  int chooserPasses_ = 0;
  bool ownChooser_ = false;
  std::pair<uint8_t, uint8_t> savedODE_;
};

}  // namespace korvane::app::turn_table
