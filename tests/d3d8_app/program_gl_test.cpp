// The older program run as a player runs it: it starts into the table scene, and every way of
// closing it ends it once with status 0 and its section "Default" written; without OpenGL it
// plays on the 2D board; in a window of 900 x 700 its options panel lies inside the window.
#include <gtest/gtest.h>

#include "tests/d3d8_app/older_program.h"

namespace korvane::test {
namespace {

TEST(OlderProgram, StartsIntoTheTableSceneAndClosesCleanly) {
  Program older("d3d8_start", "chess-d3d8");
  Probe probe = StartIntoTheTable(older, "table");
  EXPECT_FALSE(probe["Objects"].empty());
  EXPECT_TRUE(probe.controls["btGraphicMode"].down);
  // The start position on the board: 32 figures, upright.
  EXPECT_EQ(probe.figures.size(), 32u);
  EXPECT_GT(probe.figures["e1"].up, 0.9f);
  EXPECT_LT(probe.figures["e8"].code, 0);
  older.CloseWindow();
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(older.SettingsValues("Default"), 29);  // the 28 read and MusicOn
  EXPECT_EQ(fs::file_size(older.Home() / "d3d8" / "log.log"), 0u);
}

TEST(OlderProgram, WithoutOpenGLItPlaysOnTheTwoDBoard) {
  Program older("d3d8_2d", "chess-d3d8");
  older.WriteSettings(kOlderQuiet);
  ASSERT_TRUE(older.Start({{"QT_XCB_GL_INTEGRATION", "none"}}, false));
  // The engine's notices that no device could be made (over the splash, before the main window
  // shows and the loop runs) are answered with Return until the loop runs. The probe answers
  // only once the main window is there (shown for a moment before the start too).
  Probe probe;
  ASSERT_TRUE(Program::RetryUntil(
      [&] {
        if (!older.MainWindow() || !Program::Started(older.ReadProbe())) older.Key(XK_Return);
      },
      [&] { return older.MainWindow() && Program::Started(probe = older.ReadProbe()); }, 1s))
      << "waited for the loop after the notice\n"
      << older.Output();
  // A Return that reached the main window hid the control panel: Space brings it back.
  EXPECT_TRUE(Program::RetryUntil(
      [&] {
        if (older.ReadProbe().controls["pControl"].width == 0) older.Key(XK_space);
      },
      [&] { return (probe = older.ReadProbe()).controls["pControl"].width != 0; }, 3s))
      << "the control panel stayed hidden";
  EXPECT_EQ(probe["Mode3D"], "0");
  EXPECT_FALSE(probe.controls["btGraphicMode"].down);
  EXPECT_EQ(probe.controls["pOut"].text, "3D mode not available");
  EXPECT_TRUE(probe.controls["Brett2D"].visible);
  older.Picture("board2d");
  older.CloseWindow();
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(older.SettingsValues("Default"), 29);
}

TEST(OlderProgram, TheOptionsPanelLiesInsideAWindowOf900x700) {
  Program older("d3d8_options_small", "chess-d3d8", Program::kLargeScreen);
  ASSERT_TRUE(older.StartWindowManager());
  StartIntoTheTable(older, "table");
  older.PlaceWindow(0, 0, 900, 700);
  ProbedControl area;
  ASSERT_TRUE(older.WaitProbe([&](Probe&) {
    area = older.ClientArea();
    return area.width == 900 && area.height == 700;
  })) << "the window is " << area.width << "x" << area.height;
  const ProbedControl open = older.ReadProbe(false).controls["bOptionen"];
  ASSERT_TRUE(open.visible);
  older.Click(open.centreX(), open.centreY());
  Probe probe;
  ASSERT_TRUE(older.WaitProbe([&](Probe& q) { return (probe = q).controls["pOptionen"].visible; }, HangBound,
                              SourcePlace::current(), false));
  older.Picture("options");
  // The panel, and so every control on it; its left column's first caption and button by name.
  for (const char* name : {"pOptionen", "cbOptGegner", "bAddBack", "btOptionsClose"}) {
    const ProbedControl& c = probe.controls[name];
    ASSERT_TRUE(c.found) << name;
    EXPECT_TRUE(c.left >= area.left && c.top >= area.top && c.left + c.width <= area.left + area.width &&
                c.top + c.height <= area.top + area.height)
        << name << " at " << c.left << "," << c.top << " " << c.width << "x" << c.height << " in the window at "
        << area.left << "," << area.top;
  }
}

}  // namespace
}  // namespace korvane::test
