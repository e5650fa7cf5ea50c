// The program's keys, mouse, layout and window mode as a player meets them: the 2D board in its
// frame left of the control panel, re-centred when Space hides the panel; the 3D camera moved by
// held keys and brought back by Home, turned by a right-button drag that wraps at the view's
// edge; and a game played in window mode, whose thread messages still arrive after the switch.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

bool Dark(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() + c.green() + c.blue() < 60;
}

// Mean difference of two pictures over a rectangle, 0 to 255.
double Difference(const QImage& a, const QImage& b, const ProbedControl& r) {
  double sum = 0;
  int n = 0;
  for (int y = r.top; y < r.top + r.height; y += 4)
    for (int x = r.left; x < r.left + r.width; x += 4) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
      ++n;
    }
  return n ? sum / (3.0 * n) : 0;
}

// 2D on the test screen (1024 x 768): the board of 65-pixel squares in its 40-pixel frame,
// centred left of the control panel; Space hides the panel and the board re-centres; Space
// brings it back.
TEST(ProgramInput, TheTwoDBoardFitsAndSpaceTogglesTheControlPanel) {
  Program program("layout2d");
  program.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\n");
  ASSERT_TRUE(program.Start()) << program.Output();
  Probe probe = program.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const ProbedControl board = probe.controls["Brett2D"], left = probe.controls["ImgBorderl"],
                      bottom = probe.controls["ImgBorderu"], panel = probe.controls["pControl"];
  EXPECT_EQ(board.width, 520);
  EXPECT_EQ(left.width, 40);
  EXPECT_EQ(bottom.height, 40);
  EXPECT_EQ(panel.width, 166);
  EXPECT_EQ(board.left, (Program::kScreen.width - 166 - 520) / 2);
  EXPECT_EQ(board.top, (Program::kScreen.height - 520) / 2);
  EXPECT_EQ(left.left, board.left - 40);
  EXPECT_EQ(bottom.top, board.top + board.height);
  // The strips are drawn (the first paint may come a little after the loop starts).
  QImage shown;
  EXPECT_TRUE(Program::WaitFor(
      [&] {
        shown = program.Picture("with_panel");
        return !Dark(shown, left.centreX(), left.centreY()) && !Dark(shown, bottom.centreX(), bottom.centreY());
      },
      15s))
      << "the left and bottom strips are not drawn";

  program.Key(XK_space);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["pControl"].width == 0; }, 10s))
      << "Space did not hide the control panel";
  EXPECT_EQ(probe.controls["Brett2D"].left, (Program::kScreen.width - 520) / 2) << "the board re-centres";
  program.Picture("without_panel");

  program.Key(XK_space);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["pControl"].width == 166; }, 10s));
  EXPECT_EQ(probe.controls["Brett2D"].left, board.left);
  program.CloseWindow();
  EXPECT_EQ(program.WaitForEnd(), 0) << program.Output();
}

// 3D: a knight moved by mouse is answered; held arrow keys and "A" move the camera, Home brings
// the first view back; a right-button drag to the left edge puts the pointer near the right edge
// and the view keeps turning.
TEST(ProgramInput, TheCameraFollowsKeysAndTheRightButtonWrapsAtTheEdge) {
  Program program("camera");
  // On a loaded machine the frames may come slowly enough for the low-frame-rate question, whose
  // box would wait for an answer; this test is about the camera.
  program.WriteSettings("[Software\\Korvane\\30]\nAskLowFrameRate=0\n");
  ASSERT_TRUE(program.Start()) << program.Output();
  Probe probe = program.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << program.Output();
  const ProbedControl view = probe.controls["pOut"];
  program.WaitCameraSettled();
  // A move by mouse on the 3D board: the knight taken up on g1, carried, put down on f3; the
  // computer answers.
  probe = program.ReadProbe();
  const auto g1 = probe.cells["g1"], f3 = probe.cells["f3"];
  const std::string start = probe["Board"];
  program.Click(g1.first, g1.second);
  for (int step = 1; step <= 4; ++step)
    program.Move(g1.first + (f3.first - g1.first) * step / 4, g1.second + (f3.second - g1.second) * step / 4);
  program.WaitPointerDrawn(f3.first, f3.second);  // a frame or two with the knight in hand
  program.Picture("camera_carried");
  program.Click(f3.first, f3.second);
  std::string now;
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        Probe p = program.ReadProbe();
        now = p["Board"];
        return now.substr(0, 17) != "rnbqkbnr/pppppppp" && p["SideToMove"] == "1" && p["IsThinking"] == "0";
      },
      60s))
      << "the position: " << now;
  EXPECT_NE(now.find("5N2/PPPPPPPP/RNBQKB1R"), std::string::npos) << now;

  program.Move(view.centreX(), view.top + 30);
  program.WaitCameraSettled();
  const QImage first = program.Picture("camera_first");

  // The keys are held until the view has moved, however slow the frames are.
  program.Hold(XK_Left, true);
  program.Hold(XK_a, true);
  QImage moved;
  program.WaitForPicture("camera_moved", [&](const QImage& shot) { return Difference(first, shot, view) > 15.0; },
                       moved);
  program.Hold(XK_a, false);
  program.Hold(XK_Left, false);
  EXPECT_GT(Difference(first, moved, view), 15.0) << "the held keys moved the camera";

  program.Key(XK_Home);
  QImage back;
  program.WaitForPicture("camera_home", [&](const QImage& shot) { return Difference(first, shot, view) < 5.0; }, back);
  EXPECT_LT(Difference(first, back, view), 5.0) << "Home brings the first view back";

  // The right-button drag: to the left edge, where the pointer jumps to the right edge.
  const int y = view.centreY();
  program.Move(view.left + 300, y);
  program.Press(3, true);
  for (int x = 280; x >= 4; x -= 23) program.Move(view.left + x, y);  // the last step at x = 4
  // The program takes the move at its next pass (after a frame), then moves the pointer.
  EXPECT_TRUE(Program::WaitFor([&] { return program.Pointer().first > view.left + view.width - 20; }))
      << "the pointer did not wrap to the right edge: " << program.Pointer().first;
  const auto pointer = program.Pointer();
  const int px = pointer.first, py = pointer.second;  // plain names: lambdas below use px
  EXPECT_EQ(py, y);
  const auto e2 = program.ReadProbe().cells["e2"];
  const QImage wrapped = program.Picture("camera_wrapped");
  // The turn goes on from the right edge: the button is held and the pointer moved on in steps
  // until the camera has turned on.
  int step = 0;
  EXPECT_TRUE(Program::RetryUntil([&] { program.Move(px - 20 * (1 + step++ % 6), y); },
                                  [&] { return program.ReadProbe().cells["e2"] != e2; }, 300ms))
      << "the camera stood still";
  program.Press(3, false);
  QImage turned;
  program.WaitForPicture("camera_turned_on", [&](const QImage& shot) { return Difference(wrapped, shot, view) > 5.0; },
                       turned);
  EXPECT_GT(Difference(wrapped, turned, view), 5.0) << "the view keeps turning after the wrap";
  program.CloseWindow();
  EXPECT_EQ(program.WaitForEnd(), 0) << program.Output();
}

// Window mode from the settings: the window gets its frame (the client area loses the caption
// and the frames), pictures at several sizes, and a move against the computer is answered
// after the switch (the thinking thread's report reaches the window).
TEST(ProgramInput, InWindowModeTheComputersReplyArrives) {
  Program program("windowed");
  program.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nFenstermodus=1\n");
  ASSERT_TRUE(program.Start()) << program.Output();
  Probe probe = program.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  // The frame is laid out once the window is mapped with it, which a busy machine may show later.
  EXPECT_TRUE(Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["p2D"].height < 1024; }))
      << "the caption and frames take no part: the panel is " << probe.controls["p2D"].height << " high";
  program.Picture("window_full");
  program.PlaceWindow(0, 0, 1024, 768);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["p2D"].width == 1024 - 166; }, 10s));
  EXPECT_EQ(probe.controls["Brett2D"].width, 520);
  program.Picture("window_1024");
  program.PlaceWindow(0, 0, 640, 480);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["p2D"].width == 640 - 166; }, 10s));
  EXPECT_EQ(probe.controls["Brett2D"].width, 8 * 45) << "the board shrinks to fit 480 pixels";
  program.Picture("window_640");

  const std::string start = probe["Board"];
  const ProbedControl board = probe.controls["Brett2D"];
  const int square = board.width / 8;
  program.Drag(board.left + 4 * square + square / 2, board.top + 6 * square + square / 2,
             board.left + 4 * square + square / 2, board.top + 4 * square + square / 2);
  std::string now;
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        Probe p = program.ReadProbe();
        now = p["Board"];
        return now != start && p["PlayerToMove"] == "0" && p["SideToMove"] == "1" && p["IsThinking"] == "0" &&
               now.substr(0, 17) != "rnbqkbnr/pppppppp";
      },
      60s))
      << "the position: " << now;
  program.Picture("window_answered");
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForEnd(), 0) << program.Output();
}

}  // namespace
}  // namespace korvane::test
