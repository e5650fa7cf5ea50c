// The program from start to end, as a player meets it: the splash, the 2D board where 3D is not
// available, the 3D view, a dragged move answered by the computer, and the three endings (the
// exit button, the window manager's close, SIGTERM), each writing the settings.
#include <sstream>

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
  // The engine's notice that no device could be made, over the splash, answered with Return until
  // the main loop runs. The probe can be asked only once the main window has been shown (its
  // signal would end the program before): until then the splash is pictured every 1.5 s, and
  // Return is struck only once it has been seen, so that it cannot close a notice not yet
  // pictured. The window is shown for a moment before the splash's start too, so its showing
  // alone does not mean the start has ended.
  bool noticeSeen = false;
  Probe probe;
  const bool started = Program::WaitFor(
      [&] {
        const bool asked = chess.MainWindow() != 0;
        if (asked && Program::Started(probe = chess.ReadProbe())) return true;
        if (asked && probe.modal.empty()) return false;  // the start goes on
        if (!noticeSeen) {
          if (!asked) std::this_thread::sleep_for(1500ms);
          noticeSeen = !Dark(chess.Picture("splash"), 640, 300);  // the splash's sky, 632 x 453 centred
        }
        if (noticeSeen || asked) chess.Key(XK_Return);
        return false;
      },
      60s);
  ASSERT_TRUE(started) << chess.Output();
  EXPECT_TRUE(noticeSeen) << "no splash on the screen while 3D started";
  ASSERT_FALSE(probe.values.empty()) << "the probe did not answer";
  // A Return that was meant for the notice but reached the main window hid the control panel
  // (Enter shows and hides it): Space brings it back.
  for (int i = 0; i < 5 && (probe = chess.ReadProbe()).controls["pControl"].width == 0; ++i) {
    chess.Key(XK_space);
    Program::WaitFor([&] { return chess.ReadProbe().controls["pControl"].width != 0; });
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
  // The board at the view's centre, once the first frames are shown (later under load).
  EXPECT_TRUE(Program::WaitFor(
      [&] { return !Dark(chess.Picture("view"), view.centreX(), view.centreY() + view.height / 10); }, 30s))
      << "the 3D board is drawn";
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

// Saved games as a player keeps them (2D): after two moves F4 opens the file panel; a name with a
// blank and a comment are typed (the blank hides no control panel), "Save game" says "Game saved!"
// with the new line listed; after a further move a double click on that line brings the saved
// position back; after a restart the list holds "autosave" and "first game", and "Delete game",
// "Yes" takes the line away.
TEST(Program, AGameIsSavedListedLoadedAndDeletedThroughTheFilePanel) {
  Program chess("files");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const ProbedControl board = probe.controls["Brett2D"];
  const int square = board.width / 8;
  // White's move and the computer's reply, with the automatic save after it.
  auto plies = [](Probe& p) {
    std::istringstream words(p["Moves"]);
    int n = 0;
    for (std::string word; words >> word;) ++n;
    return n;
  };
  auto move = [&](int file0, int rank0, int file1, int rank1) {
    Probe start = chess.ReadProbe();
    const int before = plies(start);
    chess.Drag(board.left + file0 * square + square / 2, board.top + (8 - rank0) * square + square / 2,
               board.left + file1 * square + square / 2, board.top + (8 - rank1) * square + square / 2);
    std::string now;
    const bool answered = Program::WaitFor(
        [&] {
          Probe p = chess.ReadProbe();
          now = p["Board"];
          // The move and the reply both in the list (the board alone may show the move before
          // the side to move has changed).
          return plies(p) == before + 2 && p["SideToMove"] == "1" && p["PlayerToMove"] == "0" &&
                 p["IsThinking"] == "0";
        },
        60s);
    EXPECT_TRUE(answered) << "the position: " << now;
    return now;
  };
  auto type = [&](const std::string& text) {
    for (char c : text) chess.Key(c == ' ' ? XK_space : KeySym(XK_a + (c - 'a')));
  };
  auto open = [&] {
    // F4 is refused while the reply's move is still being shown; pressed again, it only opens.
    EXPECT_TRUE(Program::RetryUntil([&] { chess.Key(XK_F4); },
                                    [&] { return (probe = chess.ReadProbe()).controls["pFile"].visible; }, 5s))
        << "F4 did not open the file panel";
  };
  // The centre of a line of the list.
  auto line = [&](int i) {
    const ProbedControl list = probe.controls["lbFiles"];
    return std::pair<int, int>{list.left + 60, list.top + 2 + i * list.row + list.row / 2};
  };

  const std::string saved = move(4, 2, 4, 4);
  ASSERT_TRUE(Program::WaitFor([&] { return std::filesystem::is_regular_file(chess.Home() / "autosave.sav"); }, 20s));
  open();
  chess.Picture("panel");
  const ProbedControl name = probe.controls["Edit1"], comment = probe.controls["Edit2"];
  chess.Click(name.centreX(), name.centreY());
  type("first game");
  chess.Click(comment.centreX(), comment.centreY());
  type("two moves");
  Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["Edit2"].text == "two moves"; });
  EXPECT_EQ(probe.controls["Edit1"].text, "first game");
  EXPECT_EQ(probe.controls["pControl"].width, 166) << "the blank hid the control panel";
  const ProbedControl save = probe.controls["btSave"];
  chess.Click(save.centreX(), save.centreY());
  // In 2D the notice is a box; the list behind it already holds the new line.
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe())["LastNotice"] == "Game saved!"; }, 20s))
      << "no notice";
  // The box shown for the picture.
  chess.WaitProbe([](Probe& p) { return !p.modal.empty(); }, 20s, SourcePlace::current(), false);
  EXPECT_NE(probe.controls["lbFiles"].text.find("first game.sav : "), std::string::npos) << probe.controls["lbFiles"].text;
  EXPECT_NE(probe.controls["lbFiles"].text.find("    two moves"), std::string::npos) << probe.controls["lbFiles"].text;
  chess.Picture("saved");
  chess.Key(XK_Return);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; }, 10s));
  EXPECT_TRUE(std::filesystem::is_regular_file(chess.Home() / "first game.sav"));

  // A further move, then the saved game brought back by a double click on its line.
  EXPECT_NE(move(3, 2, 3, 4), saved);
  open();
  EXPECT_EQ(probe.controls["lbFiles"].text.rfind("autosave.sav : ", 0), 0u) << "autosave first, by name";
  const auto [x, y] = line(1);
  chess.DoubleClick(x, y);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; }, 10s))
      << "the double click did not load";
  EXPECT_EQ(probe["Board"], saved);
  EXPECT_EQ(probe["GameStarted"], "0");
  chess.Picture("loaded");
  chess.CloseWindow();
  ASSERT_EQ(chess.WaitForEnd(), 0) << chess.Output();

  // A new run lists both games; the saved one is deleted after its question.
  ASSERT_TRUE(chess.Start()) << chess.Output();
  probe = chess.WaitPlaying();
  open();
  std::string lines = probe.controls["lbFiles"].text;
  EXPECT_EQ(lines.rfind("autosave.sav : ", 0), 0u) << lines;
  EXPECT_NE(lines.find(" | first game.sav : "), std::string::npos) << lines;
  const auto [x1, y1] = line(1);
  chess.Click(x1, y1);
  Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["Edit1"].text == "first game"; });
  EXPECT_EQ(probe.controls["Edit1"].text, "first game");
  const ProbedControl remove = probe.controls["btDelete"];
  chess.Click(remove.centreX(), remove.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).modal.empty(); }, 20s)) << "no question";
  chess.Picture("delete");
  chess.Key(XK_Return);  // "Yes" is the default button
  ASSERT_TRUE(Program::WaitFor(
      [&] { return (probe = chess.ReadProbe()).controls["lbFiles"].text.find("first game") == std::string::npos; },
      10s))
      << probe.controls["lbFiles"].text;
  EXPECT_FALSE(std::filesystem::exists(chess.Home() / "first game.sav"));
  EXPECT_TRUE(probe.controls["pFile"].visible);
  chess.Key(XK_Escape);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; }, 10s));
  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
