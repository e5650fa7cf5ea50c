// The older program's first start with no settings (its defaults) on a desktop with a window
// manager: the first moves are made by mouse from the 3D start view, each piece clicked where it
// is seen; Black's pieces read dark in that view, its knights as well as the rest.
#include <gtest/gtest.h>

#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

TEST(OlderProgramStartView, TheFirstMovesAreClickedWhereThePiecesAreSeen) {
  Program older("older_start_view", "chess-d3d8");
  ASSERT_TRUE(older.StartWindowManager());
  ASSERT_TRUE(older.Start()) << older.Output();
  const Probe probe = older.WaitPlaying();
  ASSERT_EQ(probe.values.at("Mode3D"), "1") << "3D is not available here";
  PlayOpeningByMouse(older, false);
  older.Picture("played");
}

TEST(OlderProgramStartView, BlacksKnightsAreAsDarkAsItsOtherPieces) {
  Program older("older_start_view_black", "chess-d3d8", Program::kLargeScreen);
  ASSERT_TRUE(older.StartWindowManager());
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_EQ(older.WaitPlaying().values.at("Mode3D"), "1") << "3D is not available here";
  ExpectBlacksKnightsDark(older);
}

}  // namespace
}  // namespace korvane::test
