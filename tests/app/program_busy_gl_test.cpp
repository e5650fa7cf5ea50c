// One game at a time in the running program: a move dragged on the 2D board beside an open panel
// is refused (the computer would think under the panel's live controls), and Shift+Tab while the
// player's figure walks, a click on the move list or Files right after a drop, and Hint or Set
// position at a capture's arrival wait for the turn. Each ends in one game whose board, figures,
// move list and automatic save agree. A move played in a side line of an imported game is
// answered there; the computer's stalemating move ends the game; and New game right after the
// computer's castling finds every figure of its move standing.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "chess/board.h"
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

// Takes up White's piece on `from` at the probe's click point and brings the pointer over `to`'s
// cell; returns that cell's point (the click there drops it).
std::pair<int, int> TakeUp(Program& p, int from, int to) {
  Probe probe = p.ReadProbe();
  const auto figure = probe.figures.find(SquareName(from));
  EXPECT_TRUE(figure != probe.figures.end() && figure->second.topX >= 0) << "no click point on " << SquareName(from);
  if (figure == probe.figures.end()) return {0, 0};
  const std::pair<int, int> a{figure->second.topX, figure->second.topY}, b = probe.cells[SquareName(to)];
  std::string held;
  EXPECT_TRUE(ClickPiece(p, a, SquareName(from), held));
  EXPECT_EQ(held, SquareName(from));
  for (int step = 1; step <= 4; ++step)
    p.Move(a.first + (b.first - a.first) * step / 4, a.second + (b.second - a.second) * step / 4);
  return b;
}

// Waits until the computer's reply is handed over: `moves` in the list, the player to move with
// nothing under way, the figures standing on the board, the automatic save written.
Probe AwaitReply(Program& p, std::size_t moves) {
  Probe probe;
  EXPECT_TRUE(p.WaitProbe(
      [&](Probe& q) {
        probe = q;
        if (!q.modal.empty()) DismissMessageBoxes(p);
        return ParseMoves(q["Moves"]).size() == moves && q["TurnPhase"] == "idle" && q["PlayerToMove"] == "0" &&
               (q["Mode3D"] == "0" || StandingFigures(q) == PlacementSquares(q["Board"])) &&
               std::filesystem::exists(p.Home() / "autosave.sav");
      },
      HangBound, SourcePlace::current(), true))
      << probe["Moves"] << " " << probe["TurnPhase"];
  return probe;
}

// A click on the computer's reply in the move list, sent right after the drop of the player's
// next move (before its hand-over): the list waits for the turn, and the computer answers the
// player's move, not the position the click asked for.
TEST(ProgramBusy, AListClickRightAfterADropWaitsForTheHandOver) {
  Program chess("busy_list");
  ASSERT_TRUE(chess.StartWindowManager());
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  DismissMessageBoxes(chess);
  chess.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(chess, 35, 55, true));
  probe = AwaitReply(chess, 2);
  const std::string reply = probe["NotationMove"];
  ASSERT_NE(reply.find(','), std::string::npos) << "the reply is not marked in the list";
  const int replyX = std::stoi(reply), replyY = std::stoi(reply.substr(reply.find(',') + 1));
  chess.WaitCameraSettled();
  const std::pair<int, int> f3 = TakeUp(chess, 27, 46);
  chess.ClickThenClick(f3.first, f3.second, replyX, replyY);
  probe = AwaitReply(chess, 4);
  chess.Picture("list_answered");
  ASSERT_EQ(ParseMoves(probe["Moves"])[2].from, 27) << probe["Moves"];
  ExpectOneGame(chess, probe, 4);
  // The player moves on and the computer answers.
  chess.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(chess, 22, 43, true));
  probe = AwaitReply(chess, 6);
  ExpectOneGame(chess, probe, 6);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// The 2D board chosen in the options, as a player does (no settings file: the start is in 3D).
void SwitchTo2D(Program& p) {
  OptionsPanel options(p);
  Probe probe = options.Open();
  probe = options.Choose(probe, "cbBack", 0);
  probe = options.Close(probe);
  ASSERT_TRUE(p.WaitProbe([](Probe& q) { return q["Mode3D"] == "0" && q.controls["Brett2D"].visible; }, HangBound,
                          SourcePlace::current(), false));
}

// A drag on the 2D board (White below) from `from` to `to`, the button held over the target;
// `drop` lets it go together with what follows at once.
void Drag2D(Program& p, const std::string& from, const std::string& to, const std::function<void()>& drop) {
  const ProbedControl board = p.ReadProbe(false).controls["Brett2D"];
  const int square = board.width / 8;
  auto x = [&](char file) { return board.left + (file - 'a') * square + square / 2; };
  auto y = [&](char rank) { return board.top + ('8' - rank) * square + square / 2; };
  p.Move(x(from[0]), y(from[1]));
  p.Button(true);
  for (int i = 1; i <= 8; ++i)
    p.Move(x(from[0]) + (x(to[0]) - x(from[0])) * i / 8, y(from[1]) + (y(to[1]) - y(from[1])) * i / 8);
  drop();
}

// The same on the 2D board, where the drop and the click reach the program in their order.
TEST(ProgramBusy, OnThe2DBoardAListClickRightAfterADropWaitsForTheHandOver) {
  Program chess("busy_list_2d");
  ASSERT_TRUE(chess.StartWindowManager());
  ASSERT_TRUE(chess.Start()) << chess.Output();
  chess.WaitPlaying();
  DismissMessageBoxes(chess);
  SwitchTo2D(chess);
  Drag2D(chess, "e2", "e4", [&] { chess.Button(false); });
  Probe probe = AwaitReply(chess, 2);
  const std::string reply = probe["NotationMove"];
  ASSERT_NE(reply.find(','), std::string::npos) << "the reply is not marked in the list";
  const int replyX = std::stoi(reply), replyY = std::stoi(reply.substr(reply.find(',') + 1));
  Drag2D(chess, "g1", "f3", [&] { chess.ReleaseThenClick(replyX, replyY); });
  probe = AwaitReply(chess, 4);
  chess.Picture("list_answered");
  ASSERT_EQ(ParseMoves(probe["Moves"])[2].from, 27) << probe["Moves"];
  EXPECT_EQ(probe["Board2D"], probe["Board"]);
  ExpectOneGame(chess, probe, 4);
  Drag2D(chess, "b1", "c3", [&] { chess.Button(false); });
  probe = AwaitReply(chess, 6);
  EXPECT_EQ(probe["Board2D"], probe["Board"]);
  ExpectOneGame(chess, probe, 6);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// Files (F4) right after a drop: the panel waits for the turn (it would have opened before the
// hand-over, and the computer searched and moved under it).
TEST(ProgramBusy, FilesRightAfterADropWaitForTheTurn) {
  Program chess("busy_files");
  ASSERT_TRUE(chess.StartWindowManager());
  ASSERT_TRUE(chess.Start()) << chess.Output();
  chess.WaitPlaying();
  DismissMessageBoxes(chess);
  SwitchTo2D(chess);
  Drag2D(chess, "e2", "e4", [&] { chess.ReleaseThenKey(XK_F4); });
  Probe probe = AwaitReply(chess, 2);
  EXPECT_FALSE(probe.controls["pFile"].visible) << "the file panel opened during the turn";
  chess.Picture("files_answered");
  ExpectOneGame(chess, probe, 2);
  // Now Files opens, and closed again the player moves on.
  ASSERT_TRUE(chess.RetryUntil([&] { chess.Key(XK_F4); },
                               [&] { return (probe = chess.ReadProbe(false)).controls["pFile"].visible; }, 2s));
  chess.Key(XK_Escape);
  ASSERT_TRUE(chess.WaitProbe([&](Probe& q) { return !q.controls["pFile"].visible; }, HangBound,
                              SourcePlace::current(), false));
  Drag2D(chess, "d2", "d4", [&] { chess.Button(false); });
  probe = AwaitReply(chess, 4);
  ExpectOneGame(chess, probe, 4);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// A PGN file of the player's (written to the home before the start) imported as a player does:
// Files, PGN files, the file chosen, Import, a double click on its first game; then Tab steps the
// list to its first move (the imported game has not started), `first`; a game without moves is
// left at its start.
void ImportGame(Program& p, const std::string& file, const std::string& first) {
  Probe probe;
  ASSERT_TRUE(p.RetryUntil([&] { p.Key(XK_F4); }, [&] { return (probe = p.ReadProbe(false)).controls["pFile"].visible; },
                           2s));
  const ProbedControl pgn = probe.controls["btPGN"];
  p.Click(pgn.centreX(), pgn.centreY());
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (probe = q).controls["lbFiles"].text.rfind(file, 0) == 0; }, HangBound,
                          SourcePlace::current(), false))
      << probe.controls["lbFiles"].text;
  ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p, probe, file));
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (probe = q).controls["btLoad"].text == "Import"; }, HangBound,
                          SourcePlace::current(), false));
  p.Click(probe.controls["btLoad"].centreX(), probe.controls["btLoad"].centreY());
  ProbedControl games;
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (games = (probe = q).controls["PGN"]).visible; }, HangBound,
                          SourcePlace::current(), false));
  p.Move(games.left + 100, games.top + games.row / 2);
  for (int i = 0; i < 2; ++i) {
    p.Button(true);
    p.Button(false);
  }
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return !(probe = q).controls["pFile"].visible; }, HangBound,
                          SourcePlace::current(), false));
  if (first.empty()) return;
  const std::string placement = ReplayedPlacement(first);
  p.Key(XK_Tab);
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return PlacementSquares((probe = q)["Board"]) == placement; }, HangBound,
                          SourcePlace::current(), false))
      << "Tab did not step to " << first << ": " << probe["Board"];
}

// A move of the list clicked where it is written right of the marked move: the list clicked a few
// pixels further right at a time until the board shows the position after `moves` (and never
// `past`, a move further on).
void ClickListedMove(Program& p, const std::string& moves, const std::string& past) {
  Probe probe = p.ReadProbe(false);
  const std::string marked = probe["NotationMove"];
  ASSERT_NE(marked.find(','), std::string::npos) << "no move is marked in the list";
  const int x0 = std::stoi(marked), y = std::stoi(marked.substr(marked.find(',') + 1));
  const std::string wanted = ReplayedPlacement(moves), beyond = past.empty() ? "" : ReplayedPlacement(past);
  int answered = 0;
  for (int x = x0 + 4; x < x0 + 240; x += 3) {
    // A busy machine's frame-rate question stops the frames until it is answered.
    DismissMessageBoxes(p);
    p.Click(x, y);
    p.WaitFrames(2);
    probe = p.ReadProbe(false);
    if (!probe.modal.empty() && answered++ < 5) {
      // The question came with this click: answered, and the click given again.
      DismissMessageBoxes(p);
      x -= 3;
      continue;
    }
    const std::string shown = PlacementSquares(probe["Board"]);
    if (shown == wanted) return;
    ASSERT_NE(shown, beyond) << "the clicks went past " << moves << " to " << past;
  }
  FAIL() << "no click right of the marked move showed " << moves << ": " << probe["Board"];
}

// The capture of a static piece by an animated figure with physics on: exd5 by mouse after an
// imported 1.e4 d5, and at its arrival (the walk has ended, the taken piece falls, the hand-over
// is still to come) Hint or Set position is clicked. The click is refused like any other during
// the turn: the computer answers the capture, and the figures, the list and the automatic save
// tell one game.
TEST(ProgramBusy, HintOrSetPositionAtACapturesArrivalWaitForTheTurn) {
  for (const char* button : {"btSuggest", "bSetPos"}) {
    SCOPED_TRACE(button);
    Program chess(std::string("busy_arrival_") + button);
    ASSERT_TRUE(chess.StartWindowManager());
    chess.WriteSettings(
        "[Software\\Korvane\\30]\nUseOpenLib=0\nLevel=2\nSetFigW=5\nSetFigS=0\nUseODEStatic=1\nUseODEAnim=1\n");
    std::ofstream(chess.Home() / "capture.pgn") << "[Event \"capture\"]\n\n1. e4 d5 *\n";
    ASSERT_TRUE(chess.Start()) << chess.Output();
    Probe probe = chess.WaitPlaying();
    ASSERT_EQ(probe["Mode3D"], "1");
    DismissMessageBoxes(chess);
    ASSERT_NO_FATAL_FAILURE(ImportGame(chess, "capture.pgn", "35-55"));
    ASSERT_NO_FATAL_FAILURE(ClickListedMove(chess, "35-55 84-64", ""));
    chess.WaitCameraSettled();
    const std::pair<int, int> d5 = TakeUp(chess, 55, 64);
    chess.Click(d5.first, d5.second);
    // The arrival: the capture listed, its walk over, the player's turn not yet handed over.
    ASSERT_TRUE(chess.WaitProbe(
        [&](Probe& q) {
          probe = q;
          return ParseMoves(q["Moves"]).size() == 3 && q["TurnPhase"] != "walking" && q["AnimationAwaited"] == "0";
        },
        HangBound, SourcePlace::current(), false))
        << probe["Moves"] << " " << probe["TurnPhase"];
    const ProbedControl b = probe.controls[button];
    ASSERT_TRUE(b.found && b.visible) << button;
    chess.Click(b.centreX(), b.centreY());
    std::printf("%s clicked at the arrival: the probe read %s, player %s to move\n", button, probe["TurnPhase"].c_str(),
                probe["PlayerToMove"].c_str());
    probe = AwaitReply(chess, 4);
    chess.Picture("answered");
    EXPECT_EQ(ParseMoves(probe["Moves"])[2].from, 55) << probe["Moves"];
    EXPECT_FALSE(probe.controls["pSetup"].visible) << "the set-up opened during the turn";
    EXPECT_EQ(probe["GameEnded"], "0");
    ExpectOneGame(chess, probe, 4);
    chess.Signal(SIGTERM);
    EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  }
}

// A move played in a side line: 1. e4 e5 (1... c5) 2. Nf3 imported, c5 clicked in the move list,
// Nf3 played by mouse. It is the last move of its line, and the computer answers it there; the
// main line stays, and the player moves on in the side line.
TEST(ProgramBusy, AMoveInASideLineIsAnsweredThere) {
  Program chess("busy_side_line");
  ASSERT_TRUE(chess.StartWindowManager());
  std::ofstream(chess.Home() / "lines.pgn") << "[Event \"lines\"]\n\n1. e4 e5 (1... c5) 2. Nf3 *\n";
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  DismissMessageBoxes(chess);
  const std::string mainLine = "35-55 85-65 27-46";
  ASSERT_NO_FATAL_FAILURE(ImportGame(chess, "lines.pgn", "35-55"));
  // c5, written right of e5 in the list, clicked.
  ASSERT_NO_FATAL_FAILURE(ClickListedMove(chess, "35-55 83-63", mainLine));
  const std::string afterC5 = ReplayedPlacement("35-55 83-63");
  probe = chess.ReadProbe(false);
  chess.Picture("side_line_shown");
  EXPECT_EQ(probe["Moves"], mainLine);

  // Nf3 by mouse in the side line, then the computer's answer there.
  chess.WaitCameraSettled();
  const std::pair<int, int> f3 = TakeUp(chess, 27, 46);
  chess.Click(f3.first, f3.second);
  const std::string afterNf3 = ReplayedPlacement("35-55 83-63 27-46");
  auto answered = [&](const std::string& before) {
    EXPECT_TRUE(chess.WaitProbe(
        [&](Probe& q) {
          probe = q;
          if (!q.modal.empty()) DismissMessageBoxes(chess);
          return q["TurnPhase"] == "idle" && q["PlayerToMove"] == "0" && q["SideToMove"] == "1" &&
                 PlacementSquares(q["Board"]) != before && StandingFigures(q) == PlacementSquares(q["Board"]);
        },
        HangBound, SourcePlace::current(), true))
        << probe["Board"] << " " << probe["TurnPhase"] << " player " << probe["PlayerToMove"];
  };
  answered(afterC5);
  chess.Picture("side_line_answered");
  EXPECT_NE(PlacementSquares(probe["Board"]), afterNf3) << "the computer did not answer Nf3";
  EXPECT_EQ(probe["Moves"], mainLine) << "the main line changed";
  EXPECT_EQ(probe["GameEnded"], "0");
  // The player moves on in the side line (a2-a3), answered there too.
  const std::string before = PlacementSquares(probe["Board"]);
  chess.WaitCameraSettled();
  const std::pair<int, int> a3 = TakeUp(chess, 31, 41);
  chess.Click(a3.first, a3.second);
  answered(before);
  EXPECT_EQ(probe["Moves"], mainLine);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// The computer's only move stalemates the player (an imported position, the computer Black to
// move, on the 2D board): the draw is told, the game has ended with both clocks standing, and the
// automatic save holds the result.
TEST(ProgramBusy, TheComputersStalematingMoveEndsTheGame) {
  Program chess("busy_stalemate");
  ASSERT_TRUE(chess.StartWindowManager());
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\nUseOpenLib=0\nLevel=2\n");
  std::ofstream(chess.Home() / "stalemate.pgn")
      << "[Event \"stalemate\"]\n[SetUp \"1\"]\n[FEN \"8/8/8/8/5pp1/5pkp/5p1P/7K b - - 0 1\"]\n\n*\n";
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  DismissMessageBoxes(chess);
  ASSERT_NO_FATAL_FAILURE(ImportGame(chess, "stalemate.pgn", ""));
  // Kh4, then the draw told in a box over the board.
  ASSERT_TRUE(chess.WaitProbe(
      [&](Probe& q) {
        probe = q;
        return q["Moves"] == "47-58" && q.modal.size() == 1 && q.modal[0] == "MessageBox The game is a draw!";
      },
      HangBound, SourcePlace::current(), false))
      << probe["Moves"] << " " << probe["GameEnded"] << " " << probe["TurnPhase"];
  chess.Key(XK_Return);
  ASSERT_TRUE(chess.WaitProbe([&](Probe& q) { return (probe = q).modal.empty() && q["TurnPhase"] == "idle"; },
                              HangBound, SourcePlace::current(), false));
  EXPECT_EQ(probe["GameEnded"], "1");
  // The clocks stand: two seconds on, neither shows another time.
  const std::string white = probe.controls["lbTWeiss"].text, black = probe.controls["lbTSchwarz"].text;
  const auto told = std::chrono::steady_clock::now();
  ASSERT_TRUE(Program::WaitFor([&] { return std::chrono::steady_clock::now() - told > 2s; }));
  probe = chess.ReadProbe(false);
  EXPECT_EQ(probe.controls["lbTWeiss"].text, white);
  EXPECT_EQ(probe.controls["lbTSchwarz"].text, black);
  // The list's move clicked, as a player looks at the game again: the game stays ended, the draw
  // is not told again, the clocks stand on.
  const std::string marked = probe["NotationMove"];
  ASSERT_NE(marked.find(','), std::string::npos) << "no move is marked in the list";
  chess.Click(std::stoi(marked) + 4, std::stoi(marked.substr(marked.find(',') + 1)));
  // Files opened after the click (the 2D board draws no frames to count): once the panel shows,
  // the click has been taken; then closed again (Esc).
  for (const bool open : {true, false})
    ASSERT_TRUE(chess.RetryUntil([&] { chess.Key(open ? XK_F4 : XK_Escape); },
                                 [&] { return (probe = chess.ReadProbe(false)).controls["pFile"].visible == open; }, 2s));
  chess.Picture("stalemate_list_clicked");
  EXPECT_EQ(probe["GameEnded"], "1");
  for (const std::string& line : probe.modal) EXPECT_EQ(line.find("draw"), std::string::npos) << line;
  EXPECT_EQ(probe.controls["lbTWeiss"].text, white);
  EXPECT_EQ(probe.controls["lbTSchwarz"].text, black);
  std::ifstream file(chess.Home() / "autosave.sav", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  app::TSavedGame saved;
  std::string problem;
  ASSERT_TRUE(app::DecodeSavedGame(bytes, saved, problem)) << problem;
  EXPECT_NE(saved.PGNText.find("[Result \"1/2-1/2\"]"), std::string::npos) << saved.PGNText;
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// The computer (level 2, no book) castles long at the slowest walk of the animated sets: its rook
// sets out before its king and walks the longer way. New game (Yes) clicked at the first reading
// of an idle turn after its move starts the new game with every figure of the start position on
// its square.
TEST(ProgramBusy, NewGameAtTheFirstIdleAfterTheComputersLongCastlingStandsEveryFigure) {
  Program chess("busy_castling_new_game");
  ASSERT_TRUE(chess.StartWindowManager());
  chess.WriteSettings(
      "[Software\\Korvane\\30]\nUseOpenLib=0\nLevel=2\nEnvironment=6\nSetFigW=5\nSetFigS=6\nAnimSpeed=1\n");
  std::ofstream(chess.Home() / "castling.pgn")
      << "[Event \"castling\"]\n[SetUp \"1\"]\n[FEN \"r3k3/5ppp/8/3N4/8/1Q6/5PPP/5RK1 w q - 0 1\"]\n\n*\n";
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1");
  DismissMessageBoxes(chess);
  ASSERT_NO_FATAL_FAILURE(ImportGame(chess, "castling.pgn", ""));
  const std::string loaded = PlacementSquares("r3k3/5ppp/8/3N4/8/1Q6/5PPP/5RK1 w q - 0 1");
  ASSERT_TRUE(chess.WaitProbe(
      [&](Probe& q) {
        probe = q;
        return PlacementSquares(q["Board"]) == loaded && StandingFigures(q) == loaded && q["TurnPhase"] == "idle";
      },
      HangBound, SourcePlace::current(), false))
      << "the position was not loaded: board " << probe["Board"] << ", figures " << StandingFigures(probe);
  chess.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(chess, 42, 52, true));  // Qb3-b4
  // New game clicked at once at the first idle reading after the answer.
  ASSERT_TRUE(Program::WaitFor([&] {
    probe = chess.ReadProbe(false);
    if (!probe.modal.empty()) DismissMessageBoxes(chess);
    if (ParseMoves(probe["Moves"]).size() != 2 || probe["TurnPhase"] != "idle" || !probe.modal.empty()) return false;
    chess.Click(probe.controls["btNeu"].centreX(), probe.controls["btNeu"].centreY());
    return true;
  })) << "the computer's answer never came: moves \"" << probe["Moves"] << "\"";
  ASSERT_EQ(probe["Moves"], "42-52 95-93") << "not the long castling the test is for";
  EXPECT_EQ(StandingFigures(probe), PlacementSquares(probe["Board"])) << "a figure still walks at the first idle reading";
  // The question answered Yes (clicked again should the first click have come before the program
  // took it).
  const ProbedControl neu = probe.controls["btNeu"];
  ASSERT_TRUE(Program::RetryUntil(
      [&] {
        Probe q = chess.ReadProbe(false);
        bool asked = false;
        for (const std::string& line : q.modal) asked = asked || line.find("Start new game") != std::string::npos;
        if (asked)
          chess.Key(XK_Return);
        else if (!q.modal.empty())
          DismissMessageBoxes(chess);
        else if (!ParseMoves(q["Moves"]).empty())
          chess.Click(neu.centreX(), neu.centreY());
      },
      [&] { return ParseMoves((probe = chess.ReadProbe(false))["Moves"]).empty(); }, 2s))
      << "no new game: " << (probe.modal.empty() ? "" : probe.modal.front());
  const std::string start = PlacementSquares("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ASSERT_TRUE(chess.WaitProbe(
      [&](Probe& q) {
        if (!q.modal.empty()) DismissMessageBoxes(chess);
        probe = q;
        return q["TurnPhase"] == "idle" && q.modal.empty() && StandingFigures(q) == start;
      },
      HangBound, SourcePlace::current(), false))
      << "the new game's figures never stood on their squares: " << StandingFigures(probe) << ", board "
      << probe["Board"];
  chess.Picture("new_game_after_castling");
  EXPECT_EQ(PlacementSquares(probe["Board"]), start);
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
