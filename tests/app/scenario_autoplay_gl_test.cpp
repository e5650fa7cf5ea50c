// The whole program left to play itself: on the 2D board the options panel sets "Autoplay" at
// level 1; the computer plays both sides with legal moves only until the game ends (mate,
// stalemate, a draw) or 150 plies; the first key then makes the side not to move a player at
// this computer and does nothing else.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// The plies watched before the key. Under the sanitizers a stretch of the game passes the same
// search, move and board code as the whole of it; the hand-over then comes in the middle of a game.
constexpr std::size_t kPliesWatched = UnderSanitizers ? 30 : 150;

TEST(ScenarioAutoplay, PlaysLegalMovesToTheEndThenAKeyHandsOverOneSide) {
  Program chess("autoplay");
  // The fastest slide, so that the plies are the computer's, not the board's.
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\nAnimSpeed=1\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");

  OptionsPanel options(chess);
  probe = options.Open();
  probe = options.Choose(probe, "cbGameMode", 2);       // Autoplay
  probe = options.Choose(probe, "cbSchwierigkeit", 0);  // level 1
  probe = options.Close(probe);
  EXPECT_EQ(probe["WhiteComputer"], "1");
  EXPECT_EQ(probe["BlackComputer"], "1");

  // The game runs by itself; a picture along the way.
  std::vector<PlayedMove> moves;
  bool pictured = false;
  // It plays for a while (past that, until its tenth ply, which a loaded machine may be slow to
  // reach: the tests' common bound guards against a hang).
  const auto end = Clock::now() + 170s, last = end + WaitBound();
  while (Clock::now() < end || (moves.size() < 10 && Clock::now() < last)) {
    probe = chess.ReadProbe();
    moves = ParseMoves(probe["Moves"]);
    if (!pictured && moves.size() >= 20) pictured = !chess.Picture("midgame").isNull();
    if (probe["GameEnded"] == "1" || probe["LastNotice"].find("repeti") != std::string::npos ||
        moves.size() >= kPliesWatched)
      break;
    std::this_thread::sleep_for(500ms);
  }
  // Under a heavy load the run may end before the game does: then the plies so far are checked.
  ASSERT_GE(moves.size(), 10u) << "autoplay hardly moved: " << probe["Moves"];
  chess.Picture("played");
  std::string why;
  EXPECT_TRUE(ReplayMoves(moves, why)) << why << "\n" << probe["Moves"];
  // The first key only hands the side not to move over, whatever is on the screen: the
  // computers go on playing until then, and an announcement's box may be waiting for its answer.
  chess.Key(XK_F12);
  Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        return probe["WhiteComputer"] != "1" || probe["BlackComputer"] != "1";
      },
      20s);
  for (const std::string& box : probe.modal)
    EXPECT_EQ(box.rfind("MessageBox ", 0), 0u) << "the key did more: " << box;
  // On the 2D board an announcement is a message box; the user closes those left.
  auto closeBoxes = [&] {
    for (int i = 0; i < 5 && !probe.modal.empty(); ++i) {
      chess.Picture("announced");
      const std::vector<std::string> open = probe.modal;
      chess.Key(XK_Return);
      Program::WaitFor([&] { return (probe = chess.ReadProbe()).modal != open; });
    }
  };
  EXPECT_NE(probe["WhiteComputer"], probe["BlackComputer"]) << "exactly one side goes to the player";

  // The computer finishes its side's move (when the game goes on) and then waits for the player.
  const std::string human = probe["WhiteComputer"] == "0" ? "1" : "-1";
  EXPECT_TRUE(Program::WaitFor(
      [&] {
        probe = chess.ReadProbe();
        closeBoxes();
        return probe["GameEnded"] == "1" || (probe["SideToMove"] == human && probe["IsThinking"] == "0");
      },
      60s))
      << probe["Board"];
  if (probe["GameEnded"] == "0") {
    const std::string waiting = probe["Moves"];
    std::this_thread::sleep_for(2s);
    probe = chess.ReadProbe();
    EXPECT_EQ(probe["Moves"], waiting) << "the computer went on playing the player's side";
  }
  moves = ParseMoves(probe["Moves"]);
  EXPECT_TRUE(ReplayMoves(moves, why)) << why;
  // The board on the screen is the game's: the replayed position.
  std::string fen;
  chess::TZug state{};
  state.SideToMove = int8_t(chess::EngineSide);
  chess::PositionToFEN(chess::Board, state, 1, fen, false);
  EXPECT_EQ(PlacementSquares(probe["Board"]), PlacementSquares(fen));
  chess.Picture("handed_over");

  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
