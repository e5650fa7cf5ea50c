// Position set-up in the running program. On the 2D board: F2 empties the board and shows the
// set-up panel, the piece buttons place kings and a pawn, OK plays on from that position, and the
// pawn dragged to the last rank asks for its piece in the promotion dialog. In 3D: the figures
// chosen on the panel are carried to their squares by mouse and stand there upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// The 2D board's squares on the screen, White below.
struct Squares {
  ProbedControl board;
  std::pair<int, int> operator()(int file, int rank) const {
    const int square = board.width / 8;
    return {board.left + file * square + square / 2, board.top + (8 - rank) * square + square / 2};
  }
};

void ClickControl(Program& chess, const char* name) {
  const ProbedControl c = chess.ReadProbe().controls[name];
  ASSERT_TRUE(c.found && c.visible) << name;
  chess.Click(c.centreX(), c.centreY());
}

// A piece button of the set-up panel clicked, then waited for until it shows down (the piece in hand).
void TakePiece(Program& chess, const char* button) {
  ClickControl(chess, button);
  EXPECT_TRUE(chess.WaitProbe([&](Probe& p) { return p.controls[button].down; }, 20s, SourcePlace::current(), false))
      << button << " not down";
}

TEST(ProgramSetup, APositionSetUpOnTheTwoDBoardIsPlayedOnToAPromotion) {
  Program chess("setup");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const Squares at{probe.controls["Brett2D"]};

  chess.Key(XK_F2);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pSetFigures"].visible; }, 20s));
  EXPECT_EQ(probe["Board2D"].substr(0, 15), "8/8/8/8/8/8/8/8");
  // The twelve piece buttons stand side by side, none over another or outside the panel.
  const ProbedControl panel = probe.controls["pSetFigures"];
  for (const char* name : {"bSetWB", "bSetWK", "bSetSB", "bSetSK", "bSetPosCancel"}) {
    const ProbedControl b = probe.controls[name];
    EXPECT_TRUE(b.visible) << name;
    EXPECT_GE(b.left, panel.left) << name;
    EXPECT_LE(b.left + b.width, panel.left + panel.width) << name;
  }
  EXPECT_LE(probe.controls["bSetWK"].top + probe.controls["bSetWK"].height, probe.controls["bSetSB"].top);
  EXPECT_LE(probe.controls["bSetSK"].top + probe.controls["bSetSK"].height, probe.controls["SknLabel1"].top);
  chess.Picture("panel_empty");

  auto place = [&](const char* button, int file, int rank) {
    TakePiece(chess, button);
    const std::string before = chess.ReadProbe(false)["Board2D"];
    const auto [x, y] = at(file, rank);
    chess.Click(x, y);
    EXPECT_TRUE(chess.WaitProbe([&](Probe& p) { return p["Board2D"] != before; }, 20s, SourcePlace::current(), false))
        << button << " not placed: " << before;
  };
  place("bSetWK", 4, 1);
  place("bSetSK", 7, 8);
  place("bSetWB", 4, 7);
  Program::WaitFor([&] { return (probe = chess.ReadProbe())["Board2D"].substr(0, 19) == "7k/4P3/8/8/8/8/8/4K"; });
  EXPECT_EQ(probe["Board2D"].substr(0, 19), "7k/4P3/8/8/8/8/8/4K");
  chess.Picture("placed");

  ClickControl(chess, "bSetPosOk");
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pSetFigures"].visible; }, 20s))
      << probe["Board"];
  EXPECT_EQ(probe["Board"], "7k/4P3/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(probe["SideToMove"], "1");

  // e7-e8: the dialog offers White's four pieces; the knight is chosen by a click.
  {
    const auto [x0, y0] = at(4, 7);
    const auto [x1, y1] = at(4, 8);
    chess.Drag(x0, y0, x1, y1);
  }
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).modal.empty(); }, 20s));
  EXPECT_EQ(probe.modal.front(), "TFWandleUm Umwandlung");
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
    EXPECT_TRUE(probe.controls[name].visible) << name;
  for (const char* name : {"SpeedButton5", "SpeedButton6", "SpeedButton7", "SpeedButton8"})
    EXPECT_FALSE(probe.controls[name].visible) << name;
  chess.Picture("promotion_dialog");
  const ProbedControl knight = probe.controls["SpeedButton4"];
  chess.Click(knight.centreX(), knight.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).modal.empty(); }, 20s));
  // (The computer may have answered already: its king stands on h8 or next to it.)
  EXPECT_EQ(probe["Board"].substr(0, 2), "4N") << probe["Board"];
  EXPECT_EQ(probe["Board2D"].substr(0, 2), "4N") << "the 2D board shows the knight: " << probe["Board2D"];
  chess.Picture("promoted");

  // The computer answers; the knight stays.
  EXPECT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        return probe["SideToMove"] == "1" && probe["IsThinking"] == "0";
      },
      60s));
  EXPECT_EQ(probe["Board2D"].substr(0, 2), "4N") << probe["Board2D"];
  EXPECT_NE(probe["Board"].find("4K3"), std::string::npos) << probe["Board"];

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

TEST(ProgramSetup, FiguresChosenOnThePanelStandUprightWhereTheyAreDroppedInThreeD) {
  Program chess("setup3d");
  // A slow frame rate on a loaded machine would ask a question that waits for an answer.
  chess.WriteSettings("[Software\\Korvane\\30]\nAskLowFrameRate=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << chess.Output();
  chess.WaitCameraSettled();

  chess.Key(XK_F2);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pSetFigures"].visible; }, 20s));
  EXPECT_TRUE(probe.figures.empty()) << "set-up takes every figure off the board";
  chess.WaitFrames();  // the figures are out of sight from the next frame on
  chess.Picture("panel");

  // Each figure taken from the panel, carried over the board in steps and dropped on its cell.
  // Under the sanitizers the kings and the pawn carry the drop's code for both colours; the
  // queen and the bishops repeat it with other buttons.
  using Drop = std::pair<const char*, const char*>;
  const std::vector<Drop> drops =
      UnderSanitizers ? std::vector<Drop>{{"bSetWK", "e1"}, {"bSetSK", "e8"}, {"bSetWB", "a7"}}
                      : std::vector<Drop>{{"bSetWK", "e1"}, {"bSetSK", "e8"}, {"bSetWD", "d4"},
                                          {"bSetWL", "c1"}, {"bSetSL", "f8"}, {"bSetWB", "a7"}};
  const std::string placed = UnderSanitizers ? "4k3/P7/8/8/8/8/8/4K3" : "4kb2/P7/8/8/3Q4/8/8/2B1K3";
  for (const auto& [button, square] : drops) {
    TakePiece(chess, button);
    const auto cell = chess.ReadProbe().cells[square];
    const auto [px, py] = chess.Pointer();
    for (int step = 1; step <= 4; ++step)
      chess.Move(px + (cell.first - px) * step / 4, py + (cell.second - py) * step / 4);
    chess.WaitPointerDrawn(cell.first, cell.second);  // a frame with the figure in hand
    if (std::string(square) == "e8") chess.Picture("carried");
    chess.Click(cell.first, cell.second);
    const std::string at = square;  // a structured binding cannot be captured by every compiler
    ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).figures.count(at) == 1; }, 10s))
        << button << " was not dropped on " << square;
  }
  // Physics settles the figures for a moment: the probe is read until every one stands upright.
  Program::WaitFor([&] {
    probe = chess.ReadProbe();
    for (const auto& [button, square] : drops)
      if (!probe.figures.count(square) || probe.figures[square].up <= 0.95f) return false;
    return true;
  });
  EXPECT_EQ(probe["Board"].substr(0, probe["Board"].find(' ')), placed);
  for (const auto& [button, square] : drops) {
    ASSERT_EQ(probe.figures.count(square), 1u) << square;
    EXPECT_GT(probe.figures[square].up, 0.95f) << button << " on " << square << " does not stand upright";
  }
  chess.Picture("placed");

  ClickControl(chess, "bSetPosOk");
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).controls["pSetFigures"].visible; }, 20s));
  EXPECT_EQ(probe["Board"], placed + " w - - 0 1");
  EXPECT_EQ(probe.figures.size(), drops.size());
  chess.WaitFrames();
  chess.Picture("accepted");

  // a7-a8 by mouse: the promotion dialog stands over the running 3D view; the queen is chosen
  // and the pawn's figure becomes one.
  const auto a7 = probe.cells["a7"], a8 = probe.cells["a8"];
  chess.Click(a7.first, a7.second);
  chess.WaitPointerDrawn(a7.first, a7.second);  // the pawn taken up
  chess.Move(a8.first, a8.second);
  chess.Click(a8.first, a8.second);
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = chess.ReadProbe()).modal.empty(); }, 20s)) << probe["Board"];
  EXPECT_EQ(probe.modal.front(), "TFWandleUm Umwandlung");
  std::this_thread::sleep_for(300ms);
  chess.Picture("promotion_dialog");
  const ProbedControl queen = probe.controls["SpeedButton1"];
  chess.Click(queen.centreX(), queen.centreY());
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        return probe.modal.empty() && probe.figures.count("a8") && probe.figures["a8"].code == 5;
      },
      20s))
      << probe["Board"];
  // The move list's first move is the promotion to a queen (on a loaded machine the game may
  // have gone on by the time the figure is seen).
  EXPECT_EQ(probe["Moves"].substr(0, 7), "81-91=5")
      << probe["Board"] << " moves " << probe["Moves"] << " computer W" << probe["WhiteComputer"] << " B"
      << probe["BlackComputer"];
  chess.WaitFrames();  // the queen drawn for the picture
  chess.Picture("promoted");
  // The computer answers for Black, and White, the player's side, waits.
  EXPECT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        return probe["SideToMove"] == "1" && probe["IsThinking"] == "0";
      },
      60s))
      << probe["Moves"];
  // Time only can show that the computer does not move again for White: a pause.
  std::this_thread::sleep_for(2s);
  probe = chess.ReadProbe();
  EXPECT_EQ(std::count(probe["Moves"].begin(), probe["Moves"].end(), ' '), 1)
      << "the promotion and Black's answer only: " << probe["Moves"];
  EXPECT_EQ(probe["WhiteComputer"] + probe["BlackComputer"], "01");

  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
