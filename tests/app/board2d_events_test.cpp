// The main window's handlers of the 2D board's events and the promotion dialog, on the null
// device: drags tried and made by the game, a promoted piece asked for and shown, teaching marks,
// set-up placements, and the dialog keeping the scene alive while the keys stay off.
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/promotion_dialog.h"
#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/call_log.h"
#include "tests/app/modal_watchdog.h"
#include "tests/app/null_main_window.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using chess::TBrett;

int Mb(const std::string& name) { return 21 + (name[0] - 'a') + 10 * (name[1] - '1'); }
int SquareNumber(const std::string& name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

int MoveCount(const chess::TNotation& n) {
  int count = 0;
  for (const chess::TBaum* b = n.Root ? n.Root->First : nullptr; b; b = b->Next) ++count;
  return count;
}

class Board2DEvents : public NullMainWindow {
 protected:
  void SetUp() override {
    NullMainWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FWandleUm = new TFWandleUm(nullptr);
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = false;
    game3d::TeachingMode = 0;
    b_ = w_->Brett2D;
  }
  void TearDown() override {
    delete FWandleUm;
    FWandleUm = nullptr;
    game3d::TeachingMode = 0;
    chess::SetupPiece = 0;
    chess::DropHandOver();
    if (b_) {
      b_->PieceInHand = 0;
      b_->SetAufbau(false);
    }
    NullMainWindow::TearDown();
  }

  // The game and the 2D board from a position (the 3D figures keep theirs).
  void Place(const std::string& fen) {
    chess::TSchachbrett board{};
    chess::TZug zug;
    uint16_t moveNumber = 1;
    ASSERT_TRUE(chess::FENToPosition(fen, board, zug, moveNumber)) << fen;
    w_->Notation->SetStartPosition(board, zug, moveNumber);
    chess::SetPositionFromZug(board, zug);
    chess::DropHandOver();
    b_->SetStellung(board);
    b_->SetZug(zug);
    b_->Redraw();
  }

  // Mouse messages on the board, as the window system sends them.
  vcl::TPoint Centre(const std::string& square) {
    const int s = SquareNumber(square);
    const vcl::TRect& r = b_->SquareRect(b_->Flipped() ? 63 - s : s);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void Down(vcl::TPoint p, vcl::UINT msg = vcl::WM_LBUTTONDOWN, vcl::WPARAM keys = vcl::MK_LBUTTON) {
    b_->Perform(msg, keys, vcl::MAKELPARAM(p.X, p.Y));
  }
  void Up(vcl::TPoint p, vcl::UINT msg = vcl::WM_LBUTTONUP) { b_->Perform(msg, 0, vcl::MAKELPARAM(p.X, p.Y)); }
  void MoveTo(vcl::TPoint p) { b_->Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON, vcl::MAKELPARAM(p.X, p.Y)); }
  void Drag(const std::string& from, const std::string& to) {
    const vcl::TPoint a = Centre(from), z = Centre(to);
    Down(a);
    for (int i = 1; i <= 4; ++i) MoveTo({a.X + (z.X - a.X) * i / 4, a.Y + (z.Y - a.Y) * i / 4});
    Up(z);
  }
  int32_t Shown(const std::string& square) {
    chess::TSchachbrett s;
    b_->GetStellung(s);
    return s[std::size_t(Mb(square))];
  }
  std::set<int> Marked() { return {b_->Marks().begin(), b_->Marks().end()}; }
  static std::set<int> Squares(std::initializer_list<const char*> names) {
    std::set<int> out;
    for (const char* n : names) out.insert(SquareNumber(n));
    return out;
  }

  TBrett* b_ = nullptr;
};

// ---- Moves entered on the board

TEST_F(Board2DEvents, AnIllegalDragChangesNothingAndALegalOneIsPlayedEverywhere) {
  static int sounds = 0;
  sounds = 0;
  auto* const previousSound = chess::Scene.PlayMoveSound;
  chess::Scene.PlayMoveSound = [] { ++sounds; };
  // A book of the user's that knows e2-e4 (its record 1) and d2-d4 (record 2).
  std::vector<chess::TBookRecord> records(3);
  for (const auto& [from, to] : {std::pair{35, 55}, std::pair{34, 54}}) {
    chess::TBookContinuation& c = records[0].Continuations[records[0].Count++];
    c.From = uint8_t(chess::ToBookSquare(from));
    c.To = uint8_t(chess::ToBookSquare(to));
    c.Next = int16_t(records[0].Count);
    c.Mark = chess::BookRegular;
  }
  int error = 0;
  ASSERT_TRUE(chess::WriteBookFile((home_ / chess::BookFileBaseName).string(), records, error)) << error;
  chess::OpenBookOpen();
  ASSERT_TRUE(chess::BookOpen);
  const chess::TSchachbrett before = chess::Board;

  Drag("e2", "e5");
  EXPECT_EQ(chess::Board, before);
  EXPECT_EQ(Shown("e2"), chess::Pawn) << "the piece is back on its square";
  EXPECT_EQ(Shown("e5"), 0);
  EXPECT_FALSE(chess::TurnDone);
  EXPECT_EQ(MoveCount(*w_->Notation), 0);
  EXPECT_EQ(sounds, 0);

  Drag("e2", "e4");
  EXPECT_EQ(chess::Board[std::size_t(Mb("e4"))], chess::Pawn);
  EXPECT_EQ(chess::Board[std::size_t(Mb("e2"))], 0);
  EXPECT_EQ(Shown("e4"), chess::Pawn);
  EXPECT_EQ(MoveCount(*w_->Notation), 1);
  EXPECT_TRUE(chess::TurnDone);
  EXPECT_EQ(sounds, 1);
  // The 3D figure has walked (the handler waits for it).
  const chess::TFigureAt onE4 = chess::FindFigureAt(chess::SquareToCell(Mb("e4")));
  EXPECT_EQ(onE4.Kind, 0);
  EXPECT_EQ(onE4.Colour, 1);
  EXPECT_EQ(chess::FindFigureAt(chess::SquareToCell(Mb("e2"))).Kind, 6);
  EXPECT_TRUE(chess::BookOpen);
  EXPECT_EQ(chess::CurrentRecord, 1) << "the book follows the move";

  // The turn is complete until the game's tick hands it over: no second move meanwhile.
  Drag("e7", "e5");
  EXPECT_EQ(MoveCount(*w_->Notation), 1);
  EXPECT_EQ(Shown("e7"), -chess::Pawn);
  chess::Scene.PlayMoveSound = previousSound;
}

// With the options or the file panel open the board takes no move: the computer's search would
// run under the panel's live controls.
TEST_F(Board2DEvents, NoMoveWhileAPanelIsOpen) {
  for (vcl::TWinControl* panel : {static_cast<vcl::TWinControl*>(w_->pOptionen), static_cast<vcl::TWinControl*>(w_->pFile)}) {
    SCOPED_TRACE(panel->Name());
    panel->SetVisible(true);
    Drag("e2", "e4");
    panel->SetVisible(false);
    EXPECT_EQ(MoveCount(*w_->Notation), 0);
    EXPECT_EQ(chess::Board[std::size_t(Mb("e2"))], chess::Pawn);
    EXPECT_EQ(Shown("e2"), chess::Pawn) << "the piece is back on its square";
    EXPECT_EQ(Shown("e4"), 0);
    EXPECT_FALSE(chess::TurnDone);
  }
  Drag("e2", "e4");
  EXPECT_EQ(MoveCount(*w_->Notation), 1) << "closed, the board takes the move";
}

// ---- Promotion

TEST_F(Board2DEvents, TheButtonsAnswerByTheDigitOfTheirName) {
  const std::pair<const char*, int> table[] = {
      {"SpeedButton1", 5},  {"SpeedButton2", 2},  {"SpeedButton3", 3},  {"SpeedButton4", 4},
      {"SpeedButton5", -5}, {"SpeedButton6", -2}, {"SpeedButton7", -3}, {"SpeedButton8", -4},
      {"SpeedButton9", 0},  {"SpeedButton0", 0},  {"SpeedButton", 0},   {"SpeedButton12", 0},
      {"bSetWD", 0},        {"", 0}};
  for (const auto& [name, code] : table) EXPECT_EQ(PromotionCodeOfButton(name), code) << name;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(FWandleUm->SpeedButtons[std::size_t(i)]->Name(), "SpeedButton" + std::to_string(i + 1));

  // Only the eight buttons choose and close: another sender sets nothing and the dialog stays.
  widgets::TSknSpeedButton other(nullptr);
  other.SetName("SpeedButtonX");
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    FWandleUm->SpeedButton1Click(&other);
    FWandleUm->SpeedButton1Click(w_->SetupButtons[0]);
    FWandleUm->SpeedButton1Click(nullptr);
    stillOpen = FWandleUm->Visible() && PromotionChoice == 0;
    FWandleUm->SpeedButton1Click(FWandleUm->SpeedButtons[2]);
  });
  const fixtures::ModalWatchdog watchdog([] { FWandleUm->SetModalResult(vcl::mrCancel); });
  EXPECT_EQ(FWandleUm->WandleUm(true), chess::Bishop);
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(FWandleUm->Visible());
}

// A pawn dragged to the last rank asks; the dialog shows the mover's row only; the 2D board shows
// the piece chosen; closing the dialog without a choice makes a queen.
TEST_F(Board2DEvents, APromotedPawnBecomesThePieceChosen) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int button;  // 1..8, 0 the dialog is closed by the window's close command
    int8_t piece;
  };
  const Case cases[] = {
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 4, chess::Knight},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "e8", 2, chess::Rook},
      {"7k/8/8/8/8/8/3p4/K7 b - - 0 1", "d2", "d1", 5, -chess::Queen},
      {"7k/8/8/8/8/8/3p4/K7 b - - 0 1", "d2", "d1", 7, -chess::Bishop},
      {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7", "d8", 0, chess::Queen},
  };
  static std::vector<chess::TAnimMove> animated;
  auto* const previousAnimate = chess::Scene.AnimateMove;
  chess::Scene.AnimateMove = [](const chess::TAnimMove& m, bool, bool) { animated.push_back(m); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to + " button " + std::to_string(c.button));
    Place(c.fen);
    animated.clear();
    const bool white = c.piece > 0;
    std::vector<bool> visible;
    QTimer::singleShot(0, [&] {
      for (widgets::TSknSpeedButton* b : FWandleUm->SpeedButtons) visible.push_back(b->Visible());
      if (c.button == 0)
        FWandleUm->Widget()->close();  // as the window manager closes it
      else
        FWandleUm->SpeedButtons[std::size_t(c.button - 1)]->Click();
    });
    const fixtures::ModalWatchdog watchdog([] { FWandleUm->SetModalResult(vcl::mrCancel); });
    Drag(c.from, c.to);
    ASSERT_EQ(visible.size(), 8u) << "the dialog was shown";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(visible[std::size_t(i)], (i < 4) == white) << "button " << i + 1;
    EXPECT_FALSE(FWandleUm->Visible());
    EXPECT_FALSE(FWandleUm->Timer1->Enabled()) << "the timer runs only while the dialog is shown";
    EXPECT_EQ(chess::Board[std::size_t(Mb(c.to))], c.piece);
    EXPECT_EQ(Shown(c.to), c.piece) << "the 2D board shows the piece";
    EXPECT_EQ(Shown(c.from), 0);
    ASSERT_EQ(animated.size(), 1u);
    EXPECT_EQ(animated[0].Promotion, c.piece) << "the 3D figure becomes the piece";
    EXPECT_TRUE(chess::TurnDone);
  }
  chess::Scene.AnimateMove = previousAnimate;
}

// While the dialog is open the scene is rendered behind it and the keys run no command.
TEST_F(Board2DEvents, TheDialogKeepsTheSceneAliveAndTheKeysOff) {
  d3d9::NullLog().enabled = true;  // counts the frames drawn behind the dialog
  Place("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
  std::size_t framesWhileOpen = 0;
  bool keysStruck = false;
  QTimer::singleShot(0, [&] {
    Key(Qt::Key_F1);
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    d3d9::NullLog().Clear();
    keysStruck = true;
  });
  // The dialog is closed once three frames were rendered behind it (or by the watchdog, which
  // fails the test: the scene stood still).
  QTimer frames;
  QObject::connect(&frames, &QTimer::timeout, [&] {
    if (!keysStruck || !FWandleUm->Visible() || d3d9::NullLog().Count("Present") < 3) return;
    framesWhileOpen = d3d9::NullLog().Count("Present");
    frames.stop();
    FWandleUm->SpeedButtons[0]->Click();
  });
  frames.start(10);
  const fixtures::ModalWatchdog watchdog([] { FWandleUm->SetModalResult(vcl::mrCancel); });
  Drag("e7", "e8");
  EXPECT_GE(framesWhileOpen, 3u) << "the scene was not rendered while the dialog was open";
  EXPECT_TRUE(w_->calls.empty()) << "F1 started nothing";
  EXPECT_EQ(w_->pControl->Width(), ControlPanelWidth) << "Enter and Esc left the control panel";
  EXPECT_EQ(chess::Board[std::size_t(Mb("e8"))], chess::Queen);
}

// ---- Teaching marks

TEST_F(Board2DEvents, TeachingModeMarksTheTargetsOfThePressedPiece) {
  struct Case {
    const char* fen;
    bool teaching;
    const char* square;
    std::set<int> marks;
  };
  const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const char* const castling = "4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 0 1";
  const Case cases[] = {
      {start, true, "g1", Squares({"f3", "h3"})},
      {start, true, "e2", Squares({"e3", "e4"})},
      {start, true, "g8", {}},  // the opponent's knight
      {start, true, "e4", {}},  // an empty square
      {start, false, "g1", {}},
      {castling, true, "e5", Squares({"e6", "d6"})},  // en passant
      {castling, true, "e1", Squares({"d1", "d2", "e2", "f2", "f1", "g1", "c1"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.square + (c.teaching ? " teaching" : ""));
    Place(c.fen);
    game3d::TeachingMode = c.teaching ? 1 : 0;
    const vcl::TPoint p = Centre(c.square);
    Down(p);
    EXPECT_EQ(Marked(), c.marks);
    EXPECT_TRUE(engine::MouseState.Left);
    Up(p);
    EXPECT_TRUE(b_->Marks().empty()) << "the marks live while the button is held";
    EXPECT_FALSE(engine::MouseState.Left);
  }
}

// ---- Set-up

TEST_F(Board2DEvents, SetUpAcceptsEveryPlacementAndDropsPiecesOnRequest) {
  chess::SetupMode = true;
  bool legal = false;
  b_->CurrentZug().From = 0;  // no move at all
  w_->Board2DMoveTry(b_, legal);
  EXPECT_TRUE(legal);
  EXPECT_EQ(MoveCount(*w_->Notation), 0);
  b_->SetZiehenmoeglich(false);
  w_->Brett2DMoveDone(b_);
  EXPECT_TRUE(b_->Ziehenmoeglich()) << "the board takes the next placement";

  // A right click drops the chosen piece and releases the piece buttons.
  chess::SetupPiece = -chess::Rook;
  b_->PieceInHand = -chess::Rook;
  w_->SetupButtons[7]->SetPressed(true);
  const vcl::TPoint e4 = Centre("e4");
  Down(e4, vcl::WM_RBUTTONDOWN, vcl::MK_RBUTTON);
  EXPECT_EQ(chess::SetupPiece, 0);
  EXPECT_EQ(b_->PieceInHand, 0);
  for (widgets::TSknSpeedButton* b : w_->SetupButtons) EXPECT_FALSE(b->Pressed());
  EXPECT_TRUE(engine::MouseState.Right);
  Up(e4, vcl::WM_RBUTTONUP);
  EXPECT_FALSE(engine::MouseState.Right);
  EXPECT_EQ(Shown("e4"), 0) << "nothing was placed";

  // A piece lifted off the board: released on the board it stays; released outside it leaves.
  b_->SetAufbau(true);
  b_->Redraw();
  Drag("d1", "d3");
  EXPECT_EQ(Shown("d3"), chess::Queen);
  const vcl::TPoint d3 = Centre("d3");
  Down(d3);
  const vcl::TPoint outside{b_->Width() + 20, d3.Y};
  MoveTo(outside);
  Up(outside);
  EXPECT_EQ(Shown("d3"), 0);
  EXPECT_EQ(b_->PieceInHand, 0);
  EXPECT_EQ(Shown("e1"), chess::King) << "the rest of the position stays";

  // A new game ends set-up: the board takes moves again and tries them.
  chess::NewGame();
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_FALSE(b_->SetupActive());
  legal = true;
  b_->CurrentZug().From = 0;
  w_->Board2DMoveTry(b_, legal);
  EXPECT_FALSE(legal);
}

}  // namespace
}  // namespace korvane::app
