// The older program's mouse and close requests as a player meets them on a desktop with a window
// manager: a move by mouse at the start view, the pointer resting on the control panel while the
// camera stays, and a close asked for while a question is open, by the window manager or by a
// signal, ends the run.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/d3d8_app/older_program.h"

namespace korvane::test {
namespace {

// A question about slow frames (no settings file: it may come on a busy machine; no other
// question is open where this is called) is answered No, so it takes none of the test's clicks.
void AnswerSlowFrames(Program& older) {
  if (!older.ReadProbe(false).modal.empty()) older.Key(XK_Escape);
}

// The run ended as the exit button ends it: status 0, section "Default" written.
void ExpectEnded(Program& older) {
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(older.SettingsValues("Default"), 29);
}

// The program with no settings file under a window manager, in the start view with the camera
// at rest; the probe of that moment.
Probe StartAtTheStartView(Program& older) {
  EXPECT_TRUE(older.StartWindowManager());
  EXPECT_TRUE(older.Start()) << older.Output();
  EXPECT_EQ(older.WaitPlaying()["QuitRequested"], "0") << older.Output();
  QImage shot;
  EXPECT_TRUE(older.WaitForPicture("start", TableSceneShown, shot)) << "the table scene never showed";
  AnswerSlowFrames(older);
  older.WaitCameraSettled();
  return older.ReadProbe();
}

// A move by mouse: the figure taken at its top point (where it is seen), set down on the
// target's cell; then the computer's reply. False when the figure is not seen.
bool PlayByMouse(Program& older, const std::string& from, const std::string& to, const std::string& squares) {
  Probe probe = older.ReadProbe();
  const Probe::Figure figure = probe.figures[from];
  EXPECT_GT(figure.code, 0) << "no white figure on " << from;
  if (figure.topX < 0) return false;
  const auto target = probe.cells[to];
  AnswerSlowFrames(older);
  older.Click(figure.topX, figure.topY);
  older.Move((figure.topX + target.first) / 2, (figure.topY + target.second) / 2);
  older.Click(target.first, target.second);
  EXPECT_TRUE(older.WaitProbe(
      [&](Probe& p) {
        return p["Moves"].rfind(squares + " ", 0) == 0 && p["IsThinking"] == "0" && p["AnimationAwaited"] == "0";
      },
      HangBound, korvane::test::SourcePlace::current(), false))
      << from << "-" << to << " and the reply were not played: " << older.ReadProbe(false)["Moves"];
  return true;
}

// The pointer resting on the control panel (its moves arrive in the 3D view's coordinates,
// beyond the view's width) turns nothing; a move by mouse; "Start a new game?" closed by the
// window manager and then answered No still ends the run.
TEST(OlderProgramInput, ThePointerOnThePanelTurnsNothingAndACloseDuringAQuestionEndsTheRun) {
  Program older("d3d8_input", "chess-d3d8");
  Probe probe = StartAtTheStartView(older);
  const auto e2 = probe.cells["e2"];
  const ProbedControl panel = probe.controls["pControl"];
  const ProbedControl view = probe.controls["pOut"];
  ASSERT_GT(panel.width, 0);
  ASSERT_EQ(view.left + view.width, panel.left) << "the panel lies right of the view";
  // Beside the view's right edge, and on a command button.
  const ProbedControl neu = probe.controls["btNeu"];
  for (const auto& [x, y] : {std::pair{panel.left + 2, panel.centreY()}, std::pair{neu.centreX(), neu.centreY()}}) {
    older.Move(x, y);
    older.WaitPointerDrawn(x, y);
    older.WaitFrames(20);
    probe = older.ReadProbe(false);
    EXPECT_EQ(probe["CameraMoving"], "0") << "the pointer at " << x << "," << y << " moves the camera";
    EXPECT_EQ(probe.cells["e2"], e2) << "the pointer at " << x << "," << y << " turned the board";
  }
  older.Picture("pointer_on_panel");

  ASSERT_TRUE(PlayByMouse(older, "g1", "f3", "27-46")) << "g1's knight is not seen at the start view";
  older.Picture("after_reply");
  // "Start a new game?" (F1); the window manager's close comes while it is open; No keeps the
  // game, and the run ends.
  ASSERT_TRUE(Program::RetryUntil([&] { older.Key(XK_F1); }, [&] { return !older.ReadProbe(false).modal.empty(); }, 5s))
      << "no question";
  older.Picture("question");
  older.CloseWindow();
  EXPECT_FALSE(older.ReadProbe(false).modal.empty()) << "the question waits for its answer";
  older.Key(XK_Escape);
  ExpectEnded(older);
}

// e2-e4 by mouse at the start view with the default settings. The pawn stands behind the king
// there, unseen from the start view, until the view is fitted to show it.
TEST(OlderProgramInput, DISABLED_EToEFourByMouseAtTheStartView) {
  Program older("d3d8_input_e4", "chess-d3d8");
  StartAtTheStartView(older);
  EXPECT_TRUE(PlayByMouse(older, "e2", "e4", "35-55")) << "e2's pawn is not seen at the start view";
  older.Picture("after_reply");
}

// A signal to end while the exit button's question is open ends the run without an answer.
TEST(OlderProgramInput, ASignalDuringAQuestionEndsTheRun) {
  Program older("d3d8_input_signal", "chess-d3d8");
  Probe probe = StartIntoTheTable(older, "table");
  const ProbedControl exit = probe.controls["bExit"];
  ASSERT_TRUE(Program::RetryUntil([&] { older.Click(exit.centreX(), exit.centreY()); },
                                  [&] { return !older.ReadProbe(false).modal.empty(); }, 5s))
      << "no question";
  older.Signal(SIGTERM);
  ExpectEnded(older);
}

}  // namespace
}  // namespace korvane::test
