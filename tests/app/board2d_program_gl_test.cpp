// The 2D board in the running program, as a player meets it: a drag to a square the piece cannot
// reach puts it back, and with teaching mode on (its default) a pressed knight shows its targets
// until the button is let go.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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
  // The screen is looked at until it shows what is awaited (a busy machine paints late).
  QImage shot;
  auto look = [&](const std::string& step, const std::function<bool(const QImage&)>& awaited) {
    return Program::WaitFor([&] { return awaited(shot = chess.Picture(step)); }, 10s);
  };
  QImage before;
  ASSERT_TRUE(look("start", [&](const QImage& now) {
    const bool same = !before.isNull() && now.copy(board.left, board.top, board.width, board.height) ==
                                              before.copy(board.left, board.top, board.width, board.height);
    before = now;
    return same;
  })) << "the board settles";
  auto same = [&](const QImage& image, const char* square) { return middle(image, square) == middle(before, square); };

  chess.Drag(x('e'), y('2'), x('e'), y('5'));
  EXPECT_TRUE(look("illegal", [&](const QImage& now) { return same(now, "e2") && same(now, "e5"); }))
      << "the pawn is back on e2, e5 empty";
  probe = chess.ReadProbe();
  EXPECT_EQ(probe["Board"], start) << "e2-e5 is no move";
  EXPECT_EQ(probe["PlayerToMove"], "0");

  chess.Move(x('g'), y('1'));
  chess.Button(true);
  EXPECT_TRUE(look("knight_held", [&](const QImage& now) { return !same(now, "f3") && !same(now, "h3"); }))
      << "f3 and h3 are marked";
  EXPECT_TRUE(same(shot, "e3")) << "e3 is no target";
  EXPECT_TRUE(same(shot, "g3"));
  chess.Button(false);
  EXPECT_TRUE(look("knight_released", [&](const QImage& now) { return same(now, "f3") && same(now, "h3"); }))
      << "the marks go with the button";
  EXPECT_TRUE(same(shot, "g1")) << "the knight stays on g1";
  EXPECT_EQ(chess.ReadProbe()["Board"], start);

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
