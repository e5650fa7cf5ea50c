// The older program as a new player meets it (a window manager, no settings but a deeper level,
// no opening book and an animated set): the options panel opened while the player's move walks
// stays open through the computer's search that follows, and is closed there, by its button or
// Esc. The computer answers once (asked to end its search with Stop), and once more after the
// player's next move; the board, the figures, the move list and the automatic save tell the same
// legal game each time.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/notation.h"
#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"
#include "tests/app/saved_turn.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

// The placement of this process's board (after ReplayMoves), as PlacementSquares gives a FEN's.
std::string ReplayedPlacement() {
  std::string out;
  for (int rank = 8; rank >= 1; --rank)
    for (int file = 1; file <= 8; ++file) {
      const int piece = chess::Board[std::size_t(rank * 10 + 10 + file)];
      out += piece >= -6 && piece <= 6 ? "kqnbrp.PRBNQK"[piece + 6] : '?';
    }
  return out;
}

// The moves of the automatic save's game, read by the move list (an error: why).
bool SavedMoves(const std::filesystem::path& file, std::vector<PlayedMove>& moves, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  app::TSavedGame saved;
  if (!app::DecodeSavedGame(bytes, saved, why)) return false;
  chess::TNotation notation(nullptr);
  notation.SetEnglish(true);
  if (notation.LoadPGN(saved.PGNText) != 0) {
    why = "the saved game does not read: " + notation.ReadErrorDetail + "\n" + saved.PGNText;
    return false;
  }
  for (const chess::TBaum* n = notation.Root ? notation.Root->First : nullptr; n; n = n->Next)
    moves.push_back(PlayedMove{n->Zug.From, n->Zug.To, 0});
  return true;
}

// White to move once the computer has answered: `count` plies, legal from the start, the board
// theirs, every figure standing on the board's square, and the automatic save the same game.
void ExpectOneGame(Program& p, std::size_t count, const std::string& picture) {
  Probe probe;
  std::vector<PlayedMove> moves;
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    moves = ParseMoves(q["Moves"]);
    return moves.size() >= count && q["IsThinking"] == "0" && q["AnimationAwaited"] == "0" &&
           q["SideToMove"] == "1" && StandingFigures(q) == PlacementSquares(q["Board"]);
  })) << "White's turn never came back with the figures on the board: moves \"" << probe["Moves"] << "\", board "
      << probe["Board"] << ", figures " << StandingFigures(probe) << "\n"
      << p.Output();
  p.Picture(picture);
  EXPECT_EQ(moves.size(), count) << "moves \"" << probe["Moves"] << "\"";
  std::string why;
  ASSERT_TRUE(ReplayMoves(moves, why)) << why << ": moves \"" << probe["Moves"] << "\"";
  EXPECT_EQ(ReplayedPlacement(), PlacementSquares(probe["Board"])) << "moves \"" << probe["Moves"] << "\"";
  EXPECT_EQ(probe["PlayerToMove"], "0");
  std::vector<PlayedMove> saved;
  ASSERT_TRUE(Program::WaitFor([&] {
    saved.clear();
    return SavedMoves(p.Home() / "autosave.sav", saved, why) && saved.size() >= moves.size();
  })) << why;
  ASSERT_EQ(saved.size(), moves.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(saved[i].from, moves[i].from) << "ply " << i + 1;
    EXPECT_EQ(saved[i].to, moves[i].to) << "ply " << i + 1;
  }
}

// The running search asked to end with Stop, until the computer's move is the list's ply
// `plies`: a test that needs the search only to run does not wait for its depth, which a busy
// machine takes long to reach.
void StopTheSearch(Program& p, std::size_t plies) {
  Probe probe;
  ASSERT_TRUE(Program::RetryUntil(
      [&] {
        probe = p.ReadProbe(false);
        if (!probe.modal.empty()) DismissMessageBoxes(p);
        const ProbedControl stop = probe.controls["Stop1"];
        if (probe["IsThinking"] == "1" && stop.visible) p.Click(stop.centreX(), stop.centreY());
      },
      [&] {
        probe = p.ReadProbe(false);
        return ParseMoves(probe["Moves"]).size() >= plies;
      },
      std::chrono::seconds(2)))
      << "the computer's move never came: moves \"" << probe["Moves"] << "\"";
}

// Started in 3D with the given settings (no other file), the figures standing and the camera
// at rest.
void StartOlder(Program& p, const std::string& settings) {
  ASSERT_TRUE(p.StartWindowManager());
  p.WriteSettings("[Software\\Korvane\\Default]\n" + settings);
  ASSERT_TRUE(p.Start()) << p.Output();
  Probe probe = p.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q.modal.empty() && StandingFigures(q) == PlacementSquares(q["Board"]);
  })) << "the figures never stood on their squares: " << StandingFigures(probe);
  p.WaitCameraSettled();
}

TEST(OlderProgramTurn, OptionsClosedDuringTheSearchLeaveOneReply) {
  struct Case {
    const char* name;
    bool escape;
  };
  for (const Case& c : {Case{"close", false}, Case{"escape", true}}) {
    // Under the sanitizers the button alone: Esc reaches the same handler.
    if (UnderSanitizers && c.escape) continue;
    SCOPED_TRACE(c.name);
    Program p(std::string("older_options_in_search_") + c.name, "chess-d3d8");
    // The slowest walk: on a loaded machine the click on Options still comes while the pawn walks.
    ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=7\nUseOpenLib=0\nSetFig=5\nAnimSpeed=1\n"));
    Probe probe;

    // e2-e4 by mouse; while the pawn walks, Options.
    ASSERT_TRUE(ClickMove(p, 35, 55, false));
    const ProbedControl options = p.ReadProbe(false).controls["bOptionen"];
    p.Click(options.centreX(), options.centreY());
    ASSERT_TRUE(p.WaitProbe(
        [&](Probe& q) {
          probe = q;
          return q.controls["pOptionen"].visible;
        },
        HangBound, SourcePlace::current(), false))
        << "the options did not open during the walk";
    // The walk ends and the computer's search starts under the open panel.
    ASSERT_TRUE(p.WaitProbe(
        [&](Probe& q) {
          if (!q.modal.empty()) DismissMessageBoxes(p);
          probe = q;
          return q["IsThinking"] == "1";
        },
        HangBound, SourcePlace::current(), false))
        << "the computer never thought: moves \"" << probe["Moves"] << "\"";
    ASSERT_TRUE(probe.controls["pOptionen"].visible) << "the panel closed by itself";
    p.Picture(std::string(c.name) + "_thinking");
    if (c.escape) {
      p.Key(XK_Escape);
    } else {
      const ProbedControl close = probe.controls["btOptionsClose"];
      p.Click(close.centreX(), close.centreY());
    }
    ASSERT_TRUE(p.WaitProbe(
        [&](Probe& q) {
          probe = q;
          return !q.controls["pOptionen"].visible;
        },
        HangBound, SourcePlace::current(), false))
        << "the panel did not close";
    EXPECT_EQ(probe["IsThinking"], "1") << "the search had ended before the panel closed: nothing was tried";
    ASSERT_NO_FATAL_FAILURE(StopTheSearch(p, 2));

    // The reply, White to move with every figure on its square, and the same game in the list and
    // the automatic save; then the player's next move and its answer, with no move of the
    // computer's in between.
    ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 2, std::string(c.name) + "_answered"));
    std::string why;
    ASSERT_TRUE(ReplayMoves(ParseMoves(p.ReadProbe(false)["Moves"]), why)) << why;
    int from = 0, to = 0;
    for (const auto& [a, b] : {std::pair{27, 46}, std::pair{22, 43}, std::pair{34, 54}})
      for (const LegalMove& m : LegalMoves())
        if (!from && m.from == a && m.to == b) from = a, to = b;
    ASSERT_NE(from, 0) << "no planned move is legal after \"" << p.ReadProbe(false)["Moves"] << "\"";
    p.WaitCameraSettled();
    ASSERT_TRUE(ClickMove(p, from, to, false));
    ASSERT_NO_FATAL_FAILURE(StopTheSearch(p, 4));
    ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 4, std::string(c.name) + "_second_answer"));
  }
}


// The x where a click on the move list's first row takes Black's first move, found at rest by
// clicks from "1.e4" rightwards: the first that brings White's turn back. -1 when none does.
int BlacksFirstMoveX(Program& p, const ProbedControl& list) {
  Probe probe;
  if (!Program::RetryUntil([&] { p.Click(list.left + 18, list.top + 7); },
                           [&] { return (probe = p.ReadProbe(false))["SideToMove"] == "-1"; }, 2s))
    return -1;
  for (int x = list.left + 30; x < list.left + list.width - 4; x += 4) {
    p.Click(x, list.top + 7);
    p.WaitFrames(3);
    if (p.ReadProbe(false)["SideToMove"] == "1") return x;
  }
  return -1;
}


// The player's next move by mouse, the first of these that is legal in the list's game.
void PlayerMovesOn(Program& p) {
  std::string why;
  ASSERT_TRUE(ReplayMoves(ParseMoves(p.ReadProbe(false)["Moves"]), why)) << why;
  int from = 0, to = 0;
  for (const auto& [a, b] : {std::pair{27, 46}, std::pair{22, 43}, std::pair{34, 54}, std::pair{34, 44}})
    for (const LegalMove& m : LegalMoves())
      if (!from && m.from == a && m.to == b) from = a, to = b;
  ASSERT_NE(from, 0) << "no planned move is legal after \"" << p.ReadProbe(false)["Moves"] << "\"";
  DismissMessageBoxes(p);
  p.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(p, from, to, false));
}

// Clicks on Black's reply in the move list while its figure walks, arrives and is handed over
// (level 1, an animated set at its slowest walk): the list takes none until the turn is White's
// again, the computer moves none of White's pieces, and the player moves on.
TEST(OlderProgramTurn, ClicksOnTheReplyInTheListWhileItWalksLeaveOneGame) {
  Program p("older_list_during_reply", "chess-d3d8");
  ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=2\nUseOpenLib=0\nSetFig=5\nAnimSpeed=1\n"));
  // Where Black's reply stands in the list, from a first game; then a new one.
  ASSERT_TRUE(ClickMove(p, 35, 55, false));
  ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 2, "list_first_game"));
  const ProbedControl list = p.ReadProbe(false).controls["Notation"];
  const int replyX = BlacksFirstMoveX(p, list);
  ASSERT_GE(replyX, 0) << "no click on the list's first row brought Black's reply: " << list.text;
  // Three times: a new game ("Yes" to its question "Start new game", Return; another question,
  // slow frames, answered "No"), 1.e4, and clicks on the reply's place from its entry into the
  // list until well after its hand-over.
  Probe probe;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(Program::RetryUntil(
        [&] {
          const Probe q = p.ReadProbe(false);
          bool asked = false;
          for (const std::string& line : q.modal) asked = asked || line.find("Start new game") != std::string::npos;
          if (asked)
            p.Key(XK_Return);
          else if (!q.modal.empty())
            DismissMessageBoxes(p);
          else
            p.Click(q.controls.at("btNeu").centreX(), q.controls.at("btNeu").centreY());
        },
        [&] { return ParseMoves((probe = p.ReadProbe(false))["Moves"]).empty(); }, 2s))
        << "no new game: " << (probe.modal.empty() ? "" : probe.modal.front());
    ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
      if (!q.modal.empty()) DismissMessageBoxes(p);
      probe = q;
      return q["SideToMove"] == "1" && StandingFigures(q) == PlacementSquares(q["Board"]);
    })) << "the new game's figures never stood: " << StandingFigures(probe);
    p.WaitCameraSettled();
    ASSERT_TRUE(ClickMove(p, 35, 55, false));
    int restingReads = 0;
    ASSERT_TRUE(Program::WaitFor([&] {
      // Two clicks at a time (the server stamps them together), a few between two reads: some
      // land within any frame of the turn.
      for (int i = 0; i < 6; ++i) p.DoubleClick(replyX, list.top + 7);
      probe = p.ReadProbe(false);
      if (!probe.modal.empty()) DismissMessageBoxes(p);
      const bool resting = ParseMoves(probe["Moves"]).size() >= 2 && probe["IsThinking"] == "0" &&
                           probe["AnimationAwaited"] == "0";
      restingReads = resting ? restingReads + 1 : 0;
      return restingReads >= 3;
    })) << "the reply never came to rest: moves \"" << probe["Moves"] << "\"";
    ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 2, "list_after_reply_" + std::to_string(round)));
  }
  ASSERT_NO_FATAL_FAILURE(PlayerMovesOn(p));
  ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 4, "list_moved_on"));
}

// The computer's move started from the move list (level 9): the game shown from "1.e4", the
// computer made to play White, the list's last move clicked. It is this build's own search: the
// options and the file panel stay closed during it; asked to end, it plays White's move, and
// the player (Black) moves on and is answered. The automatic save holds the same game.
TEST(OlderProgramTurn, AComputerMoveFromTheListIsThisBuildsSearch) {
  Program p("older_list_computer_start", "chess-d3d8");
  ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=9\nUseOpenLib=0\n"));
  ASSERT_TRUE(ClickMove(p, 35, 55, false));
  ASSERT_NO_FATAL_FAILURE(StopTheSearch(p, 2));
  ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 2, "from_list_answered"));
  const ProbedControl list = p.ReadProbe(false).controls["Notation"];
  const int replyX = BlacksFirstMoveX(p, list);
  ASSERT_GE(replyX, 0) << list.text;
  ASSERT_TRUE(Program::RetryUntil([&] { p.Click(list.left + 18, list.top + 7); },
                                  [&] { return p.ReadProbe(false)["SideToMove"] == "-1"; }, 2s))
      << "\"1.e4\" was not shown";
  OptionsPanel options(p);
  Probe probe = options.Open();
  probe = options.Choose(probe, "cbGameMode", 0);  // the computer plays White
  probe = options.Close(probe);
  EXPECT_EQ(probe["IsThinking"], "0") << "the computer played on from the move shown";
  // The list's last move: the computer, White, is to move there.
  p.Click(replyX, list.top + 7);
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q["IsThinking"] == "1" || ParseMoves(q["Moves"]).size() >= 3;
  })) << "the computer never started: moves \"" << probe["Moves"] << "\"";
  // Its guards see it: Options and Files stay closed.
  if (probe["IsThinking"] == "1") {
    p.Key(XK_F3);
    p.Key(XK_F4);
    // Once the 3D view has seen the pointer moved after the keys, it has taken them.
    const ProbedControl view = probe.controls["pOut"];
    const std::string seen = std::to_string(view.left + 41) + "," + std::to_string(view.top + 37);
    p.Move(view.left + 41, view.top + 37);
    ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return q["Pointer"] == seen || q["IsThinking"] == "0"; }, HangBound,
                            SourcePlace::current(), false));
    probe = p.ReadProbe(false);
    if (probe["IsThinking"] == "1") {
      EXPECT_FALSE(probe.controls["pOptionen"].visible) << "the options opened during the search";
      EXPECT_FALSE(probe.controls["pFile"].visible) << "the file panel opened during the search";
    }
  }
  p.Picture("from_list_thinking");
  ASSERT_NO_FATAL_FAILURE(StopTheSearch(p, 3));
  // Black's turn, the player's: every figure on the board, the list's game the save's.
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q["IsThinking"] == "0" && q["AnimationAwaited"] == "0" && q["SideToMove"] == "-1" &&
           StandingFigures(q) == PlacementSquares(q["Board"]);
  })) << "Black's turn never came: moves \"" << probe["Moves"] << "\", board " << probe["Board"];
  EXPECT_EQ(probe["PlayerToMove"], "1");
  EXPECT_EQ(probe["WhiteComputer"], "1");
  EXPECT_EQ(ParseMoves(probe["Moves"]).size(), 3u);
  // Black's move by mouse, the computer's answer (asked to end), and the same game saved.
  std::string why;
  ASSERT_TRUE(ReplayMoves(ParseMoves(probe["Moves"]), why)) << why;
  int from = 0, to = 0;
  for (const auto& [a, b] : {std::pair{92, 73}, std::pair{97, 76}, std::pair{84, 74}})
    for (const LegalMove& m : LegalMoves())
      if (!from && m.from == a && m.to == b) from = a, to = b;
  ASSERT_NE(from, 0);
  p.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(p, from, to, false));
  ASSERT_NO_FATAL_FAILURE(StopTheSearch(p, 5));
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q["IsThinking"] == "0" && q["AnimationAwaited"] == "0" && q["SideToMove"] == "-1" &&
           StandingFigures(q) == PlacementSquares(q["Board"]);
  })) << "Black's turn never came back: moves \"" << probe["Moves"] << "\"";
  p.Picture("from_list_moved_on");
  const std::vector<PlayedMove> moves = ParseMoves(probe["Moves"]);
  ASSERT_EQ(moves.size(), 5u);
  ASSERT_TRUE(ReplayMoves(moves, why)) << why;
  std::vector<PlayedMove> saved;
  ASSERT_TRUE(Program::WaitFor([&] {
    saved.clear();
    return SavedMoves(p.Home() / "autosave.sav", saved, why) && saved.size() >= moves.size();
  })) << why;
  ASSERT_EQ(saved.size(), moves.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(saved[i].from, moves[i].from) << "ply " << i + 1;
    EXPECT_EQ(saved[i].to, moves[i].to) << "ply " << i + 1;
  }
}

// A game imported from a PGN file with a side line (Files, PGN files, a double click), the player
// White, the computer Black: the side line's last move clicked in the move list and the player's
// move played there by mouse. The computer answers in the side line and the turn comes back to
// the player, who moves on there and is answered again.
TEST(OlderProgramTurn, AMoveInASideLineIsAnsweredThere) {
  Program p("older_side_line", "chess-d3d8");
  ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=1\nUseOpenLib=0\n"));
  std::ofstream(p.Home() / "line.pgn") << "[Event \"Lines\"]\n[Result \"*\"]\n\n1. e4 e5 (1... c5) 2. Nf3 *\n";
  Probe probe;
  const auto click = [&](const char* name) {
    const ProbedControl c = p.ReadProbe(false).controls[name];
    ASSERT_TRUE(c.found && c.visible) << name;
    p.Click(c.centreX(), c.centreY());
  };
  p.Key(XK_F4);
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (probe = q).controls["pFile"].visible; }, HangBound,
                          SourcePlace::current(), false));
  ASSERT_NO_FATAL_FAILURE(click("btPGN"));
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (probe = q).controls["lbFiles"].text.rfind("line.pgn", 0) == 0; },
                          HangBound, SourcePlace::current(), false));
  ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p, probe, "line.pgn"));
  ASSERT_NO_FATAL_FAILURE(click("btLoad"));
  ProbedControl games;
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (games = (probe = q).controls["PGN"]).visible; }, HangBound,
                          SourcePlace::current(), false));
  p.DoubleClick(games.left + 100, games.top + games.row / 2);
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    probe = q;
    return q["Moves"] == "35-55 85-65 27-46" && !q.controls["pFile"].visible;
  })) << "the game was not imported: moves \"" << probe["Moves"] << "\"";

  // 1...c5 clicked in the list: found by clicks along its rows until the board shows it.
  const std::string afterC5 = PlacementSquares("rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR");
  const ProbedControl list = probe.controls["Notation"];
  bool shown = false;
  for (int y = list.top + 7; y < list.top + list.height - 4 && !shown; y += 8)
    for (int x = list.left + 8; x < list.left + list.width - 4 && !shown; x += 6) {
      p.Click(x, y);
      p.WaitFrames(2);
      shown = PlacementSquares((probe = p.ReadProbe(false))["Board"]) == afterC5;
    }
  ASSERT_TRUE(shown) << "no click on the list showed 1...c5: " << list.text;
  EXPECT_EQ(probe["SideToMove"], "1");
  p.Picture("side_line_shown");

  // Nf3 by mouse there (two clicks: the knight at its click point, the target's cell; the main
  // line stays as it is, so the board tells the move taken): the computer answers in the side
  // line, White is to move again.
  p.WaitCameraSettled();
  probe = p.ReadProbe();
  ASSERT_TRUE(probe.figures.count("g1") && probe.figures["g1"].topX >= 0) << "the knight has no click point";
  const std::pair<int, int> knight{probe.figures["g1"].topX, probe.figures["g1"].topY}, f3 = probe.cells["f3"];
  std::string held;
  ASSERT_TRUE(ClickPiece(p, knight, "g1", held));
  p.Click(f3.first, f3.second);
  const std::string afterNf3 = PlacementSquares("rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R");
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return PlacementSquares((probe = q)["Board"]).substr(45, 1) == "N"; },
                          HangBound, SourcePlace::current(), false))
      << "Nf3 was not taken: board " << probe["Board"];
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q["TurnPhase"] == "idle" && q["SideToMove"] == "1" && PlacementSquares(q["Board"]) != afterNf3 &&
           StandingFigures(q) == PlacementSquares(q["Board"]);
  })) << "the computer never answered in the side line: board " << probe["Board"] << ", side to move "
      << probe["SideToMove"] << ", phase " << probe["TurnPhase"];
  p.Picture("side_line_answered");
  EXPECT_EQ(probe["PlayerToMove"], "0");
  EXPECT_EQ(probe["Moves"], "35-55 85-65 27-46") << "the main line changed";
}

// A game (White the player, Black the computer) saved in the user's folder and loaded through
// Files as a player does: done once `shown` holds with the panel closed and every figure standing
// on its square.
void LoadKeptGame(Program& p, const std::string& pgn, const std::function<bool(Probe&)>& shown) {
  app::TSavedGame game;
  game.PGNText = pgn;
  game.Players = {chess::TPlayer{"White", false, chess::White}, chess::TPlayer{"Black", true, chess::Black}};
  std::ofstream(p.Home() / "kept.sav", std::ios::binary) << app::EncodeSavedGame(game);
  Probe probe;
  p.Key(XK_F4);
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) { return (probe = q).controls["pFile"].visible; }, HangBound,
                          SourcePlace::current(), false));
  ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p, probe, "kept.sav"));
  const ProbedControl load = probe.controls["btLoad"];
  p.Click(load.centreX(), load.centreY());
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return shown(q) && !q.controls["pFile"].visible && q.modal.empty() &&
           StandingFigures(q) == PlacementSquares(q["Board"]);
  })) << "the game was not loaded: moves \"" << probe["Moves"] << "\", board " << probe["Board"]
      << ", figures " << StandingFigures(probe);
  p.WaitCameraSettled();
}

// A capture fought out under physics (the animated set, physics on, level 2; a saved game
// "1.e4 d5" loaded, the player takes exd5 by mouse). From the move's entry into the list until
// the computer's reply enters it, Hint and Set position are clicked whenever the probe reads the
// turn under way (its walk, the fight, the arrival, the hand-over, the search): each is refused.
// The computer answers once, set-up never starts, and the figures, the list and the automatic
// save tell one game.
TEST(OlderProgramTurn, HintAndSetPositionDuringACaptureAreRefused) {
  Program p("older_capture_commands", "chess-d3d8");
  ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=2\nUseOpenLib=0\nSetFig=5\nUseODEAnim=1\n"));
  ASSERT_NO_FATAL_FAILURE(LoadKeptGame(p, "1. e4 d5 *", [](Probe& q) { return q["Moves"] == "35-55 84-64"; }));
  Probe probe;

  ASSERT_TRUE(ClickMove(p, 55, 64, false));
  int clicks = 0;
  ASSERT_TRUE(Program::WaitFor([&] {
    probe = p.ReadProbe(false);
    if (ParseMoves(probe["Moves"]).size() >= 4) return true;
    if (probe["TurnPhase"] != "idle" && probe.modal.empty()) {
      for (const char* name : {"btSuggest", "bSetPos"}) {
        const ProbedControl c = probe.controls[name];
        if (c.visible && c.enabled) p.Click(c.centreX(), c.centreY());
      }
      ++clicks;
    }
    if (!probe.modal.empty()) DismissMessageBoxes(p);
    return false;
  })) << "the computer never answered: moves \"" << probe["Moves"] << "\", phase " << probe["TurnPhase"];
  EXPECT_GT(clicks, 0) << "the turn was never seen under way";
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q["TurnPhase"] == "idle" && q.modal.empty();
  })) << "the turn never came to rest";
  EXPECT_FALSE(probe.controls["bSetPos"].down) << "set-up started during the turn";
  EXPECT_FALSE(probe.controls["pSetFigures"].visible) << "set-up started during the turn";
  ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 4, "capture_commands_answered"));
  EXPECT_EQ(ParseMoves(probe["Moves"])[2].from, 55);
  EXPECT_EQ(ParseMoves(probe["Moves"])[2].to, 64);
}

// A game from the given position (White to move: the player; Black the computer), loaded as
// a player does; the figures stand on it.
void LoadPosition(Program& p, const std::string& fen) {
  LoadKeptGame(p, "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n*",
               [&](Probe& q) { return PlacementSquares(q["Board"]) == PlacementSquares(fen); });
}

// The player's queen checks from f2 and the computer's only answer, Kxf2, leaves White without a
// move (its king boxed in by Black's king and the pawn on h3): the game ends drawn as it would
// for the computer (its text shown, the game ended), the clocks stand, and the automatic save
// holds the result.
TEST(OlderProgramTurn, TheComputersAnswerThatStalematesThePlayerEndsTheGame) {
  Program p("older_stalemated", "chess-d3d8");
  ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=1\nUseOpenLib=0\n"));
  ASSERT_NO_FATAL_FAILURE(LoadPosition(p, "8/8/8/8/8/7p/Q6P/3bk2K w - - 0 1"));
  ASSERT_TRUE(ClickMove(p, 31, 36, false));
  Probe probe;
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return ParseMoves(q["Moves"]).size() == 2 && q["TurnPhase"] == "idle" && q.modal.empty();
  })) << "the computer's answer never came to rest: moves \"" << probe["Moves"] << "\"";
  p.Picture("stalemated");
  EXPECT_EQ(probe["Moves"], "31-36 25-36");
  EXPECT_EQ(probe["GameEnded"], "1") << "the stalemate was not found";
  EXPECT_EQ(probe["GameText"], "The game is a draw!");
  EXPECT_EQ(SavedResult(p.Home() / "autosave.sav"), "1/2-1/2");
  // The clocks over the two seconds that follow, and the frames drawn after them (a running
  // clock's label would have turned at least once): White's, the side to move, stands too.
  const std::string white = probe.controls["lbTWeiss"].text, black = probe.controls["lbTSchwarz"].text;
  const auto told = std::chrono::steady_clock::now();
  ASSERT_TRUE(Program::WaitFor([&] { return std::chrono::steady_clock::now() - told > 2s; }));
  p.WaitFrames(2);
  probe = p.ReadProbe(false);
  EXPECT_EQ(probe.controls["lbTWeiss"].text, white) << "White's clock runs on";
  EXPECT_EQ(probe.controls["lbTSchwarz"].text, black) << "Black's clock runs on";
}

// The computer (level 2) castles long at the slowest walk of the animated set: its rook sets out
// before its king and walks the longer way. New game (Yes) clicked at the first reading of an
// idle turn after its move starts the new game with every figure of the start position on its
// square.
TEST(OlderProgramTurn, NewGameAtTheFirstIdleAfterTheComputersLongCastlingStandsEveryFigure) {
  Program p("older_castling_new_game", "chess-d3d8");
  ASSERT_NO_FATAL_FAILURE(StartOlder(p, "Level=2\nUseOpenLib=0\nSetFig=5\nAnimSpeed=1\n"));
  ASSERT_NO_FATAL_FAILURE(LoadPosition(p, "r3k3/5ppp/8/3N4/8/1Q6/5PPP/5RK1 w q - 0 1"));
  ASSERT_TRUE(ClickMove(p, 42, 52, false));
  // New game clicked at once at the first idle reading after the answer, then its question's Yes.
  Probe probe;
  ASSERT_TRUE(Program::WaitFor([&] {
    probe = p.ReadProbe(false);
    if (!probe.modal.empty()) DismissMessageBoxes(p);
    if (ParseMoves(probe["Moves"]).size() != 2 || probe["TurnPhase"] != "idle" || !probe.modal.empty()) return false;
    p.Click(probe.controls["btNeu"].centreX(), probe.controls["btNeu"].centreY());
    return true;
  })) << "the computer's answer never came: moves \"" << probe["Moves"] << "\"";
  ASSERT_EQ(probe["Moves"], "42-52 95-93") << "not the long castling the test is for";
  EXPECT_EQ(StandingFigures(probe), PlacementSquares(probe["Board"]))
      << "a figure still walks at the first idle reading";
  const ProbedControl neu = probe.controls["btNeu"];
  ASSERT_TRUE(Program::RetryUntil(
      [&] {
        Probe q = p.ReadProbe(false);
        bool asked = false;
        for (const std::string& line : q.modal) asked = asked || line.find("Start new game") != std::string::npos;
        if (asked)
          p.Key(XK_Return);
        else if (!q.modal.empty())
          DismissMessageBoxes(p);
        else if (!ParseMoves(q["Moves"]).empty())
          p.Click(neu.centreX(), neu.centreY());
      },
      [&] { return ParseMoves((probe = p.ReadProbe(false))["Moves"]).empty(); }, 2s))
      << "no new game: " << (probe.modal.empty() ? "" : probe.modal.front());
  const std::string start = PlacementSquares("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
    if (!q.modal.empty()) DismissMessageBoxes(p);
    probe = q;
    return q["TurnPhase"] == "idle" && q.modal.empty() && StandingFigures(q) == start;
  })) << "the new game's figures never stood on their squares: " << StandingFigures(probe) << ", board "
      << probe["Board"];
  p.Picture("new_game_after_castling");
  EXPECT_EQ(PlacementSquares(probe["Board"]), start);
}

}  // namespace
}  // namespace korvane::test
