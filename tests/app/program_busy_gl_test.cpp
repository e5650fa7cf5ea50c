// One game at a time in the running program: a move dragged on the 2D board beside an open panel
// is refused (the computer would think under the panel's live controls), and Shift+Tab while the
// player's figure walks waits for the walk. Each ends in one game whose board, figures, move list
// and automatic save agree.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

namespace korvane::test {
namespace {

// The placement the probe's moves lead to, from the start (replayed by this process).
std::string ReplayedPlacement(const std::string& moves) {
  std::string why, fen;
  EXPECT_TRUE(ReplayMoves(ParseMoves(moves), why)) << why;
  chess::TZug state;
  chess::PositionToFEN(chess::Board, state, 1, fen, false);
  return PlacementSquares(fen);
}

// The board, the move list and the automatic save tell one game: the probe's Board is where its
// moves lead, and the save holds as many moves leading there.
void ExpectOneGame(Program& p, Probe& probe, std::size_t moves) {
  EXPECT_EQ(ParseMoves(probe["Moves"]).size(), moves) << probe["Moves"];
  EXPECT_EQ(ReplayedPlacement(probe["Moves"]), PlacementSquares(probe["Board"])) << probe["Moves"];
  std::ifstream file(p.Home() / "autosave.sav", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  app::TSavedGame saved;
  std::string problem;
  ASSERT_TRUE(app::DecodeSavedGame(bytes, saved, problem)) << problem;
  chess::TNotation list(nullptr);
  ASSERT_EQ(list.LoadPGN(saved.PGNText), 0) << saved.PGNText;
  list.GoToEnd();
  std::size_t count = 0;
  for (const chess::TBaum* b = list.Root ? list.Root->First : nullptr; b; b = b->Next) ++count;
  EXPECT_EQ(count, moves) << saved.PGNText;
  std::string fen;
  chess::PositionToFEN(list.CurPos, list.CurZug, 1, fen, false);
  EXPECT_EQ(PlacementSquares(fen), PlacementSquares(probe["Board"])) << saved.PGNText;
}

TEST(ProgramBusy, TheTwoDBoardTakesNoMoveBesideAnOpenPanel) {
  Program chess("busy_2d", "chess", Program::kLargeScreen);  // room for the board beside the panels
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\nUseOpenLib=0\nLevel=2\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  const std::string start = probe["Board"];
  const ProbedControl board = probe.controls["Brett2D"];
  const int square = board.width / 8;
  auto x = [&](char file) { return board.left + (file - 'a') * square + square / 2; };  // White below
  auto y = [&](char rank) { return board.top + ('8' - rank) * square + square / 2; };
  // A first move whose piece the panel leaves in view (the board keeps the pointer while the
  // button is down: the drag may end over the panel).
  auto besides = [&](const ProbedControl& panel) -> std::string {
    auto covered = [&](const char* s) {
      return x(s[0]) >= panel.left && x(s[0]) < panel.left + panel.width && y(s[1]) >= panel.top &&
             y(s[1]) < panel.top + panel.height;
    };
    for (const char* m : {"b1c3", "g1f3", "b1a3", "g1h3", "a2a3", "h2h3", "b2b3", "g2g3", "a2a4", "h2h4", "b2b4",
                          "g2g4", "c2c3", "f2f3", "c2c4", "f2f4", "d2d3", "e2e3", "d2d4", "e2e4"})
      if (!covered(m)) return m;
    return "";
  };
  struct PanelCase {
    const char* panel;
    KeySym opens;
  };
  for (const PanelCase& c : {PanelCase{"pOptionen", XK_F3}, PanelCase{"pFile", XK_F4}}) {
    SCOPED_TRACE(c.panel);
    ASSERT_TRUE(chess.RetryUntil([&] { chess.Key(c.opens); },
                                 [&] { return (probe = chess.ReadProbe(false)).controls[c.panel].visible; }, 2s));
    const std::string move = besides(probe.controls[c.panel]);
    ASSERT_FALSE(move.empty()) << "the panel covers every first move: board " << board.left << "," << board.top
                               << " " << board.width << ", panel " << probe.controls[c.panel].left << ","
                               << probe.controls[c.panel].top << " " << probe.controls[c.panel].width << "x"
                               << probe.controls[c.panel].height;
    chess.Drag(x(move[0]), y(move[1]), x(move[2]), y(move[3]));
    chess.Picture(std::string("beside_") + c.panel);
    // Esc, sent after the drag, closes the panel: once it is closed the drag has been taken.
    chess.Key(XK_Escape);
    ASSERT_TRUE(chess.WaitProbe([&](Probe& q) { return !(probe = q).controls[c.panel].visible; }, HangBound,
                                SourcePlace::current(), false));
    EXPECT_EQ(probe["Board"], start) << move << " was played beside the open panel";
    EXPECT_EQ(probe["Board2D"], start);
    EXPECT_EQ(probe["Moves"], "");
    EXPECT_EQ(probe["IsThinking"], "0");
  }

  // Closed, the board takes the move and the computer answers.
  chess.Drag(x('e'), y('2'), x('e'), y('4'));
  ASSERT_TRUE(chess.WaitProbe(
      [&](Probe& q) {
        probe = q;
        if (!q.modal.empty()) DismissMessageBoxes(chess);
        return ParseMoves(q["Moves"]).size() == 2 && q["IsThinking"] == "0" && q["PlayerToMove"] == "0" &&
               std::filesystem::exists(chess.Home() / "autosave.sav");
      },
      HangBound, SourcePlace::current(), false))
      << probe["Moves"];
  EXPECT_EQ(probe["Board2D"], probe["Board"]);
  ExpectOneGame(chess, probe, 2);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

TEST(ProgramBusy, ShiftTabWaitsForTheWalk) {
  Program chess("busy_tab");
  ASSERT_TRUE(chess.StartWindowManager());
  // The slowest walk: the key comes while the pawn walks on a busy machine too.
  chess.WriteSettings("[Software\\Korvane\\30]\nUseOpenLib=0\nLevel=3\nEnvironment=6\nSetFigW=5\nSetFigS=6\nAnimSpeed=1\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1");
  DismissMessageBoxes(chess);
  chess.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(chess, 31, 41, true));  // a2-a3, the pawn walks
  probe = chess.ReadProbe(false);
  ASSERT_EQ(probe["AnimationAwaited"], "1") << "the walk had ended before the key";
  chess.Hold(XK_Shift_L, true);
  chess.Key(XK_Tab);
  chess.Hold(XK_Shift_L, false);
  ASSERT_TRUE(chess.WaitProbe(
      [&](Probe& q) {
        probe = q;
        if (!q.modal.empty()) DismissMessageBoxes(chess);
        // The computer's reply handed over: the player to move again in a started game.
        return q["GameStarted"] == "1" && q["PlayerToMove"] == "0" && q["IsThinking"] == "0" &&
               q["AnimationAwaited"] == "0" && StandingFigures(q) == PlacementSquares(q["Board"]) &&
               std::filesystem::exists(chess.Home() / "autosave.sav");
      },
      HangBound, SourcePlace::current(), true))
      << probe["Moves"];
  chess.Picture("answered");
  EXPECT_EQ(probe["LastNotice"], "Please wait until the move has ended");
  ASSERT_FALSE(ParseMoves(probe["Moves"]).empty());
  EXPECT_EQ(ParseMoves(probe["Moves"])[0].from, 31) << "the player's a3 stays the first move";
  ExpectOneGame(chess, probe, 2);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
