// The 2D board in the running program, as a player meets it: a drag to a square the piece cannot
// reach puts it back, and with teaching mode on (its default) a pressed knight shows its targets
// until the button is let go.
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

TEST(Program, TheTwoDBoardRefusesAnIllegalDragAndMarksTheTargetsOfAHeldKnight) {
  Program chess("board2d");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const std::string start = probe["Board"];
  const ProbedControl board = probe.controls["Brett2D"];
  ASSERT_TRUE(board.visible);
  const int square = board.width / 8;
  auto x = [&](char file) { return board.left + (file - 'a') * square + square / 2; };  // White below
  auto y = [&](char rank) { return board.top + ('8' - rank) * square + square / 2; };
  // The middle of a square as a player sees it (its mark, or its pattern and piece).
  auto middle = [&](const QImage& image, const char* name) {
    return image.copy(x(name[0]) - 6, y(name[1]) - 6, 12, 12);
  };
  const QImage before = chess.Picture("start");

  chess.Drag(x('e'), y('2'), x('e'), y('5'));
  std::this_thread::sleep_for(500ms);
  probe = chess.ReadProbe();
  EXPECT_EQ(probe["Board"], start) << "e2-e5 is no move";
  EXPECT_EQ(probe["PlayerToMove"], "0");
  const QImage refused = chess.Picture("illegal");
  EXPECT_EQ(middle(refused, "e2"), middle(before, "e2")) << "the pawn is back on e2";
  EXPECT_EQ(middle(refused, "e5"), middle(before, "e5"));

  chess.Move(x('g'), y('1'));
  chess.Button(true);
  std::this_thread::sleep_for(300ms);
  const QImage held = chess.Picture("knight_held");
  EXPECT_NE(middle(held, "f3"), middle(before, "f3")) << "f3 is marked";
  EXPECT_NE(middle(held, "h3"), middle(before, "h3")) << "h3 is marked";
  EXPECT_EQ(middle(held, "e3"), middle(before, "e3")) << "e3 is no target";
  EXPECT_EQ(middle(held, "g3"), middle(before, "g3"));
  chess.Button(false);
  std::this_thread::sleep_for(300ms);
  const QImage released = chess.Picture("knight_released");
  EXPECT_EQ(middle(released, "f3"), middle(before, "f3")) << "the marks go with the button";
  EXPECT_EQ(middle(released, "h3"), middle(before, "h3"));
  EXPECT_EQ(middle(released, "g1"), middle(before, "g1")) << "the knight stays on g1";
  EXPECT_EQ(chess.ReadProbe()["Board"], start);

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
