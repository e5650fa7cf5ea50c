// The older program ends the same way however the player leaves it: the exit button's "Yes", or
// the window manager's close while the loop runs, while the computer searches or while the game
// waits for a move being shown. Each ends with status 0 (in the sanitizer build: no second
// teardown, nothing leaked), its section "Default" written in full and the engine's log empty.
#include <gtest/gtest.h>

#include <string>

#include "tests/d3d8_app/older_program.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// The end every path must reach: status 0, the 28 values read and MusicOn written, and the
// engine's log (made with the device) without a line.
void ExpectCleanEnd(Program& older) {
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(older.SettingsValues("Default"), 29);
  const fs::path log = older.Home() / "d3d8" / "log.log";
  ASSERT_TRUE(fs::exists(log)) << "the 3D start makes the engine's log";
  EXPECT_EQ(fs::file_size(log), 0u) << older.Output();
}

TEST(OlderProgramClose, TheExitButtonsYesEndsTheRun) {
  Program older("d3d8_exit", "chess-d3d8");
  Probe probe = StartIntoTheTable(older, "table");
  const ProbedControl exit = probe.controls["bExit"];
  ASSERT_TRUE(exit.visible);
  // The question (a box of the skinned kind, without a title) comes up over the table.
  ASSERT_TRUE(Program::RetryUntil([&] { older.Click(exit.centreX(), exit.centreY()); },
                                  [&] { return !older.ReadProbe().modal.empty(); }, 5s))
      << "no question";
  older.Picture("question");
  older.Key(XK_Return);  // "Yes" is the default button
  ExpectCleanEnd(older);
}

// The hint (F5) runs the computer's search on the game's own thread, then shows its move on the
// table and waits for it to be seen. Its state from outside: Stop shown while it searches; the
// move list held while it waits.
struct Moment {
  const char* name;
  const char* level;  // deep enough to search for long, or found at once
  // The move's speed: the slowest (1) keeps the hint's move on its way for a while; the fastest
  // (11) sets it down at once, as the hint a stopped search still shows is not what is checked.
  const char* animSpeed;
  bool searching;
};

TEST(OlderProgramClose, TheWindowManagersCloseEndsTheRunWhateverTheGameDoes) {
  const Moment moments[] = {{"loop", "4", "1", false}, {"search", "30", "11", true}, {"wait", "1", "1", false}};
  for (const Moment& moment : moments) {
    // Under the sanitizers not the idle loop: the search and the wait return to that loop once
    // the close is taken, and end the run there by the same path.
    if (UnderSanitizers && &moment == moments) continue;
    SCOPED_TRACE(moment.name);
    Program older(std::string("d3d8_close_") + moment.name, "chess-d3d8");
    StartIntoTheTable(older, "table",
                      std::string("Level=") + moment.level + "\nAnimSpeed=" + moment.animSpeed + "\nUseOpenLib=0\n");
    if (std::string(moment.name) != "loop") {
      // A key the program may miss while it settles is struck again until the hint runs.
      const bool inMoment = Program::RetryUntil(
          [&] { older.Key(XK_F5); },
          [&] {
            Probe now = older.ReadProbe();
            const bool stopShown = now.controls["Stop1"].visible;
            const bool listHeld = !now.controls["Notation"].enabled;
            return moment.searching ? stopShown : listHeld && !stopShown;
          },
          5s);
      ASSERT_TRUE(inMoment) << "the hint never reached its " << moment.name << "\n" << older.Output();
    }
    older.Picture(std::string("close_") + moment.name);
    older.CloseWindow();
    ExpectCleanEnd(older);
  }
}

}  // namespace
}  // namespace korvane::test
