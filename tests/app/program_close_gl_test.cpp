// The game, started on the test display and closed through the window system as a user closes
// it, ends with status 0 (it once ended with a segmentation fault every time) and writes its
// settings, whenever the close comes: as soon as its window shows (while 3D may still be
// starting), during play, or while a question is open (the run ends once it is answered).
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

// The close comes while "Quit Korvane?" is open; the answer No keeps the game, but the close
// still ends the run (the toolkit drops a close for a window a modal box blocks).
TEST(ProgramClose, ACloseWhileAQuestionIsOpenEndsTheRunAfterTheAnswer) {
  Program chess("close_question");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["QuitRequested"], "0");
  const ProbedControl exit = probe.controls["bExit"];
  ASSERT_TRUE(Program::RetryUntil([&] { chess.Click(exit.centreX(), exit.centreY()); },
                                  [&] { return !chess.ReadProbe(false).modal.empty(); }, 5s))
      << "no question";
  chess.CloseWindow();
  chess.Picture("question");
  // No: the focus goes from the default Yes to No, which Return presses.
  chess.Key(XK_Tab);
  chess.Key(XK_Return);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  EXPECT_EQ(chess.SettingsValues(), 29);
}

}  // namespace
}  // namespace korvane::test
