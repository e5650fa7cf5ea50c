// Position set-up in the running program, on the 2D board: F2 empties the board and shows the
// set-up panel, the piece buttons place kings and a pawn, OK plays on from that position.
#include <gtest/gtest.h>

#include <thread>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

TEST(ProgramSetup, PiecesPlacedOnTheTwoDBoardBecomeTheGame) {
  Program chess("setup");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const ProbedControl board = probe.controls["Brett2D"];
  const int square = board.width / 8;
  auto centre = [&](int file, int rank) {  // White below
    return std::pair{board.left + file * square + square / 2, board.top + (8 - rank) * square + square / 2};
  };

  chess.Key(XK_F2);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).controls["pSetFigures"].visible; }, 20s));
  EXPECT_EQ(probe["Board"].substr(0, 15), "8/8/8/8/8/8/8/8");
  chess.Picture("setup_panel_empty");

  auto place = [&](const char* button, int file, int rank) {
    const ProbedControl b = chess.ReadProbe().controls[button];
    chess.Click(b.left + b.width / 2, b.top + b.height / 2);
    std::this_thread::sleep_for(300ms);
    const auto [x, y] = centre(file, rank);
    chess.Click(x, y);
    std::this_thread::sleep_for(300ms);
  };
  place("bSetWK", 4, 1);
  place("bSetSK", 4, 8);
  place("bSetWB", 4, 7);
  chess.Picture("setup_placed");

  const ProbedControl ok = chess.ReadProbe().controls["bSetPosOk"];
  chess.Click(ok.left + ok.width / 2, ok.top + ok.height / 2);
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        return !probe.controls["pSetFigures"].visible;
      },
      20s))
      << probe["Board"];
  EXPECT_EQ(probe["Board"], "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(probe["SideToMove"], "1");
  chess.Picture("setup_accepted");

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
