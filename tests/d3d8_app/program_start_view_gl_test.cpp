// The older program's first start with no settings (its defaults) on a desktop with a window
// manager: the first moves are made by mouse from the 3D start view, each piece clicked where it
// is seen; Black's pieces read dark in that view, its knights as well as the rest; a game of two
// players played by mouse, loaded after the next start, is played on by mouse.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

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

// Waits until the game rests with `moves` moves played: no search, no walk, every figure standing
// on its square, the camera still; the slow-frames question answered when it comes.
void WaitRest(Program& p, std::size_t moves) {
  Probe probe;
  ASSERT_TRUE(p.WaitProbe(
      [&](Probe& q) {
        probe = q;
        if (!q.modal.empty()) DismissMessageBoxes(p);
        return q["TurnPhase"] == "idle" && ParseMoves(q["Moves"]).size() == moves &&
               StandingFigures(q) == PlacementSquares(q["Board"]);
      },
      HangBound, SourcePlace::current(), false))
      << "the game did not rest after " << moves << " moves: \"" << probe["Moves"] << "\"\n" << p.Output();
  DismissMessageBoxes(p);
  p.WaitCameraSettled();
}

// A game of two players ("<none>" as the opponent) played by mouse in 3D, 1.e4 e5 2.Nf3, closed;
// after the next start (whose stored opponent is a computer again) the automatic save is loaded
// through the file panel: both players read human, White's figure is refused and Black's knight
// is taken by mouse.
TEST(OlderProgramStartView, ALoadedGameOfTwoPlayersIsPlayedOnByMouse) {
  Program older("older_loaded_two_players", "chess-d3d8");
  ASSERT_TRUE(older.StartWindowManager());
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_EQ(older.WaitPlaying().values.at("Mode3D"), "1") << "3D is not available here";
  DismissMessageBoxes(older);
  OptionsPanel options(older);
  Probe probe = options.Open();
  probe = options.Choose(probe, "cbOptGegner", 0);
  probe = options.Close(probe);
  ASSERT_EQ(probe["BlackComputer"], "0");
  std::size_t played = 0;
  for (const auto& [from, to] : {std::pair{35, 55}, std::pair{85, 65}, std::pair{27, 46}}) {
    ASSERT_NO_FATAL_FAILURE(WaitRest(older, played));
    ASSERT_TRUE(ClickMove(older, from, to, false)) << "move " << played + 1;
    ++played;
  }
  ASSERT_NO_FATAL_FAILURE(WaitRest(older, played));
  older.CloseWindow();
  ASSERT_EQ(older.WaitForEnd(), 0) << older.Output();

  ASSERT_TRUE(older.Start()) << older.Output();
  older.WaitPlaying();
  DismissMessageBoxes(older);
  older.Key(XK_F4);
  ASSERT_TRUE(Program::WaitFor([&] {
    if (!(probe = older.ReadProbe(false)).modal.empty()) DismissMessageBoxes(older);
    return probe.controls["pFile"].visible;
  })) << "the file panel did not open";
  ASSERT_NO_FATAL_FAILURE(ChooseListedFile(older, probe, "autosave"));
  const ProbedControl load = probe.controls["btLoad"];
  older.Click(load.centreX(), load.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = older.ReadProbe(false)).controls["pFile"].visible; }))
      << "the file panel did not close";
  ASSERT_NO_FATAL_FAILURE(WaitRest(older, 3));
  probe = older.ReadProbe(false);
  EXPECT_EQ(probe["WhiteComputer"], "0");
  EXPECT_EQ(probe["BlackComputer"], "0");
  EXPECT_EQ(probe["SideToMove"], "-1");
  older.Picture("loaded");

  // White's bishop, clicked and set on c4: refused, Black is to move. Once the view has seen the
  // pointer beyond the second click, it has taken it.
  probe = older.ReadProbe();
  const auto bishop = probe.figures.find("f1");
  ASSERT_NE(bishop, probe.figures.end());
  ASSERT_GE(bishop->second.topX, 0) << "White's bishop has no click point";
  std::string held;
  ASSERT_TRUE(ClickPiece(older, {bishop->second.topX, bishop->second.topY}, "f1", held));
  const std::pair<int, int> c4 = probe.cells["c4"];
  older.Click(c4.first, c4.second);
  older.WaitPointerDrawn(c4.first, c4.second);
  older.Move(c4.first + 2, c4.second + 2);
  older.WaitPointerDrawn(c4.first + 2, c4.second + 2);
  ASSERT_NO_FATAL_FAILURE(WaitRest(older, 3));
  EXPECT_EQ(older.ReadProbe(false)["SideToMove"], "-1") << "White's move was taken with Black to move";

  // Black's knight b8-c6, by mouse: taken.
  ASSERT_TRUE(ClickMove(older, 92, 73, false)) << "Black's knight was not moved";
  ASSERT_NO_FATAL_FAILURE(WaitRest(older, 4));
  older.Picture("played_on");
  older.CloseWindow();
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
}

}  // namespace
}  // namespace korvane::test
