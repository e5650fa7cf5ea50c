// The game, started on the test display and closed through the window system as a user closes
// it, ends with status 0 (it once ended with a segmentation fault every time) and writes its
// settings, whenever the close comes: as soon as its window shows (while 3D may still be
// starting) or during play.
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

TEST(ProgramClose, ClosingTheMainWindowEndsTheGameWithStatusZero) {
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "during play" : "as soon as the window shows");
    Program chess(playing ? "close_playing" : "close_start");
    ASSERT_TRUE(chess.Start()) << chess.Output();
    if (playing) {
      ASSERT_EQ(chess.WaitPlaying()["QuitRequested"], "0");
    }
    chess.CloseWindow();
    EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
    EXPECT_EQ(chess.SettingsValues(), 29);
  }
}

}  // namespace
}  // namespace korvane::test
