// The first moves of a game played by mouse from the 3D start view, as a player makes them after
// the program's first start: each White piece clicked where it is seen (the probe's point near
// its top), the target cell clicked, the computer's answer awaited; and how light Black's pieces
// read there. For the program tests of both programs.
#pragma once

// Qt first: the X headers define names that Qt's headers use.
#include <QImage>

#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {

// A busy machine's frame-rate question can come at any frame: a click given while its box is
// open is the box's, not the view's. Answered, a click that took nothing is given again (the
// older program asks nothing while a piece is in the hand or a move is shown; `chess` tells the
// piece in the hand). The times it is answered before the click counts as lost.
constexpr int kClickQuestions = 3;

// A click on White's piece on `fromName` at its click point `a`, taken by the 3D view: once the
// view has seen the pointer a step aside, it has taken the click before it. `held` is the piece in
// the hand then ("" where the program does not tell).
inline ::testing::AssertionResult ClickPiece(Program& p, std::pair<int, int> a, const std::string& fromName,
                                             std::string& held) {
  const std::string aside = std::to_string(a.first + 2) + "," + std::to_string(a.second + 2);
  for (int answered = 0;; ++answered) {
    p.Click(a.first, a.second);
    p.Move(a.first + 2, a.second + 2);
    bool asked = false;
    if (!p.WaitProbe(
            [&](Probe& q) {
              held = q["Held"];
              asked = !q.modal.empty();
              return asked || q["Pointer"] == aside;
            },
            HangBound, SourcePlace::current(), false))
      return ::testing::AssertionFailure() << "the 3D view did not see the pointer at " << aside;
    if (!asked) return ::testing::AssertionSuccess();
    if (answered == kClickQuestions)
      return ::testing::AssertionFailure() << "a message box came after each click on " << fromName;
    DismissMessageBoxes(p);
    if ((held = p.ReadProbe(false)["Held"]) == fromName) return ::testing::AssertionSuccess();
  }
}

// White's move from `from` to `to` (squares of the 10 x 12 board) by two clicks: on the piece at
// the probe's click point, on the target's cell. `heldLine`: the program tells the piece in
// hand (`Held`), which is then checked after the first click. Fails when the piece has no click
// point, the click takes another piece, or the program makes another move.
inline ::testing::AssertionResult ClickMove(Program& p, int from, int to, bool heldLine) {
  const std::string fromName = SquareName(from), toName = SquareName(to);
  Probe probe = p.ReadProbe();
  const std::size_t before = ParseMoves(probe["Moves"]).size();
  const auto figure = probe.figures.find(fromName);
  if (figure == probe.figures.end()) return ::testing::AssertionFailure() << "no figure on " << fromName;
  if (figure->second.topX < 0) {
    p.Picture("hidden_" + fromName);
    return ::testing::AssertionFailure() << "the piece on " << fromName << " has no click point: it is hidden";
  }
  const std::pair<int, int> a{figure->second.topX, figure->second.topY}, b = probe.cells[toName];
  std::string held;
  if (::testing::AssertionResult taken = ClickPiece(p, a, fromName, held); !taken) return taken;
  if (heldLine && held != fromName) {
    p.Picture("taken_" + fromName);
    return ::testing::AssertionFailure() << "a click at " << a.first << "," << a.second << " on " << fromName
                                         << " took up " << held;
  }
  for (int step = 1; step <= 4; ++step)
    p.Move(a.first + (b.first - a.first) * step / 4, a.second + (b.second - a.second) * step / 4);
  std::vector<PlayedMove> moves;
  for (int answered = 0;; ++answered) {
    p.Click(b.first, b.second);
    bool asked = false;
    if (!p.WaitProbe(
            [&](Probe& q) {
              asked = !q.modal.empty();
              return (moves = ParseMoves(q["Moves"])).size() > before || asked;
            },
            HangBound, SourcePlace::current(), false))
      return ::testing::AssertionFailure() << "no move was made from " << fromName << " to " << toName;
    if (moves.size() > before) break;
    if (answered == kClickQuestions)
      return ::testing::AssertionFailure() << "a message box came after each click on " << toName;
    DismissMessageBoxes(p);
    Probe after = p.ReadProbe(false);
    if ((moves = ParseMoves(after["Moves"])).size() > before) break;
    // `chess` with no piece in the hand any more has taken the click: its move is awaited.
    if (heldLine && after["Held"] != fromName) {
      if (!p.WaitProbe([&](Probe& q) { return (moves = ParseMoves(q["Moves"])).size() > before; }, HangBound,
                       SourcePlace::current(), false))
        return ::testing::AssertionFailure() << "no move was made from " << fromName << " to " << toName;
      break;
    }
  }
  if (moves[before].from != from || moves[before].to != to)
    return ::testing::AssertionFailure() << "the clicks on " << fromName << " and " << toName << " played "
                                         << SquareName(moves[before].from) << SquareName(moves[before].to);
  return ::testing::AssertionSuccess();
}

// e2-e4, d2-d4 and Ng1-f3 (or, where the computer's answer has made that illegal, c2-c3 or
// Nb1-c3), each answered by the computer before the next is clicked; the pieces stand still and
// the camera rests before every click. Under the sanitizers d2-d4 is left out: a second pawn of
// the front row clicked at its top passes the pick, the walk and the answer of e2-e4 again.
inline void PlayOpeningByMouse(Program& p, bool heldLine) {
  std::vector<std::vector<std::pair<int, int>>> plans = {{{35, 55}}, {{34, 54}}, {{27, 46}, {33, 43}, {22, 43}}};
  if (UnderSanitizers) plans.erase(plans.begin() + 1);
  for (std::size_t turn = 0; turn < plans.size(); ++turn) {
    Probe probe;
    ASSERT_TRUE(p.WaitProbe(
        [&](Probe& q) {
          probe = q;
          if (!q.modal.empty()) DismissMessageBoxes(p);  // the question may come while the computer thinks
          return q["SideToMove"] == "1" && q["IsThinking"] == "0" && q["AnimationAwaited"] == "0" &&
                 ParseMoves(q["Moves"]).size() == 2 * turn && StandingFigures(q) == PlacementSquares(q["Board"]);
        },
        HangBound, SourcePlace::current(), false))
        << "White's turn " << turn + 1 << " never came: moves \"" << probe["Moves"] << "\"\n" << p.Output();
    DismissMessageBoxes(p);
    p.WaitCameraSettled();
    std::string why;
    ASSERT_TRUE(ReplayMoves(ParseMoves(probe["Moves"]), why)) << why;
    const std::vector<LegalMove> legal = LegalMoves();
    std::pair<int, int> move{0, 0};
    for (const auto& plan : plans[turn])
      for (const LegalMove& m : legal)
        if (move.first == 0 && m.from == plan.first && m.to == plan.second) move = plan;
    ASSERT_NE(move.first, 0) << "no planned move is legal after \"" << probe["Moves"] << "\"";
    p.Picture("turn" + std::to_string(turn + 1));
    ASSERT_TRUE(ClickMove(p, move.first, move.second, heldLine));
  }
}

// The mean lightness (0 to 255) of a strip down a piece from its click point: 7 pixels wide,
// a third of the way to its cell's centre (clear of the pieces in front of a back-rank piece).
inline double PieceLightness(const QImage& shot, Probe& probe, const std::string& square) {
  const Probe::Figure& f = probe.figures.at(square);
  const int bottom = f.topY + (probe.cells.at(square).second - f.topY) / 3;
  double sum = 0;
  int count = 0;
  for (int y = f.topY + 2; y <= bottom; ++y)
    for (int x = f.topX - 3; x <= f.topX + 3; ++x) {
      const QRgb c = shot.pixel(x, y);
      const int high = std::max({qRed(c), qGreen(c), qBlue(c)}), low = std::min({qRed(c), qGreen(c), qBlue(c)});
      sum += (high + low) / 2.0;
      ++count;
    }
  return count ? sum / count : 0;
}

// Black's knights read as dark as Black's other pieces in the start view, once every piece
// stands seen on its square: a knight's head shows the camera a long flat face, and one
// highlight lies over all of it.
inline void ExpectBlacksKnightsDark(Program& p) {
  p.WaitCameraSettled();
  // Every piece standing on its square, each compared piece seen.
  Probe probe;
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    probe = q;
    if (StandingFigures(q) != PlacementSquares(q["Board"])) return false;
    for (const char* square : {"a8", "b8", "c8", "f8", "g8", "h8", "b1", "g1"})
      if (q.figures[square].topX < 0) return false;
    return true;
  })) << "the pieces never stood seen on their squares: " << StandingFigures(probe);
  const QImage shot = p.Picture("black_pieces");
  const double rooksAndBishops = std::max({PieceLightness(shot, probe, "a8"), PieceLightness(shot, probe, "c8"),
                                           PieceLightness(shot, probe, "f8"), PieceLightness(shot, probe, "h8")});
  const double whiteKnights = std::min(PieceLightness(shot, probe, "b1"), PieceLightness(shot, probe, "g1"));
  for (const char* square : {"b8", "g8"}) {
    SCOPED_TRACE(square);
    const double knight = PieceLightness(shot, probe, square);
    EXPECT_LT(knight, rooksAndBishops + 60) << "Black's other pieces are at most " << rooksAndBishops;
    EXPECT_LT(knight, whiteKnights - 30) << "White's knights are at least " << whiteKnights;
  }
}

// Every piece reads as its side in the start view: the darkest of White's pieces is at least
// Ratio times as light as the lightest of Black's, once every piece stands seen on its square.
inline void ExpectSidesApart(Program& p, double ratio) {
  p.WaitCameraSettled();
  Probe probe;
  const auto seen = [](Probe& q) {
    if (StandingFigures(q) != PlacementSquares(q["Board"]) || q.figures.size() != 32) return false;
    for (auto& [square, f] : q.figures)
      if (f.topX < 0) return false;
    return true;
  };
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return seen(probe = q); }))
      << "the pieces never stood seen on their squares: " << StandingFigures(probe);
  const QImage shot = p.Picture("sides");
  std::string white, black;
  double darkestWhite = 255, lightestBlack = 0;
  for (auto& [square, f] : probe.figures) {
    const double l = PieceLightness(shot, probe, square);
    (f.code > 0 ? white : black) += " " + square + "=" + std::to_string(int(l));
    if (f.code > 0) darkestWhite = std::min(darkestWhite, l);
    else lightestBlack = std::max(lightestBlack, l);
  }
  EXPECT_GE(darkestWhite, ratio * lightestBlack) << "White:" << white << "\nBlack:" << black;
}

}  // namespace korvane::test
