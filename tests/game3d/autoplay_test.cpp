// The computer against itself on the 3D scene (null device, an engine clock that each frame
// advances by 20 ms): animated sets 5 against 8, every wait within its bound, every capture one
// piece aside, every piece on its square after every move.
#include <cstdio>

#include "chess/board.h"
#include "chess/game.h"
#include "engine/stop_watch.h"
#include "game3d/autoplay.h"
#include "game3d/move_animation.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

int64_t frameClock = 0;
int64_t FrameClock() { return frameClock; }

class AutoplayTest : public SceneTest {
 protected:
  void TearDown() override {
    SetClockSource(nullptr);
    SceneTest::TearDown();
  }
};

TEST_F(AutoplayTest, SixtyPliesOfAnimatedSetsFightEveryCaptureAndLeaveEveryPieceOnItsSquare) {
  WhitePieceSet = 5;
  BlackPieceSet = 8;
  frameClock = 0;
  SetClockSource(FrameClock);
  BuildScene(9);
  engine_->OnFramePass = [](TFramePass pass) {
    if (pass == TFramePass::Present) frameClock += 20'000'000;
  };
  // An open centre where both sides have captures at hand.
  ASSERT_TRUE(StartFromPosition("r1bqkb1r/ppp2ppp/2n2n2/3pp3/3PP3/2N2N2/PPP2PPP/R1BQKB1R w KQkq - 0 5"));
  const TAutoplayResult r = Autoplay(60);
  SCOPED_TRACE(AutoplayLine(r));
  std::printf("%s\n", AutoplayLine(r).c_str());
  EXPECT_TRUE(r.Plies == 60 || r.GameOver);
  EXPECT_GT(r.Captures, 0);
  EXPECT_EQ(r.Timeouts, 0);
  EXPECT_EQ(r.CaptureFaults, 0);
  EXPECT_EQ(r.MisplacedMoves, 0);
  EXPECT_EQ(r.Misplaced, 0);
  EXPECT_EQ(r.Aside, r.Captures);
  EXPECT_EQ(WaitFlag, 0);
}

}  // namespace
}  // namespace korvane::game3d::testing
