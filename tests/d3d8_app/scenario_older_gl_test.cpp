// The older program's whole games as a player plays them, against the computer at level 1: in 3D
// with a static set, in 3D with the horror set and physics at the fastest move speed, and on the
// 2D board. The human's
// moves are clicks on the probe's figure and cell points; every move the program records must be
// legal, the clocks run, and the automatic save is written after the moves.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// The game is played to its end or until the move list holds this many moves (both sides): long
// enough for captures, fights and the clocks, and short, as a 3D move costs six seconds and more
// of a core and the three games are the longest part of CI's test stage on two cores. Under the
// sanitizers a move costs three times as long: there the games are shorter still.
constexpr std::size_t kMovesPlayed = korvane::test::UnderSanitizers ? 8 : 24;

class ScenarioOlder : public ::testing::Test {
 protected:
  // Starts the older program with the settings lines below its quiet default (no low frame rate
  // question, the computer at level 1) and waits for its main loop.
  void StartOlder(const std::string& name, const std::string& settings) {
    older_ = std::make_unique<Program>(name, "chess-d3d8");
    older_->WriteSettings("[Software\\Korvane\\Default]\nAskLowFrameRate=0\nLevel=1\n" + settings);
    ASSERT_TRUE(older_->Start()) << older_->Output();
    probe_ = older_->WaitPlaying();
    ASSERT_EQ(probe_["QuitRequested"], "0") << older_->Output();
  }
  // The same in 3D, once the camera has come to rest over the board.
  void StartIn3D(const std::string& name, const std::string& settings) {
    ASSERT_NO_FATAL_FAILURE(StartOlder(name, settings));
    ASSERT_EQ(probe_["Mode3D"], "1") << "3D is not available here";
    older().WaitCameraSettled();
    probe_ = older().ReadProbe();
    ASSERT_EQ(probe_.cells.size(), 64u);
    older().Picture("start");
  }
  Program& older() { return *older_; }
  // The probe without the figures' click points, which cost the program pick rays: for every
  // read but the one a White move's clicks are aimed by.
  Probe Light() { return older().ReadProbe(false); }
  bool WaitLight(const std::function<bool(Probe&)>& test,
                 const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    return older().WaitProbe(test, HangBound, where, false);
  }

  // Where White's move is clicked: the figure's top (or its cell) and the target cell, in 3D
  // from the probe, in 2D on the board's squares with White below.
  std::pair<int, int> FromPoint(const std::string& square) {
    if (!board2D_.found && !useCells_) {
      const Probe::Figure f = probe_.figures[square];
      if (f.topX >= 0) return {f.topX, f.topY};
    }
    return ToPoint(square);
  }
  std::pair<int, int> ToPoint(const std::string& square) {
    if (board2D_.found) {
      const int size = board2D_.width / 8, file = square[0] - 'a', rank = square[1] - '0';
      return {board2D_.left + file * size + size / 2, board2D_.top + (8 - rank) * size + size / 2};
    }
    return probe_.cells[square];
  }

  // The moves so far, checked legal from the start; the legal moves of the position after them.
  std::vector<LegalMove> CheckedLegalMoves(std::size_t& played) {
    const std::vector<PlayedMove> moves = ParseMoves(probe_["Moves"]);
    played = moves.size();
    std::string why;
    EXPECT_TRUE(ReplayMoves(moves, why)) << why << "\n" << probe_["Moves"];
    return LegalMoves();
  }

  // White's turn: a capture when there is one, else a move by the turn's number, clicked until
  // the program takes a move (the nearest thing under the pointer may be another figure, so the
  // move it takes may differ: any legal one will do) and the computer has answered.
  bool PlayWhite(int turn) {
    std::size_t before = 0;
    const std::vector<LegalMove> legal = CheckedLegalMoves(before);
    if (legal.empty()) return false;
    std::vector<LegalMove> order;
    for (const LegalMove& m : legal)
      if (m.capture) order.push_back(m);
    for (std::size_t i = 0; i < legal.size(); ++i) order.push_back(legal[(std::size_t(turn) * 7 + i) % legal.size()]);
    for (std::size_t attempt = 0; attempt < 8; ++attempt) {
      const LegalMove m = order[attempt % order.size()];
      const auto a = FromPoint(SquareName(m.from)), b = ToPoint(SquareName(m.to));
      if (board2D_.found) {
        // The 2D board takes its moves dragged.
        older().Drag(a.first, a.second, b.first, b.second);
      } else {
        older().Click(a.first, a.second);
        older().Move((a.first + b.first) / 2, (a.second + b.second) / 2);
        older().Click(b.first, b.second);
      }
      // A move the program took shows in its list at once. A click that took nothing is
      // repeated with the next move.
      bool taken = false;
      if (board2D_.found) {
        // Polled for a while, as input a busy program may miss.
        for (const auto until = Clock::now() + 10s; !taken && Clock::now() < until; std::this_thread::sleep_for(100ms))
          taken = ParseMoves((probe_ = Light())["Moves"]).size() > before;
      } else {
        // The pointer set a step aside: once the 3D view has seen it there, the program has
        // handled both clicks before it, and its move list tells whether they made a move.
        const std::pair<int, int> aside{b.first + 2, b.second + 2};
        older().Move(aside.first, aside.second);
        const std::string seen = std::to_string(aside.first) + "," + std::to_string(aside.second);
        EXPECT_TRUE(WaitLight([&](Probe& p) { return (probe_ = p)["Pointer"] == seen; }))
            << "the pointer was not seen at " << seen << ", last at " << probe_["Pointer"];
        taken = ParseMoves(probe_["Moves"]).size() > before;
      }
      // A figure taken by mistake is set down by the next try's first click, which then takes
      // the figure meant; the next try also goes by the cells where the figures' points failed.
      if (!taken && !board2D_.found) {
        useCells_ = !useCells_;
        probe_ = older().ReadProbe();  // with the figures' points to aim by
      }
      if (!taken) continue;
      const bool answered = Program::WaitFor(
          [&] {
            probe_ = Light();
            AnswerBoxes();
            return probe_["GameEnded"] == "1" ||
                   (ParseMoves(probe_["Moves"]).size() >= before + 2 && probe_["SideToMove"] == "1" &&
                    probe_["IsThinking"] == "0");
          },
          120s);
      if (!answered) {
        older().Picture("unanswered");
        ADD_FAILURE() << "the computer did not answer" << State();
      }
      return answered;
    }
    older().Picture("stuck");
    ADD_FAILURE() << "no move of White was taken after eight tries" << State();
    return false;
  }

  // On the 2D board a check (and the game's end) is told in a message box: answered with Return,
  // once the picture of the final one is taken.
  void AnswerBoxes() {
    if (probe_.modal.empty() || probe_["GameEnded"] == "1") return;
    older().Key(XK_Return);
    probe_ = Light();
  }

  // What the probe says of the game, for a failure's message.
  std::string State() {
    std::string modal;
    for (const std::string& line : probe_.modal) modal += "\n  modal " + line;
    return "\n  moves " + probe_["Moves"] + "\n  side " + probe_["SideToMove"] + ", player " +
           probe_["PlayerToMove"] + ", thinking " + probe_["IsThinking"] + ", ended " + probe_["GameEnded"] +
           ", notice " + probe_["LastNotice"] + modal;
  }

  // The game to its end or kMovesPlayed moves, with a picture in the middle; the clocks checked
  // to run; then the final picture, the automatic save and a clean end.
  void PlayTheGame() {
    const std::string whiteClock = probe_.controls["lbTWeiss"].text;
    bool pictured = false;
    for (int turn = 0; turn < 200; ++turn) {
      if (probe_["GameEnded"] == "1" || ParseMoves(probe_["Moves"]).size() >= kMovesPlayed) break;
      if (!board2D_.found) {
        // The camera at rest, and the computer's figure at the end of its walk: a click during
        // the walk is not taken.
        older().WaitCameraSettled();
        WaitLight([&](Probe& p) { return p["AnimationAwaited"] == "0"; });
        probe_ = older().ReadProbe();
      }
      ASSERT_TRUE(PlayWhite(turn)) << "turn " << turn << ": " << probe_["Moves"] << "\n" << older().Output();
      if (!pictured && ParseMoves(probe_["Moves"]).size() >= kMovesPlayed / 2) {
        older().Picture("middle");
        pictured = true;
        // White's clock runs while White is to move (a few quick moves may not have shown a
        // second yet: polled while it is White's turn).
        const bool whiteClockRuns = Program::WaitFor(
            [&] {
              probe_ = Light();
              return probe_.controls["lbTWeiss"].text != whiteClock || probe_["GameEnded"] == "1";
            },
            30s);
        EXPECT_TRUE(whiteClockRuns) << "White's clock stands at " << whiteClock << State();
        EXPECT_FALSE(probe_.controls["lbTSchwarz"].text.empty());
      }
    }
    std::size_t played = 0;
    CheckedLegalMoves(played);
    EXPECT_TRUE(probe_["GameEnded"] == "1" || played >= kMovesPlayed) << probe_["Moves"];
    // The final picture once the last move's walk (or fight) has ended.
    EXPECT_TRUE(WaitLight([&](Probe& p) { return (probe_ = p)["AnimationAwaited"] == "0"; }))
        << "the last move's animation did not end" << State();
    older().Picture("final");
    // Each box answered with Return until it has closed (or the next one stands in its place).
    for (int box = 0; box < 5 && !(probe_ = Light()).modal.empty(); ++box) {
      const std::vector<std::string> open = probe_.modal;
      Program::RetryUntil([&] { older().Key(XK_Return); },
                          [&] { return (probe_ = Light()).modal != open; }, 3s);
    }
    // The automatic save follows every move of the game.
    EXPECT_TRUE(fs::exists(older().Home() / "autosave.sav")) << "no automatic save in " << older().Home();
    const std::string output = older().Output();
    EXPECT_FALSE(ReportsFault(output)) << output;
    older().Signal(SIGTERM);
    EXPECT_EQ(older().WaitForEnd(), 0) << older().Output();
  }

  std::unique_ptr<Program> older_;
  Probe probe_;
  bool useCells_ = false;  // in 3D: figures taken by their cells, not their tops
  ProbedControl board2D_;  // found only when the game is played on the 2D board
};

TEST_F(ScenarioOlder, AGameInThreeDWithAStaticSet) {
  // Under the sanitizers the horror game runs a 3D game's turns, clocks, save and closing boxes,
  // and OlderProgramInput.EToEFourByMouseThenACaptureByEachSideStandsOffTheBoard the static set's
  // moves by mouse and captures with physics: this game adds only more of the same.
  if (UnderSanitizers) GTEST_SKIP() << "its paths run in the horror game and OlderProgramInput";
  ASSERT_NO_FATAL_FAILURE(StartIn3D("older_static", "SetFig=1\nUseODEStatic=1\n"));
  PlayTheGame();
}

// At the move speed slider's top: the horror set's figures walk at a quarter of it, so at the
// default a White turn waited up to 9 s for the walk alone. The static game keeps the default.
TEST_F(ScenarioOlder, AGameInThreeDWithTheHorrorSetAndPhysics) {
  ASSERT_NO_FATAL_FAILURE(StartIn3D("older_horror", "SetFig=8\nUseODEAnim=1\nAnimated=1\nAnimSpeed=11\n"));
  PlayTheGame();
}

TEST_F(ScenarioOlder, AGameOnTheTwoDBoard) {
  ASSERT_NO_FATAL_FAILURE(StartOlder("older_2d", "GrafikMode=0\n"));
  ASSERT_EQ(probe_["Mode3D"], "0");
  board2D_ = probe_.controls["Brett2D"];
  ASSERT_TRUE(board2D_.found && board2D_.visible && board2D_.width >= 64) << "no 2D board";
  older().Picture("start");
  PlayTheGame();
}

}  // namespace
}  // namespace korvane::test
