// What a player meets in the main window of the running program: one Esc press does one thing,
// whatever had the keyboard before it (a list, a text box, the chat, help); window mode switched
// on while running leaves room for the title bar and centres the options panel again.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <tuple>
#include <vector>
#include <thread>

#include "app/saved_game.h"
#include "tests/app/program_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

bool ColumnShown(Probe& probe) { return probe.controls["pControl"].width > 0; }

// Each Esc below closes what is open and leaves the command column where it was; the press
// after the help window closed hides the column once (a second action would show it again).
TEST(ProgramWindow, OneEscPressDoesOneThing) {
  Program chess("escape");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  // Waits until `open` holds (and then for the press to have been handled whole).
  auto waitFor = [&](auto condition, const char* what) {
    const bool met = Program::WaitFor([&] { return condition(probe = chess.ReadProbe()); }, 30s);
    EXPECT_TRUE(met) << "waited 30 s for: " << what;
    std::this_thread::sleep_for(300ms);
    probe = chess.ReadProbe();
    return met;
  };
  auto panelShown = [](const char* name) { return [name](Probe& p) { return p.controls[name].visible; }; };
  auto panelHidden = [](const char* name) { return [name](Probe& p) { return !p.controls[name].visible; }; };

  // The level list opened and a level picked, then Esc.
  chess.Key(XK_F3);
  ASSERT_TRUE(waitFor(panelShown("pOptionen"), "the options panel"));
  const ProbedControl level = probe.controls["cbSchwierigkeit"];
  chess.Click(level.centreX(), level.centreY());
  ASSERT_TRUE(waitFor([](Probe& p) { return p.controls["cbSchwierigkeit"].dropped; }, "the level list to open"));
  chess.Key(XK_Home);
  chess.Key(XK_Down);
  chess.Key(XK_Return);
  ASSERT_TRUE(waitFor([](Probe& p) { return !p.controls["cbSchwierigkeit"].dropped; }, "the level list to close"));
  chess.Key(XK_Escape);
  ASSERT_TRUE(waitFor(panelHidden("pOptionen"), "the options panel to close"));
  EXPECT_TRUE(ColumnShown(probe)) << "Esc after a list also hid the command column";
  chess.Picture("options_closed");

  // Typing in the file panel's name box, then Esc.
  chess.Key(XK_F4);
  ASSERT_TRUE(waitFor(panelShown("pFile"), "the file panel"));
  const ProbedControl name = probe.controls["Edit1"];
  chess.Click(name.centreX(), name.centreY());
  chess.Key(XK_a);
  chess.Key(XK_Escape);
  ASSERT_TRUE(waitFor(panelHidden("pFile"), "the file panel to close"));
  EXPECT_TRUE(ColumnShown(probe)) << "Esc in the name box also hid the command column";

  // The chat panel, then Esc.
  chess.Key(XK_F6);
  ASSERT_TRUE(waitFor(panelShown("pNachricht"), "the chat panel"));
  chess.Key(XK_Escape);
  ASSERT_TRUE(waitFor(panelHidden("pNachricht"), "the chat panel to close"));
  EXPECT_TRUE(ColumnShown(probe)) << "Esc in the chat panel also hid the command column";

  // Help closed by Esc; the next Esc hides the column, once.
  const ProbedControl help = probe.controls["btHelp"];
  chess.Click(help.centreX(), help.centreY());
  ASSERT_TRUE(waitFor([](Probe& p) { return HelpOpen(p); }, "the help window"));
  chess.Key(XK_Escape);
  ASSERT_TRUE(waitFor([](Probe& p) { return !HelpOpen(p); }, "the help window to close"));
  EXPECT_TRUE(ColumnShown(probe)) << "the Esc that closed help also hid the command column";
  chess.Key(XK_Escape);
  EXPECT_TRUE(waitFor([](Probe& p) { return !ColumnShown(p); }, "Esc to hide the command column"));
  chess.Picture("column_hidden");

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// Full screen, then window mode from the options panel: the client area moves down by at least a
// title bar's height inside the screen, and the panel stands in the middle of the new window
// (left of the command column).
TEST(ProgramWindow, WindowModeSwitchedOnLeavesRoomForTheTitleBar) {
  Program chess("window_mode", "chess", Program::kLargeScreen);
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(chess.ClientArea().top, 0);
  chess.Key(XK_F3);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pOptionen"].visible; }, 30s))
      << "waited 30 s for the options panel";
  chess.Picture("full_screen");
  const ProbedControl windowed = probe.controls["btWindowed"];
  chess.Click(windowed.centreX(), windowed.centreY());
  ProbedControl client;
  ASSERT_TRUE(Program::WaitFor([&] { return (client = chess.ClientArea()).top > 0; }, 30s))
      << "waited 30 s for the window to move; it stays at " << client.left << "," << client.top;
  // The panel laid out anew in the window's new size: in its middle once the move is taken whole.
  Program::WaitFor([&] {
    client = chess.ClientArea();
    probe = chess.ReadProbe(false);
    const ProbedControl options = probe.controls["pOptionen"], column = probe.controls["pControl"];
    return options.visible &&
           std::abs(options.left - client.left - (client.width - column.width - options.width) / 2) <= 1 &&
           std::abs(options.top - client.top - (client.height - options.height) / 2) <= 1;
  });
  chess.Picture("windowed");
  // Room for a title bar and the frame above the client area, all of it on the screen.
  EXPECT_GE(client.top, 19 + 4);
  EXPECT_GE(client.left, 0);
  EXPECT_LE(client.top + client.height, chess.Screen().height);
  EXPECT_LE(client.left + client.width, chess.Screen().width);
  const ProbedControl options = probe.controls["pOptionen"], column = probe.controls["pControl"];
  ASSERT_TRUE(options.visible);
  EXPECT_NEAR(options.left - client.left, (client.width - column.width - options.width) / 2, 1);
  EXPECT_NEAR(options.top - client.top, (client.height - options.height) / 2, 1);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// Saved games as a player finds them in the file panel: one left with the computer to move is
// played on once loaded; one whose moves break off is loaded up to the fault, says which file
// stopped at which move, and the panel closes over what was loaded.
TEST(ProgramWindow, LoadedGamesGoOnAndAHalfReadOneSaysWhereItStopped) {
  Program chess("loading");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nLevel=1\n");
  app::TSavedGame stranded;
  stranded.PGNText = "1. e4 e5 2. Nf3 *";
  stranded.Players = {chess::TPlayer{"White", false, 1}, chess::TPlayer{"Black", true, -1}};
  stranded.PlayerToMove = 1;
  stranded.SideToMove = -1;
  stranded.EngineSide = -1;
  app::TSavedGame broken = stranded;
  broken.PGNText = "1. e4 e5 2. Nf3 Ke7 3. Qxh8 *";
  broken.Players[1].IsComputer = false;
  broken.PlayerToMove = 0;
  broken.SideToMove = broken.EngineSide = 1;
  std::ofstream(chess.Home() / "a broken.sav", std::ios::binary) << app::EncodeSavedGame(broken);
  std::ofstream(chess.Home() / "b stranded.sav", std::ios::binary) << app::EncodeSavedGame(stranded);
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  auto load = [&](int line) {
    chess.Key(XK_F4);
    ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pFile"].visible; }, 30s))
        << "waited 30 s for the file panel";
    const ProbedControl list = probe.controls["lbFiles"];
    chess.DoubleClick(list.left + 60, list.top + 2 + line * list.row + list.row / 2);
  };

  load(1);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; }, 30s))
      << "waited 30 s for the load";
  EXPECT_TRUE(Program::WaitFor(
      [&] { return (probe = chess.ReadProbe())["SideToMove"] == "1" && probe["IsThinking"] == "0"; }, 60s))
      << "waited 60 s for the computer's reply to the loaded game; side to move " << probe["SideToMove"];
  chess.Picture("stranded_answered");

  load(0);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).modal.empty(); }, 30s))
      << "waited 30 s for the message";
  const std::string message = probe.modal[0];
  EXPECT_NE(message.find("\"a broken.sav\""), std::string::npos) << message;
  EXPECT_NE(message.find("move 3. (\"Qxh8\")"), std::string::npos) << message;
  chess.Picture("broken_message");
  chess.Key(XK_Return);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).modal.empty(); }, 30s));
  EXPECT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; }, 30s))
      << "the file panel stays over the loaded moves";
  EXPECT_EQ(probe["Board"].rfind("rnbq1bnr/ppppkppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R", 0), 0u) << probe["Board"];
  chess.Picture("broken_loaded");
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

double Luma(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

// The middle tone of a small square of pixels around (x, y): a piece's body, not its outline.
double PieceLuma(const QImage& image, int x, int y) {
  std::vector<double> tones;
  for (int dy = -8; dy <= 8; dy += 2)
    for (int dx = -8; dx <= 8; dx += 2) tones.push_back(Luma(image, x + dx, y + dy));
  std::nth_element(tones.begin(), tones.begin() + std::ptrdiff_t(tones.size() / 2), tones.end());
  return tones[tones.size() / 2];
}

// The materials whose sides were hard to tell apart: on the 2D board Silver and Gold show a dark
// black king beside a light white one; in 3D the Classical black pieces with reflections stay dark.
TEST(ProgramWindow, MaterialsTellTheSidesApart) {
  struct Case {
    const char* name;
    const char* settings;
  };
  std::vector<Case> cases = {Case{"silver_2d", "Environment=0\nTexFig=6\n"},
                             Case{"classical_3d", "Environment=1\nTexFig=0\nReflections=1\nAskLowFrameRate=0\n"}};
  // Gold takes the same 2D path as Silver with another picture: under the sanitizers one will do.
  if (!UnderSanitizers) cases.push_back(Case{"gold_2d", "Environment=0\nTexFig=7\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program chess(std::string("material_") + c.name, "chess", Program::kLargeScreen);
    chess.WriteSettings(std::string("[Software\\Korvane\\30]\n") + c.settings);
    ASSERT_TRUE(chess.Start()) << chess.Output();
    Probe probe = chess.WaitPlaying();
    int wx = 0, wy = 0, bx = 0, by = 0;
    if (probe["Mode3D"] == "1") {
      chess.WaitCameraSettled();
      probe = chess.ReadProbe();
      // The kings stand on their cells; their bodies rise a little above the cell centres.
      std::tie(wx, wy) = probe.cells["e1"];
      std::tie(bx, by) = probe.cells["e8"];
      wy -= 12;
      by -= 8;
    } else {
      const ProbedControl board = probe.controls["Brett2D"];
      const int square = board.width / 8;
      wx = bx = board.left + 4 * square + square / 2;
      wy = board.top + 7 * square + square / 2;
      by = board.top + square / 2;
    }
    QImage shot;
    // Until both kings are drawn (the window can show black before its first frame).
    chess.WaitForPicture("kings", [&](const QImage& now) {
      return !now.isNull() && PieceLuma(now, wx, wy) > 0 && PieceLuma(now, bx, by) > 0;
    }, shot);
    ASSERT_FALSE(shot.isNull());
    const double white = PieceLuma(shot, wx, wy), black = PieceLuma(shot, bx, by);
    EXPECT_GT(white - black, 40) << "white king " << white << " at " << wx << "," << wy << ", black king " << black
                                 << " at " << bx << "," << by;
    chess.Signal(SIGTERM);
    EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  }
}

}  // namespace
}  // namespace korvane::test
