// The command column in the running program, on the 2D board: the hint shown and taken back,
// "Start a new game?" answered No and then Yes, and a click on the first move of the move list,
// which the game and the board follow.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

// Mean difference of the two pictures' colours over a square of the board.
int SquareDifference(const QImage& a, const QImage& b, const ProbedControl& board, int index) {
  const int size = board.width / 8;
  const int x0 = board.left + (index % 8) * size, y0 = board.top + (index / 8) * size;
  long sum = 0, count = 0;
  for (int y = y0 + 4; y < y0 + size - 4; y += 2)
    for (int x = x0 + 4; x < x0 + size - 4; x += 2) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
      ++count;
    }
  return count ? int(sum / count) : 0;
}

TEST(ProgramCommands, HintNewGameAndTheMoveListOnTheTwoDBoard) {
  Program chess("commands");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const ProbedControl board = probe.controls["Brett2D"];
  const int square = board.width / 8;
  auto centre = [&](int file, int rank) {  // White below
    return std::pair{board.left + file * square + square / 2, board.top + (8 - rank) * square + square / 2};
  };
  const std::string start = probe["Board"];
  auto playE4 = [&](std::string& answered) {
    const auto [x0, y0] = centre(4, 2);
    const auto [x1, y1] = centre(4, 4);
    chess.Drag(x0, y0, x1, y1);
    return Program::WaitFor(
        [&] {
          Probe p = chess.ReadProbe();
          answered = p["Board"];
          const std::string squares = PlacementSquares(answered);
          return squares.substr(32, 8) == "....P..." && squares.substr(0, 16) != "rnbqkbnrpppppppp" &&
                 p["SideToMove"] == "1" && p["IsThinking"] == "0";
        },
        60s);
  };
  std::string answered;
  ASSERT_TRUE(playE4(answered)) << answered;

  // F5: the hint is shown on the board for a moment with the button held down, then taken back.
  chess.Key(XK_F5);
  bool shown = false;
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        if (probe.controls["btSuggest"].down && probe["Board"] != answered && !shown) {
          shown = true;
          chess.Picture("hint_shown");
        }
        return !probe.controls["btSuggest"].down && probe.controls["btSuggest"].enabled && probe["IsThinking"] == "0";
      },
      60s));
  EXPECT_TRUE(shown) << "the hint was not seen on the board";
  EXPECT_EQ(probe["Board"], answered);
  EXPECT_EQ(probe["SideToMove"], "1");
  chess.Picture("hint_taken_back");

  // F1 after a turn change asks; "No" keeps the game, "Yes" starts a new one.
  chess.Key(XK_F1);
  ASSERT_TRUE(Program::WaitFor([&] { return !chess.ReadProbe().modal.empty(); }, 20s)) << "no question";
  chess.Picture("new_game_question");
  chess.Key(XK_Tab);  // from "Yes" to "No"
  chess.Key(XK_Return);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = chess.ReadProbe()).modal.empty(); }, 20s));
  EXPECT_EQ(probe["Board"], answered);
  EXPECT_EQ(probe["GameStarted"], "1");
  chess.Key(XK_F1);
  ASSERT_TRUE(Program::WaitFor([&] { return !chess.ReadProbe().modal.empty(); }, 20s)) << "no question";
  chess.Key(XK_Return);
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        return probe.modal.empty() && probe["Board"] == start;
      },
      20s))
      << probe["Board"];
  EXPECT_EQ(probe["GameStarted"], "0");

  // Again e4 and its answer; then a click on "1.e4" in the move list shows the position after it.
  ASSERT_TRUE(playE4(answered)) << answered;
  const QImage before = chess.Picture("before_step_back");
  const ProbedControl list = probe.controls["Notation"];
  std::string afterE4;
  ASSERT_TRUE(Program::WaitFor(
      [&] {
        chess.Click(list.left + 18, list.top + 7);
        std::this_thread::sleep_for(300ms);
        probe = chess.ReadProbe();
        afterE4 = probe["Board"];
        return PlacementSquares(afterE4).substr(0, 16) == "rnbqkbnrpppppppp";
      },
      20s))
      << afterE4;
  EXPECT_EQ(PlacementSquares(afterE4).substr(32, 8), "....P...");
  EXPECT_EQ(probe["SideToMove"], "-1");
  EXPECT_EQ(probe["PlayerToMove"], "1");
  // The 2D board shows it: the squares of Black's answer have changed on the screen.
  QImage after;
  const std::string was = PlacementSquares(answered), now = PlacementSquares(afterE4);
  EXPECT_TRUE(Program::WaitFor(
      [&] {
        after = chess.Picture("stepped_back");
        for (int i = 0; i < 64; ++i)
          if (was[std::size_t(i)] != now[std::size_t(i)] && SquareDifference(before, after, board, i) < 20) return false;
        return true;
      },
      10s))
      << "the 2D board did not follow the move list";

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
