// The computer against itself on the 3D scene (null device, an engine clock that each frame
// advances by 20 ms): animated sets 5 against 8 and 9 against 10, every wait within its bound,
// every capture one piece aside, every piece on its square after every move.
#include <cstdio>
#include <ostream>
#include <string>

#include "chess/board.h"
#include "chess/game.h"
#include "engine/stop_watch.h"
#include "game3d/autoplay.h"
#include "game3d/move_animation.h"
#include "tests/game3d/scene_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::game3d::testing {
namespace {

int64_t frameClock = 0;
int64_t FrameClock() { return frameClock; }

struct Game {
  uint8_t white, black;
  const char* fen;
  int32_t plies;
  int32_t sampledPlies;  // under the sanitizers
};

void PrintTo(const Game& game, std::ostream* out) {
  *out << "sets " << int(game.white) << " against " << int(game.black) << " from " << game.fen;
}

class AutoplayTest : public SceneTest, public ::testing::WithParamInterface<Game> {
 protected:
  void TearDown() override {
    SetClockSource(nullptr);
    SceneTest::TearDown();
  }
};

TEST_P(AutoplayTest, AnimatedSetsFightEveryCaptureAndLeaveEveryPieceOnItsSquare) {
  const Game& game = GetParam();
  WhitePieceSet = game.white;
  BlackPieceSet = game.black;
  frameClock = 0;
  SetClockSource(FrameClock);
  BuildScene(9);
  engine_->OnFramePass = [](TFramePass pass) {
    if (pass == TFramePass::Present) frameClock += 20'000'000;
  };
  ASSERT_TRUE(StartFromPosition(game.fen));
  // Under the sanitizers the game's first plies: both openings capture from the first ply on, by
  // each side in turn (so each set fights and dies), and the Scotch then has quiet moves too.
  const int plies = korvane::test::UnderSanitizers ? game.sampledPlies : game.plies;
  const TAutoplayResult r = Autoplay(plies);
  SCOPED_TRACE(AutoplayLine(r));
  std::printf("%s\n", AutoplayLine(r).c_str());
  EXPECT_TRUE(r.Plies == plies || r.GameOver);
  EXPECT_GT(r.Captures, 0);
  EXPECT_EQ(r.Timeouts, 0);
  EXPECT_EQ(r.CaptureFaults, 0);
  EXPECT_EQ(r.MisplacedMoves, 0);
  EXPECT_EQ(r.Misplaced, 0);
  EXPECT_EQ(r.Aside, r.Captures);
  EXPECT_EQ(WaitFlag, 0);
}

// Sets 5 against 8 from an open centre where both sides have captures at hand; sets 9 against 10
// from a Scotch opening, whose captures include the longest fights (set 10's deaths of 50
// frames).
INSTANTIATE_TEST_SUITE_P(
    Sets, AutoplayTest,
    ::testing::Values(Game{5, 8, "r1bqkb1r/ppp2ppp/2n2n2/3pp3/3PP3/2N2N2/PPP2PPP/R1BQKB1R w KQkq - 0 5", 60, 8},
                      Game{9, 10, "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3", 40, 6}),
    [](const auto& info) {
      return "Sets" + std::to_string(info.param.white) + "Against" + std::to_string(info.param.black);
    });

}  // namespace
}  // namespace korvane::game3d::testing
