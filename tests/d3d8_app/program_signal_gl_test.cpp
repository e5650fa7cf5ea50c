// A signal to end the run while an information box waits for its OK, in both programs as a
// player starts them (no settings file, under a window manager): the box closes, the run ends
// with 0 and the settings are written.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/saved_game.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

namespace korvane::test {
namespace {

// A saved game cut short by its last byte: listed by the file panel, refused by the load.
std::string CutShortGame() {
  app::TSavedGame record;
  record.PGNText = "1. e4 *";
  record.Players = {chess::TPlayer{"White", false, 1}, chess::TPlayer{"Black", true, -1}};
  const std::string whole = app::EncodeSavedGame(record);
  return whole.substr(0, whole.size() - 1);
}

// The open box whose line holds `text`; the slow-frames question a busy machine brings is
// answered on the way.
bool BoxOpen(Program& p, const std::string& text) {
  return Program::WaitFor([&] {
    const Probe probe = p.ReadProbe(false);
    for (const std::string& line : probe.modal)
      if (line.find(text) != std::string::npos) return true;
    if (!probe.modal.empty()) p.Key(XK_Escape);
    return false;
  });
}

TEST(ProgramSignals, ASignalEndsTheRunWhileAnInformationBoxIsOpen) {
  struct Case {
    const char* program;
    const char* section;
  };
  for (const Case& c : {Case{"chess", "30"}, Case{"chess-d3d8", "Default"}}) {
    SCOPED_TRACE(c.program);
    Program p(std::string("signal_box_") + c.program, c.program);
    ASSERT_TRUE(p.StartWindowManager());
    std::ofstream(p.Home() / "short.sav", std::ios::binary) << CutShortGame();
    ASSERT_TRUE(p.Start()) << p.Output();
    Probe probe = p.WaitPlaying();
    ASSERT_TRUE(Program::RetryUntil(
        [&] {
          DismissMessageBoxes(p);
          p.Key(XK_F4);
        },
        [&] { return (probe = p.ReadProbe(false)).controls["pFile"].visible; }, 5s))
        << "the file panel did not open";
    ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p, probe, "short"));
    const ProbedControl load = probe.controls["btLoad"];
    p.Click(load.centreX(), load.centreY());
    ASSERT_TRUE(BoxOpen(p, "cannot be loaded: the file is cut short")) << p.Output();
    p.Picture("box");
    std::filesystem::remove(p.Home() / "korvane.ini");  // what the end writes, and only that
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitForEnd(), 0) << p.Output();
    EXPECT_GT(p.SettingsValues(c.section), 0) << "the settings were not written";
  }
}

}  // namespace
}  // namespace korvane::test
