// The options panel as a player meets it on the 2D board: F3 opens it, the opponent, the board
// and the piece size are changed with the mouse and keys, "Close" takes them over; the settings
// file holds them at the end and a second start shows them in the panel again.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

namespace korvane::test {
namespace {

// One value of the settings file, "" when missing.
std::string Stored(const fs::path& home, const std::string& name) {
  std::ifstream ini(home / "korvane.ini");
  for (std::string line; std::getline(ini, line);)
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

TEST(ProgramOptions, ChangesAreTakenOverKeptAndShownAgain) {
  Program chess("options");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nOpponent=2\nLevel=3\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  auto open = [&] {
    chess.Key(XK_F3);
    ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pOptionen"].visible; }, 10s));
  };
  open();
  EXPECT_FALSE(probe.controls["pControl"].enabled);
  EXPECT_EQ(probe.controls["cbSchwierigkeit"].index, 2);  // level 3
  chess.Picture("open");

  // A pick in a list: the list opened by a click, the item chosen with keys; the probe read until
  // the list shows the item expected (the keys reach the program in their own time).
  OptionsPanel panel(chess);
  auto choose = [&](const char* list, std::vector<KeySym> keys, int expected) {
    probe = panel.ChooseWithKeys(probe, list, keys, expected);
  };
  choose("cbOptGegner", {XK_Home}, 0);
  EXPECT_EQ(probe.controls["cbOptGegner"].index, 0);
  EXPECT_FALSE(probe.controls["cbSchwierigkeit"].enabled);
  choose("cbOptGegner", {XK_End}, 4);
  EXPECT_EQ(probe.controls["cbOptGegner"].index, 4);
  EXPECT_EQ(probe.controls["cbSchwierigkeit"].index, 4);  // "Master" proposes level 5
  choose("cbDarstellungBrett", {XK_Home, XK_Down, XK_Down}, 2);
  EXPECT_EQ(probe.controls["cbDarstellungBrett"].index, 2);  // "Metal" brings its mirror
  EXPECT_TRUE(probe.controls["btMirrorBrett"].down);
  const ProbedControl size = probe.controls["pgFigureSize"];
  chess.Click(size.left + 1, size.centreY());
  chess.Picture("changed");

  const ProbedControl close = probe.controls["btOptionsClose"];
  chess.Click(close.centreX(), close.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pOptionen"].visible; }, 10s));
  EXPECT_TRUE(probe.controls["pControl"].enabled);
  chess.Signal(SIGTERM);
  ASSERT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  EXPECT_EQ(Stored(chess.Home(), "Opponent"), "4");
  EXPECT_EQ(Stored(chess.Home(), "Level"), "5");
  EXPECT_EQ(Stored(chess.Home(), "TexBrett"), "2");
  EXPECT_EQ(Stored(chess.Home(), "MirrorBrett"), "1");
  EXPECT_EQ(Stored(chess.Home(), "Scale"), "80");

  ASSERT_TRUE(chess.Start()) << chess.Output();
  probe = chess.WaitPlaying();
  open();
  EXPECT_EQ(probe.controls["cbOptGegner"].index, 4);
  EXPECT_EQ(probe.controls["cbSchwierigkeit"].index, 4);
  EXPECT_EQ(probe.controls["cbDarstellungBrett"].index, 2);
  chess.Picture("restored");
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
