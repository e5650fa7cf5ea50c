// The older program as a new player meets it (a window manager, no settings but a deeper level,
// no opening book and an animated set): the options panel opened while the player's move walks
// stays open through the computer's search that follows, and is closed there, by its button or
// Esc. The computer answers once, and once more after the player's next move; the board, the
// figures, the move list and the automatic save tell the same legal game each time.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/notation.h"
#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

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
    ASSERT_TRUE(p.StartWindowManager());
    p.WriteSettings("[Software\\Korvane\\Default]\nLevel=7\nUseOpenLib=0\nSetFig=5\n");
    ASSERT_TRUE(p.Start()) << p.Output();
    Probe probe = p.WaitPlaying();
    ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
    ASSERT_TRUE(p.WaitProbe([&](Probe& q) {
      if (!q.modal.empty()) DismissMessageBoxes(p);
      probe = q;
      return q.modal.empty() && StandingFigures(q) == PlacementSquares(q["Board"]);
    })) << "the figures never stood on their squares: " << StandingFigures(probe);
    p.WaitCameraSettled();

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
    ASSERT_NO_FATAL_FAILURE(ExpectOneGame(p, 4, std::string(c.name) + "_second_answer"));
  }
}

}  // namespace
}  // namespace korvane::test
