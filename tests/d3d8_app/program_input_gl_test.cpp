// The older program's mouse and close requests as a player meets them on a desktop with a window
// manager: a move by mouse at the start view, the pointer resting on the control panel while the
// camera stays, and a close asked for while a question is open, by the window manager or by a
// signal, ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "chess/book.h"
#include "tests/app/scenario_support.h"
#include "tests/d3d8_app/older_program.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// The run ended as the exit button ends it: status 0, section "Default" written.
void ExpectEnded(Program& older) {
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(older.SettingsValues("Default"), 29);
}

// The program with no settings file under a window manager, in the start view with the camera
// at rest; the probe of that moment.
Probe StartAtTheStartView(Program& older) {
  EXPECT_TRUE(older.StartWindowManager());
  EXPECT_TRUE(older.Start()) << older.Output();
  EXPECT_EQ(older.WaitPlaying()["QuitRequested"], "0") << older.Output();
  QImage shot;
  EXPECT_TRUE(older.WaitForPicture("start", TableSceneShown, shot)) << "the table scene never showed";
  DismissMessageBoxes(older);
  older.WaitCameraSettled();
  return older.ReadProbe();
}

// A move by mouse: the figure taken at its top point (where it is seen), set down on the
// target's cell; then the computer's reply. False when the figure is not seen.
bool PlayByMouse(Program& older, const std::string& from, const std::string& to, const std::string& squares) {
  Probe probe = older.ReadProbe();
  const Probe::Figure figure = probe.figures[from];
  EXPECT_GT(figure.code, 0) << "no white figure on " << from;
  if (figure.topX < 0) return false;
  const auto target = probe.cells[to];
  DismissMessageBoxes(older);
  older.Click(figure.topX, figure.topY);
  older.Move((figure.topX + target.first) / 2, (figure.topY + target.second) / 2);
  older.Click(target.first, target.second);
  EXPECT_TRUE(older.WaitProbe(
      [&](Probe& p) {
        if (!p.modal.empty()) DismissMessageBoxes(older);
        return p["Moves"].rfind(squares + " ", 0) == 0 && p["IsThinking"] == "0" && p["AnimationAwaited"] == "0";
      },
      HangBound, korvane::test::SourcePlace::current(), false))
      << from << "-" << to << " and the reply were not played: " << older.ReadProbe(false)["Moves"];
  return true;
}

// The pointer resting on the control panel (its moves arrive in the 3D view's coordinates,
// beyond the view's width) turns nothing; a move by mouse; "Start a new game?" closed by the
// window manager and then answered No still ends the run.
TEST(OlderProgramInput, ThePointerOnThePanelTurnsNothingAndACloseDuringAQuestionEndsTheRun) {
  Program older("d3d8_input", "chess-d3d8");
  Probe probe = StartAtTheStartView(older);
  const auto e2 = probe.cells["e2"];
  const ProbedControl panel = probe.controls["pControl"];
  const ProbedControl view = probe.controls["pOut"];
  ASSERT_GT(panel.width, 0);
  ASSERT_EQ(view.left + view.width, panel.left) << "the panel lies right of the view";
  // Beside the view's right edge, and on a command button.
  const ProbedControl neu = probe.controls["btNeu"];
  const std::pair<int, int> places[] = {{panel.left + 2, panel.centreY()}, {neu.centreX(), neu.centreY()}};
  for (const auto& place : places) {
    // Under the sanitizers the button alone: its moves take the panel's own handler, brought into
    // the view's coordinates through one more parent.
    if (UnderSanitizers && &place == places) continue;
    const auto [x, y] = place;
    older.Move(x, y);
    older.WaitPointerDrawn(x, y);
    older.WaitFrames(20);
    probe = older.ReadProbe(false);
    EXPECT_EQ(probe["CameraMoving"], "0") << "the pointer at " << x << "," << y << " moves the camera";
    EXPECT_EQ(probe.cells["e2"], e2) << "the pointer at " << x << "," << y << " turned the board";
  }
  older.Picture("pointer_on_panel");

  ASSERT_TRUE(PlayByMouse(older, "g1", "f3", "27-46")) << "g1's knight is not seen at the start view";
  older.Picture("after_reply");
  // "Start a new game?" (F1); the window manager's close comes while it is open; No keeps the
  // game, and the run ends.
  ASSERT_TRUE(Program::RetryUntil([&] { older.Key(XK_F1); }, [&] { return !older.ReadProbe(false).modal.empty(); }, 5s))
      << "no question";
  older.Picture("question");
  older.CloseWindow();
  EXPECT_FALSE(older.ReadProbe(false).modal.empty()) << "the question waits for its answer";
  older.Key(XK_Escape);
  ExpectEnded(older);
}

// Whether (x, y) lies in the convex quad of the four corners, taken in order around it.
bool InsideQuad(const std::pair<double, double> (&q)[4], double x, double y) {
  int side = 0;
  for (int i = 0; i < 4; ++i) {
    const auto& [ax, ay] = q[i];
    const auto& [bx, by] = q[(i + 1) % 4];
    const int s = (bx - ax) * (y - ay) - (by - ay) * (x - ax) > 0 ? 1 : -1;
    if (side == 0) side = s;
    if (s != side) return false;
  }
  return true;
}

// The board's squares on the screen: the corner cells' centres moved out by half a cell.
void BoardQuad(Probe& probe, std::pair<double, double> (&q)[4]) {
  const char* corners[4][3] = {{"a1", "b1", "a2"}, {"h1", "g1", "h2"}, {"h8", "g8", "h7"}, {"a8", "b8", "a7"}};
  for (int i = 0; i < 4; ++i) {
    const auto c = probe.cells[corners[i][0]], across = probe.cells[corners[i][1]], along = probe.cells[corners[i][2]];
    q[i] = {c.first + (c.first - across.first) / 2.0 + (c.first - along.first) / 2.0,
            c.second + (c.second - across.second) / 2.0 + (c.second - along.second) / 2.0};
  }
}

// White's move by mouse from the candidates in order: the figure clicked where it is seen (its
// top point, or its cell on the next try), the target cell clicked. The program may take another
// legal move than the one aimed at (the nearest thing under the pointer may be another figure):
// any will do. False when no try made a move.
bool PlayWhiteByMouse(Program& older, const std::vector<LegalMove>& order, std::size_t before) {
  bool byCell = false;
  for (std::size_t attempt = 0; attempt < 8; ++attempt) {
    const LegalMove& m = order[attempt % order.size()];
    Probe probe = older.ReadProbe();
    const Probe::Figure figure = probe.figures[SquareName(m.from)];
    const auto a = !byCell && figure.topX >= 0 ? std::pair{figure.topX, figure.topY} : probe.cells[SquareName(m.from)];
    const auto b = probe.cells[SquareName(m.to)];
    older.Click(a.first, a.second);
    older.Move((a.first + b.first) / 2, (a.second + b.second) / 2);
    older.Click(b.first, b.second);
    // Once the 3D view has seen the pointer a step aside, it has taken both clicks.
    const std::string seen = std::to_string(b.first + 2) + "," + std::to_string(b.second + 2);
    older.Move(b.first + 2, b.second + 2);
    EXPECT_TRUE(older.WaitProbe([&](Probe& p) { return (probe = p)["Pointer"] == seen; }, HangBound,
                                korvane::test::SourcePlace::current(), false));
    if (ParseMoves(probe["Moves"]).size() > before) return true;
    byCell = !byCell;
  }
  return false;
}

// White's legal moves of the replayed position that offer an exchange the computer takes: the
// moved figure stands where a black pawn takes it and White takes back. A piece comes before a
// pawn: for a piece the pawn wins material, so any search takes it.
std::vector<LegalMove> ExchangeOffers() {
  using namespace chess;
  std::vector<LegalMove> offers = LegalMoves([](int32_t to, int32_t mover) {
    const bool byPawn = Board[std::size_t(to + 9)] == -Pawn || Board[std::size_t(to + 11)] == -Pawn;
    return byPawn && IsSquareAttacked(to, mover);
  });
  std::stable_partition(offers.begin(), offers.end(),
                        [](const LegalMove& m) { return Board[std::size_t(m.from)] != Pawn; });
  return offers;
}

// The program's opening book (the program folder's, as a player without a book of their own has
// it). While the game follows it, the computer answers with one of its moves at once instead of
// searching; White's moves are planned in it so that each side captures without a search.
class OpeningBook {
 public:
  OpeningBook() {
    const fs::path file = fs::read_symlink("/proc/self/exe").parent_path() / chess::BookFileBaseName;
    EXPECT_TRUE(chess::ReadBookFile(file.string(), records_)) << file;
  }

  // White's book move after `moves` (White to move) that reaches, whatever book reply the
  // computer picks, a capture by each side and then one more move of each side, in the fewest
  // White moves; false when no line of the book does so within a few moves. `white`, `black`:
  // each side has captured. The replayed position stays that of `moves`.
  bool Plan(std::vector<PlayedMove> moves, bool white, bool black, LegalMove& planned) const {
    const int record = Record(moves);
    const int turns = record >= 0 ? Turns(moves, record, white, black, 6, &planned) : Unreached;
    Replay(moves);
    return turns < Unreached;
  }

  // White's book moves after `moves` that the computer answers from the book.
  std::vector<LegalMove> Answered(const std::vector<PlayedMove>& moves) const {
    std::vector<LegalMove> answered;
    for (const TBookContinuation& w : Continuations(Record(moves))) {
      PlayedMove move;
      bool takes = false;
      if (!Picks(w.Next, w.Mark).empty() && Legal(moves, w, move, takes))
        answered.push_back({move.from, move.to, takes});
    }
    Replay(moves);
    return answered;
  }

 private:
  using TBookContinuation = chess::TBookContinuation;
  static constexpr int Unreached = 100;

  std::vector<TBookContinuation> Continuations(int record) const {
    if (record < 0 || std::size_t(record) >= records_.size()) return {};
    const chess::TBookRecord& r = records_[std::size_t(record)];
    return {r.Continuations.begin(), r.Continuations.begin() + r.Count};
  }
  // The continuations the computer picks from at `record`, reached by a move marked `mark`:
  // the regular ones when there are any; none (it searches) when a regular move led to a
  // position that has only secondary ones.
  std::vector<TBookContinuation> Picks(int record, uint8_t mark) const {
    std::vector<TBookContinuation> all = Continuations(record), regular;
    for (const TBookContinuation& c : all)
      if (c.Mark == chess::BookRegular) regular.push_back(c);
    if (!regular.empty()) return regular;
    return mark == chess::BookRegular ? regular : all;
  }
  // The record of the position after `moves`, -1 once the game has left the book: the player's
  // moves follow it wherever it has them, the computer's only where it picks from it.
  int Record(const std::vector<PlayedMove>& moves) const {
    int record = 0;
    uint8_t mark = chess::BookRegular;
    for (std::size_t n = 0; n < moves.size() && record >= 0; ++n) {
      TBookContinuation c;
      record = Find(n % 2 == 1 ? Picks(record, mark) : Continuations(record), moves[n], c) ? c.Next : -1;
      mark = c.Mark;
    }
    return record;
  }
  static void Replay(const std::vector<PlayedMove>& moves) {
    std::string why;
    EXPECT_TRUE(ReplayMoves(moves, why)) << why;
  }
  static bool Find(const std::vector<TBookContinuation>& among, const PlayedMove& m, TBookContinuation& found) {
    for (const TBookContinuation& c : among)
      if (chess::FromBookSquare(c.From) == m.from && chess::FromBookSquare(c.To) == m.to) return (found = c), true;
    return false;
  }
  // Whether the continuation is legal after `moves`, and whether it takes a piece.
  static bool Legal(const std::vector<PlayedMove>& moves, const TBookContinuation& c, PlayedMove& m, bool& takes) {
    std::string why;
    if (!ReplayMoves(moves, why)) return false;
    m = {chess::FromBookSquare(c.From), chess::FromBookSquare(c.To), 0};
    for (const LegalMove& l : LegalMoves())
      if (l.from == m.from && l.to == m.to) return (takes = l.capture), true;
    return false;
  }
  // The White moves, at most `depth`, still needed from `record` (White to move) when the
  // computer's picks are the worst for it; with `best`, the first of them.
  int Turns(std::vector<PlayedMove>& moves, int record, bool white, bool black, int depth, LegalMove* best) const {
    if (depth == 0) return Unreached;
    int fewest = Unreached;
    for (const TBookContinuation& w : Continuations(record)) {
      PlayedMove move;
      bool takes = false;
      const std::vector<TBookContinuation> replies = Picks(w.Next, w.Mark);
      if (replies.empty() || !Legal(moves, w, move, takes)) continue;
      moves.push_back(move);
      int worst = 0;
      // Once each side has captured, this move and the book's reply are the one more of each.
      for (std::size_t i = 0; i < replies.size() && !(white && black) && worst < Unreached; ++i) {
        PlayedMove reply;
        bool replyTakes = false;
        if (!Legal(moves, replies[i], reply, replyTakes)) {
          worst = Unreached;
          continue;
        }
        moves.push_back(reply);
        worst = std::max(worst, Turns(moves, replies[i].Next, white || takes, black || replyTakes, depth - 1, nullptr));
        moves.pop_back();
      }
      moves.pop_back();
      if (worst + 1 < fewest) {
        fewest = worst + 1;
        if (best) *best = {move.from, move.to, takes};
      }
    }
    return fewest;
  }

  std::vector<chess::TBookRecord> records_;
};

// The probe once the figures put aside rest: captured under physics, a figure may still slide or
// fall, so they are read until two reads five frames or more apart show each at the same point.
Probe AsideAtRest(Program& older) {
  Probe probe;
  std::string last, now;
  long lastFrame = -100;
  EXPECT_TRUE(older.WaitProbe(
      [&](Probe& p) {
        if (!p.modal.empty()) DismissMessageBoxes(older);
        const long frame = std::atol(p["Frames"].c_str());
        if (frame < lastFrame + 5) return false;
        probe = p;
        now.clear();
        for (const Probe::Aside& a : p.aside) now += std::to_string(a.x) + "," + std::to_string(a.y) + " ";
        const bool still = now == last && p["AnimationAwaited"] == "0";
        last = now;
        lastFrame = frame;
        return still;
      },
      HangBound, korvane::test::SourcePlace::current(), false))
      << "the figures put aside never came to rest";
  return probe;
}

// e2-e4 by mouse at the start view with the default settings (physics for the static set on,
// the opening book on); then White follows a line of the book in which each side captures, or,
// where the book has none, takes whatever it can, else offers an exchange, until each side has
// captured. Every captured figure stands upright in its place: off the board's squares, inside
// the 3D view, drawn; and stays there through the next moves (lifted moves, whose walk first
// ends at a point over the board).
TEST(OlderProgramInput, EToEFourByMouseThenACaptureByEachSideStandsOffTheBoard) {
  Program older("d3d8_input_e4", "chess-d3d8");
  StartAtTheStartView(older);
  EXPECT_TRUE(PlayByMouse(older, "e2", "e4", "35-55")) << "e2's pawn is not seen at the start view";
  older.Picture("after_reply");
  Probe probe, captured;
  int whiteLeft = 16, blackLeft = 16;
  OpeningBook book;
  // The computer's reply is a search and a walk (a fight, under physics) drawn frame by frame:
  // on a busy machine beside the sanitizer tests one took longer than the common bound.
  constexpr auto ReplyBound = 3 * HangBound;
  for (int turn = 0; turn < 30; ++turn) {
    ASSERT_TRUE(older.WaitProbe(
        [&](Probe& p) {
          probe = p;
          if (!p.modal.empty()) DismissMessageBoxes(older);
          return p["GameEnded"] == "1" || (p["SideToMove"] == "1" && p["IsThinking"] == "0" &&
                                           p["AnimationAwaited"] == "0" && ParseMoves(p["Moves"]).size() % 2 == 0);
        },
        ReplyBound, korvane::test::SourcePlace::current(), false))
        << "White's turn never came: " << probe["Moves"];
    ASSERT_NE(probe["GameEnded"], "1") << probe["Moves"];
    const std::vector<PlayedMove> moves = ParseMoves(probe["Moves"]);
    std::string why;
    ASSERT_TRUE(ReplayMoves(moves, why)) << why;
    // Once each side has captured: the places then, and one more move of each side.
    if (!captured.aside.empty()) break;
    whiteLeft = blackLeft = 0;
    for (int square = 21; square <= 98; ++square) {
      const int piece = chess::Board[std::size_t(square)];
      if (piece == chess::Border || piece == 0) continue;
      (piece > 0 ? whiteLeft : blackLeft) += 1;
    }
    const bool both = whiteLeft < 16 && blackLeft < 16;
    if (both) {
      captured = AsideAtRest(older);
      older.Picture("captured");
    }
    // The book's move of a line to the end first (the computer's reply from the book comes at
    // once, a search takes seconds); else until each side has captured: a capture when there is
    // one, else an exchange offered; then (and when neither is there) a move the book answers,
    // else a move by the turn's number.
    std::vector<LegalMove> order(1);
    if (!book.Plan(moves, blackLeft < 16, whiteLeft < 16, order.front())) order.clear();
    const std::vector<LegalMove> legal = LegalMoves();
    ASSERT_FALSE(legal.empty());
    if (order.empty() && !both) {
      for (const LegalMove& m : legal)
        if (m.capture) order.push_back(m);
      if (order.empty()) order = ExchangeOffers();
    }
    for (const LegalMove& m : book.Answered(moves)) order.push_back(m);
    for (std::size_t i = 0; i < legal.size(); ++i) order.push_back(legal[(std::size_t(turn) * 7 + i) % legal.size()]);
    DismissMessageBoxes(older);
    older.WaitCameraSettled();
    ASSERT_TRUE(PlayWhiteByMouse(older, order, moves.size())) << "no move of White was taken: " << probe["Moves"];
  }
  ASSERT_FALSE(captured.aside.empty()) << "no capture by each side in " << probe["Moves"];
  ASSERT_EQ(captured.aside.size(), std::size_t(32 - whiteLeft - blackLeft)) << captured["Moves"];
  ASSERT_EQ(captured.cells.size(), 64u);
  std::pair<double, double> board[4];
  BoardQuad(captured, board);
  const ProbedControl view = captured.controls["pOut"];
  for (const Probe::Aside& a : captured.aside) {
    SCOPED_TRACE(testing::Message() << "captured " << a.code << " at " << a.x << "," << a.y);
    EXPECT_FALSE(InsideQuad(board, a.x, a.y)) << "on the board";
    EXPECT_TRUE(a.x >= view.left && a.x < view.left + view.width && a.y >= view.top && a.y < view.top + view.height)
        << "outside the 3D view";
    EXPECT_GT(a.up, 0.95f) << "not standing";
    EXPECT_TRUE(a.shown);
  }
  // A move of each side later, each of them stands where it stood (a capture meanwhile adds one).
  probe = AsideAtRest(older);
  older.Picture("later");
  for (const Probe::Aside& a : captured.aside) {
    const bool there = std::any_of(probe.aside.begin(), probe.aside.end(), [&](const Probe::Aside& b) {
      return b.code == a.code && std::abs(b.x - a.x) <= 2 && std::abs(b.y - a.y) <= 2;
    });
    EXPECT_TRUE(there) << "captured " << a.code << " left " << a.x << "," << a.y << " after " << captured["Moves"]
                       << " and " << probe["Moves"];
  }
}

// A signal to end while the exit button's question is open ends the run without an answer.
TEST(OlderProgramInput, ASignalDuringAQuestionEndsTheRun) {
  Program older("d3d8_input_signal", "chess-d3d8");
  Probe probe = StartIntoTheTable(older, "table");
  const ProbedControl exit = probe.controls["bExit"];
  ASSERT_TRUE(Program::RetryUntil([&] { older.Click(exit.centreX(), exit.centreY()); },
                                  [&] { return !older.ReadProbe(false).modal.empty(); }, 5s))
      << "no question";
  older.Signal(SIGTERM);
  ExpectEnded(older);
}

}  // namespace
}  // namespace korvane::test
