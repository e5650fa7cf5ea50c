// A 3D game played with the mouse as a user plays it: with a static piece set and physics on, a
// pick on g1 and a click on f3 at the cells' places on the screen; the figure walks and the
// computer answers; White plays on until a capture, whose victim physics knocks aside; "R" stands
// every figure up again; then an animated set, and a capture fought out by its figures.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <functional>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

class ScenarioMouse3D : public ::testing::Test {
 protected:
  Program chess{"mouse3d"};
  Probe probe;

  // White's move by two clicks on the cells; true once the computer has answered (or the game
  // has ended). `during` is called a moment after the second click.
  bool Play(int from, int to, const std::function<void()>& during = {}) {
    probe = chess.ReadProbe();
    const std::size_t before = ParseMoves(probe["Moves"]).size();
    const auto a = probe.cells[SquareName(from)], b = probe.cells[SquareName(to)];
    // Taken up, carried over the board in steps (the figure follows the pointer), put down.
    chess.Click(a.first, a.second);
    for (int step = 1; step <= 4; ++step)
      chess.Move(a.first + (b.first - a.first) * step / 4, a.second + (b.second - a.second) * step / 4);
    chess.WaitPointerDrawn(b.first, b.second);  // the figure drawn over its target
    chess.Click(b.first, b.second);
    if (during) during();
    return Program::WaitFor(
        [&] {
          probe = chess.ReadProbe();
          const std::size_t now = ParseMoves(probe["Moves"]).size();
          return (now >= before + 2 && probe["SideToMove"] == "1" && probe["IsThinking"] == "0") ||
                 probe["GameEnded"] == "1";
        },
        90s);
  }

  // White's next move in the game so far: a capture when there is one, else the first legal
  // move of a plain plan, else any legal move. Only a piece with nothing on the square in front
  // of it (toward the camera) is taken up: from White's side a taller piece there hides its cell.
  LegalMove NextMove(bool wantCapture) {
    std::string why;
    EXPECT_TRUE(ReplayMoves(ParseMoves(probe["Moves"]), why)) << why;
    std::vector<LegalMove> legal;
    for (const LegalMove& m : LegalMoves())
      if (m.from < 31 || chess::Board[std::size_t(m.from - 10)] == 0) legal.push_back(m);  // rank 1: nothing in front
    EXPECT_FALSE(legal.empty());
    if (legal.empty()) return {};
    if (wantCapture)
      for (const LegalMove& m : legal)
        if (m.capture) return m;
    // Nf3, Nc3, the b-pawn the second knight uncovered at once to b4, into Black's queen side
    // (against the computer's answers White takes on its sixth move, not its eighth as with the
    // g-pawn first); the g-pawn the first knight uncovered to g5; then the knights forward.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{
             {27, 46}, {22, 43}, {32, 52}, {37, 57}, {57, 67}, {32, 42}, {42, 52}, {52, 62}, {46, 65}, {43, 64},
             {46, 54}, {43, 55}})
      for (const LegalMove& m : legal)
        if (m.from == from && m.to == to && !m.capture) return m;
    for (const LegalMove& m : legal)
      if (!m.capture) return m;
    return legal.front();
  }

  // Plays until White has taken a piece; the pictures of the capture are named after `name`.
  // Under the sanitizers one picture while it falls or fights: the same drawing and reading
  // back as the others, which are there to be looked at in the plain build.
  void PlayToACapture(const std::string& name, int pictures) {
    if (UnderSanitizers) pictures = 1;
    for (int turn = 0; turn < 10; ++turn) {
      const LegalMove m = NextMove(true);
      if (!m.capture) {
        ASSERT_TRUE(Play(m.from, m.to)) << "no answer to " << SquareName(m.from) << SquareName(m.to);
        ASSERT_EQ(probe["GameEnded"], "0");
        continue;
      }
      const std::string taken = PlacementSquares(probe["Board"]);
      chess.Picture(name + "_before");
      ASSERT_TRUE(Play(m.from, m.to, [&] {
        for (int i = 1; i <= pictures; ++i) {
          std::this_thread::sleep_for(700ms);
          chess.Picture(name + "_during" + std::to_string(i));
        }
      }));
      // The fight's or fall's end drawn.
      chess.WaitProbe([](Probe& p) { return p["AnimationAwaited"] == "0"; }, HangBound, SourcePlace::current(), false);
      chess.WaitFrames();
      chess.Picture(name + "_after");
      std::string why;
      EXPECT_TRUE(ReplayMoves(ParseMoves(probe["Moves"]), why)) << why;
      EXPECT_NE(PlacementSquares(probe["Board"]), taken);
      return;
    }
    FAIL() << "no capture came in ten moves: " << probe["Moves"];
  }
};

TEST_F(ScenarioMouse3D, MovesCaptureWithPhysicsRealignAndAnAnimatedFight) {
  // On a loaded machine slow frames would bring the low-frame-rate question, whose box waits.
  chess.WriteSettings(
      "[Software\\Korvane\\30]\nEnvironment=1\nSetFigW=2\nSetFigS=2\nUseODEStatic=1\nLevel=1\nAskLowFrameRate=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
  chess.WaitCameraSettled();
  chess.Picture("start");
  // The camera raised a little, as a player raises it (Page Up), to see the board from above.
  chess.Hold(XK_Prior, true);
  std::this_thread::sleep_for(1500ms);
  chess.Hold(XK_Prior, false);
  chess.WaitCameraSettled();
  chess.Picture("raised");

  // The knight of g1 picked, f3 clicked: it walks there, the computer answers.
  ASSERT_TRUE(Play(27, 46, [&] {
    chess.WaitFrames();  // the click taken, the walk begun
    chess.Picture("nf3_walking");
  }));
  EXPECT_EQ(PlacementSquares(probe["Board"])[45], 'N') << probe["Board"];
  EXPECT_EQ(ParseMoves(probe["Moves"]).size(), 2u);
  chess.Picture("nf3_answered");

  PlayToACapture("physics_capture", 2);
  // "R" stands the knocked figures up again on their places.
  chess.Key(XK_r);
  EXPECT_TRUE(chess.WaitProbe(
      [&](Probe& p) { return StandingFigures(p) == PlacementSquares((probe = p)["Board"]); }, HangBound,
      SourcePlace::current(), false))
      << "not every figure stands on its square: " << StandingFigures(probe) << " for " << probe["Board"];
  chess.WaitFrames();
  chess.Picture("realigned");

  // An animated set for both colours; the next capture is fought out.
  OptionsPanel options(chess);
  probe = options.Open();
  probe = options.Choose(probe, "cbFigurenSatzW", 5);
  EXPECT_EQ(probe.controls["cbFigurenSatzS"].index, 5);
  probe = options.Close(probe);
  chess.WaitCameraSettled();
  probe = chess.ReadProbe();
  chess.Picture("animated_set");
  PlayToACapture("fight", 5);

  const std::string added = chess.Output();
  EXPECT_FALSE(ReportsFault(added)) << added;
  chess.Signal(SIGTERM);
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
