// The program from start to end, as a player meets it: the splash, the 2D board where 3D is not
// available, the 3D view, a dragged move answered by the computer, and the three endings (the
// exit button, the window manager's close, SIGTERM), each writing the settings.
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

bool Dark(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() + c.green() + c.blue() < 60;
}

// Without OpenGL the engine says so, the splash stays behind the notice, and the game comes up
// on the 2D board; the exit button's "Yes" ends it with the 29 default values written.
TEST(Program, WithoutThreeDTheTwoDBoardPlaysAndTheExitButtonEndsIt) {
  Program chess("2d");
  ASSERT_TRUE(chess.Start({{"QT_XCB_GL_INTEGRATION", "none"}}, false));
  // The engine's notice that no device could be made, over the splash.
  bool noticeSeen = false;
  const bool shown = Program::WaitFor(
      [&] {
        if (chess.MainWindow()) return true;
        if (!noticeSeen) {
          std::this_thread::sleep_for(1500ms);
          const QImage splash = chess.Picture("splash");
          noticeSeen = !Dark(splash, 640, 300);  // the splash's sky, 632 x 453 centred
        }
        chess.Key(XK_Return);
        return false;
      },
      60s);
  ASSERT_TRUE(shown) << chess.Output();
  EXPECT_TRUE(noticeSeen) << "no splash on the screen while 3D started";
  Probe probe = chess.ReadProbe();
  ASSERT_FALSE(probe.values.empty()) << "the probe did not answer";
  // A Return that was meant for the notice but reached the main window hid the control panel
  // (Enter shows and hides it): Space brings it back.
  for (int i = 0; i < 5 && (probe = chess.ReadProbe()).controls["pControl"].width == 0; ++i) {
    chess.Key(XK_space);
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_EQ(probe["Mode3D"], "0");
  EXPECT_EQ(probe.controls["pOut"].text, "3D mode not available");
  const ProbedControl board = probe.controls["Brett2D"];
  ASSERT_TRUE(board.visible);
  EXPECT_EQ(probe["Board"].substr(0, 43), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
  const QImage start = chess.Picture("start");
  EXPECT_FALSE(Dark(start, board.centreX(), board.centreY())) << "the board is drawn";
  EXPECT_FALSE(Dark(start, board.left - 20, board.centreY())) << "the frame's left strip is drawn";

  const ProbedControl exit = probe.controls["bExit"];
  ASSERT_TRUE(exit.visible);
  chess.Click(exit.centreX(), exit.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return !chess.ReadProbe().modal.empty(); }, 20s)) << "no question";
  chess.Picture("question");
  chess.Key(XK_Return);  // "Yes" is the default button
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  EXPECT_EQ(chess.SettingsValues(), 29);
}

// The 3D view: the board drawn, the camera still after its start (the cells' screen positions
// settle inside the view), and the window manager's close ends the run.
TEST(Program, TheThreeDViewStandsAndEndsByTheWindowManagersClose) {
  Program chess("3d");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << chess.Output();
  const ProbedControl view = probe.controls["pOut"];
  ASSERT_TRUE(view.visible);
  // A few frames, then the board at the view's centre.
  std::this_thread::sleep_for(1s);
  const QImage picture = chess.Picture("view");
  EXPECT_FALSE(Dark(picture, view.centreX(), view.centreY() + view.height / 10)) << "the 3D board is drawn";
  // The camera settles after its start; then the cells stand still.
  std::pair<int, int> e2, e4;
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        Probe p = chess.ReadProbe();
        const bool still = p.cells.count("e2") && p.cells["e2"] == e2 && p.cells["e4"] == e4;
        e2 = p.cells["e2"];
        e4 = p.cells["e4"];
        return still;
      },
      30s))
      << "the cells' positions do not settle";
  for (const auto& cell : {e2, e4}) {
    EXPECT_GT(cell.first, view.left);
    EXPECT_LT(cell.first, view.left + view.width);
    EXPECT_GT(cell.second, view.top);
    EXPECT_LT(cell.second, view.top + view.height);
  }
  EXPECT_LT(e4.second, e2.second) << "White plays from the bottom of the view";
  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  EXPECT_EQ(chess.SettingsValues(), 29);
}

// 2D by the stored settings: a pawn dragged from e2 to e4 is answered; SIGTERM then ends the run
// as the exit button does.
TEST(Program, ADraggedMoveIsAnsweredAndSigtermEndsTheRun) {
  Program chess("move");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const std::string start = probe["Board"];
  const ProbedControl board = probe.controls["Brett2D"];
  const int square = board.width / 8;
  auto centre = [&](int file, int rank, int& x, int& y) {  // White below
    x = board.left + file * square + square / 2;
    y = board.top + (8 - rank) * square + square / 2;
  };
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  centre(4, 2, x0, y0);
  centre(4, 4, x1, y1);
  chess.Drag(x0, y0, x1, y1);
  // The pawn on e4, then the computer's reply (the book answers at once, so the two changes may
  // come between two looks): White to move again, Black one move further, the game saved. Between
  // White's move and its hand-over the position has changed while White still seems to be on
  // move, so the wait is for Black's reply itself.
  std::string now;
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        Probe p = chess.ReadProbe();
        now = p["Board"];
        return now != start && now.rfind("rnbqkbnr/pppppppp/8/", 0) != 0 && p["PlayerToMove"] == "0" &&
               p["SideToMove"] == "1" && p["IsThinking"] == "0" &&
               std::filesystem::is_regular_file(chess.Home() / "autosave.sav");
      },
      60s))
      << "the position: " << now;
  std::vector<std::string> ranks;
  std::istringstream fields(now.substr(0, now.find(' ')));
  for (std::string rank; std::getline(fields, rank, '/');) ranks.push_back(rank);
  ASSERT_EQ(ranks.size(), 8u);
  EXPECT_EQ(ranks[4], "4P3") << "the dragged pawn stands on e4";
  EXPECT_EQ(ranks[6], "PPPP1PPP");
  EXPECT_NE(ranks[0] + "/" + ranks[1] + "/" + ranks[2], "rnbqkbnr/pppppppp/8") << "Black has answered";
  EXPECT_TRUE(std::filesystem::is_regular_file(chess.Home() / "autosave.sav")) << "the game saved itself for White";
  chess.Picture("answered");
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  EXPECT_EQ(chess.SettingsValues(), 29);
}

}  // namespace
}  // namespace korvane::test
