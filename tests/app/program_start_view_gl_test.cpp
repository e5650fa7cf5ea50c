// The program's first start with no settings (its defaults) on a desktop with a window manager:
// the first moves are made by mouse from the 3D start view, each piece clicked where it is seen;
// Black's pieces read dark in that view, its knights as well as the rest; in the environment
// whose armies are animated creatures every piece reads as its side.
#include <gtest/gtest.h>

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

TEST(ProgramStartView, BlacksKnightsAreAsDarkAsItsOtherPieces) {
  Program chess("start_view_black", "chess", Program::kLargeScreen);
  ASSERT_TRUE(chess.StartWindowManager());
  ASSERT_TRUE(chess.Start()) << chess.Output();
  ASSERT_EQ(chess.WaitPlaying().values.at("Mode3D"), "1") << "3D is not available here";
  ExpectBlacksKnightsDark(chess);
}

TEST(ProgramStartView, EveryCreatureOfTheVaultReadsAsItsSide) {
  Program chess("start_view_creatures", "chess", Program::kLargeScreen);
  ASSERT_TRUE(chess.StartWindowManager());
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=6\nSetFigW=5\nSetFigS=6\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  ASSERT_EQ(chess.WaitPlaying().values.at("Mode3D"), "1") << "3D is not available here";
  // As far apart as the sides of the static sets' materials.
  ExpectSidesApart(chess, 2.4);
}

}  // namespace
}  // namespace korvane::test
