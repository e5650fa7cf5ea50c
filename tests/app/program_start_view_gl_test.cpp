// The program's first start with no settings (its defaults) on a desktop with a window manager:
// the first moves are made by mouse from the 3D start view, each piece clicked where it is seen;
// Black's pieces read dark in that view, its knights as well as the rest.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>

#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

TEST(ProgramStartView, TheFirstMovesAreClickedWhereThePiecesAreSeen) {
  Program chess("start_view");
  ASSERT_TRUE(chess.StartWindowManager());
  ASSERT_TRUE(chess.Start()) << chess.Output();
  const Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe.values.at("Mode3D"), "1") << "3D is not available here";
  PlayOpeningByMouse(chess, true);
  chess.Picture("played");
}

// The mean lightness (0 to 255) of a strip down a piece from its click point: 7 pixels wide,
// a third of the way to its cell's centre (clear of the pieces in front of a back-rank piece).
double PieceLightness(const QImage& shot, Probe& probe, const std::string& square) {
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

TEST(ProgramStartView, BlacksKnightsAreAsDarkAsItsOtherPieces) {
  Program chess("start_view_black");
  ASSERT_TRUE(chess.StartWindowManager());
  ASSERT_TRUE(chess.Start()) << chess.Output();
  ASSERT_EQ(chess.WaitPlaying().values.at("Mode3D"), "1") << "3D is not available here";
  chess.WaitCameraSettled();
  // Every piece standing on its square, each compared piece seen.
  Probe probe;
  ASSERT_TRUE(chess.WaitProbe([&](Probe& q) {
    probe = q;
    if (StandingFigures(q) != PlacementSquares(q["Board"])) return false;
    for (const char* square : {"a8", "b8", "c8", "f8", "g8", "h8", "b1", "g1"})
      if (q.figures[square].topX < 0) return false;
    return true;
  })) << "the pieces never stood seen on their squares: " << StandingFigures(probe);
  const QImage shot = chess.Picture("black_pieces");
  // The knight's head shows the camera a long flat face: one highlight lies over all of it.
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

}  // namespace
}  // namespace korvane::test
