// Showing moves on the older game's figures on the null device: at once or animated, the lift
// modes, the carried flags with physics, the 2D board's half, taking a move back, and the waits
// with their bound.
#include "d3d8/move_animation.h"

#include <fstream>
#include <sstream>

#include "chess/brett.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "d3d8/physics.h"
#include "tests/d3d8/game_fixture.h"

namespace korvane::d3d8 {
namespace {

using MoveAnimationTest = OlderGameTest;

// The highest point a figure reached, watched over the frames.
int32_t gWatched = -1;
// Starts below any real height so that the first sample wins; a test that watches a figure sets it
// to that figure's starting height first.
float gPeak = -1e9f;
// Samples after TestFrame has run, so the peak includes what this frame did. A gWatched of -1
// switches sampling off, which matters while Figures is emptied, because the index is used
// unchecked.
void WatchingFrame(TEngine* e) {
  TestFrame(e);
  if (gWatched >= 0) gPeak = std::max(gPeak, Figures[std::size_t(gWatched)]->GetPosition().y);
}

// Gives an empty string when the log can't be opened, so a search in it fails the expectation
// instead of stopping the test.
std::string ReadLog() {
  std::ifstream in(TEngine::LogFileName());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(MoveAnimationTest, AtTheSpeedSlidersMaximumTheMoveIsPlacedAtOnce) {
  MakeScene();
  AddStartFigures();
  host_.sliders[std::size_t(TSlider::pgAnimSpeed)] = host_.sliderMax[std::size_t(TSlider::pgAnimSpeed)];
  const int32_t pawn = FindFigureAt(TPos{4, 7}).Index;
  const int32_t victim = FindFigureAt(TPos{3, 2}).Index;
  // Moved by hand from d7, without telling the chess board, so that the move below ends on an
  // occupied cell and has to take this figure off.
  Figures[std::size_t(victim)]->SetSquare(TPos{4, 5});  // stands on e4
  // Squares are two digits, row then column: 35 is column 5 - 1 = 4 and row 10 - 3 = 7, thus
  // TPos{4, 7}, and 55 is TPos{4, 5}.
  d3d8::AnimateMove(TAnimMove{35, 55, 0, 4}, false, true);
  EXPECT_EQ(gFrames, 0) << "nothing rendered";
  EXPECT_EQ(Figures[std::size_t(pawn)]->GetSquare(), TPos({4, 5}));
  EXPECT_FALSE(Figures[std::size_t(victim)]->IsOnBoard());
  EXPECT_EQ(FindFigureAt(TPos{4, 5}).Index, pawn);

  // Only a figure of the side to move moves: Black's pawn stays.
  d3d8::AnimateMove(TAnimMove{84, 64, 0, 4}, false, true);
  EXPECT_EQ(FindFigureAt(TPos{3, 2}).Kind, 0) << "d7 was emptied above";
  // Set explicitly so that the colour -1 pawn on g7 (87, TPos{6, 2}) belongs to the side that is
  // not to move, whatever the calls above left here.
  chess::SideToMove = 1;
  d3d8::AnimateMove(TAnimMove{87, 67, 0, 4}, false, true);  // g7 holds a black pawn
  EXPECT_EQ(FindFigureAt(TPos{6, 2}).Colour, -1);
}

TEST_F(MoveAnimationTest, WithoutAnEngineTheMoveIsPlacedAtOnce) {
  // MakeScene is not called here, so TheEngine stays null; the assertion below pins that
  // precondition.
  const int32_t pawn = StandFigure(FigPawn, 1, TPos{4, 7}).Index;
  ASSERT_EQ(TheEngine, nullptr);
  d3d8::AnimateMove(TAnimMove{35, 55, 0, 4}, false, true);
  EXPECT_EQ(Figures[std::size_t(pawn)]->GetSquare(), TPos({4, 5}));
  EXPECT_EQ(AwaitingAnimation, 0);
}

TEST_F(MoveAnimationTest, TwoDimensionalHalfAndTakingBack) {
  MakeScene();
  AddStartFigures();
  chess::TBrett board(nullptr);
  board.SetStellung(chess::InitialBoard);
  host_.board2D = &board;
  Mode3D = 0;
  // The move is entered in the game before it is shown, since AnimateMoveBack further down is
  // given chess::MoveIndex to take it back.
  ASSERT_TRUE(chess::TryMove(35, 55, false, -1));
  d3d8::AnimateMove(TAnimMove{35, 55, 0, 4}, true, true);
  chess::TSchachbrett shown;
  board.GetStellung(shown);
  // The 2D position uses the same two-digit squares: the pawn's code 1 has gone to 55 and left 0,
  // an empty square, on 35.
  EXPECT_EQ(shown[55], 1);
  EXPECT_EQ(shown[35], 0);
  EXPECT_EQ(FindFigureAt(TPos{4, 5}).Kind, FigPawn);
  AnimateMoveBack(chess::MoveIndex, true);
  board.GetStellung(shown);
  // Comparing the whole board also catches a stray change on a square the move never touched.
  EXPECT_EQ(shown, chess::InitialBoard);
  EXPECT_EQ(FindFigureAt(TPos{4, 7}).Kind, FigPawn);
}

TEST_F(MoveAnimationTest, StaticKnightSlidesWithoutLiftAndJumpsWithIt) {
  TEngine& e = MakeScene();
  e.OnFrame = &WatchingFrame;
  // Lets the figures advance with the frames. The wait-bound test leaves this out, and there the
  // mover never arrives.
  gUpdateFigures = true;
  struct Case {
    int32_t height;
    bool jumps;
  };
  for (const Case& c : {Case{0, false}, Case{3, true}}) {
    SCOPED_TRACE(c.height);
    // Each case starts from an empty list, so the knight of the previous height can't stand in the
    // way or be the one measured.
    Figures.clear();
    TFigur& knight = AddModelFigure(FigKnight, 1, TPos{6, 8});
    host_.sliders[std::size_t(TSlider::pgZughoehe)] = c.height;
    gWatched = knight.Index;
    const float start = knight.GetPosition().y;
    gPeak = start;
    d3d8::AnimateMove(TAnimMove{27, 46, 0, 4}, false, true);
    EXPECT_EQ(knight.GetSquare(), TPos({5, 6}));
    // With the slider at 3 the peak lies 1.3 times PieceSize above the start, within 0.05; at 0
    // the knight may rise by no more than 0.01.
    if (c.jumps)
      EXPECT_NEAR(gPeak, start + (0.3f + 1) * PieceSize, 0.05f);
    else
      EXPECT_NEAR(gPeak, start, 0.01f);
    // Stop watching before the next case clears Figures, or the old index would outlive its
    // figure.
    gWatched = -1;
  }
}

TEST_F(MoveAnimationTest, WithPhysicsTheMoversSideIsUncarriedAfterward) {
  MakeScene();
  AddStartFigures();
  gUpdateFigures = true;
  PhysicsOn = 1;
  CreatePhysics();
  TFigur& pawn = FigureOn(TPos{4, 7});
  d3d8::AnimateMove(TAnimMove{35, 55, 0, 4}, false, true);
  EXPECT_EQ(pawn.GetSquare(), TPos({4, 5}));
  EXPECT_NE(pawn.Body, nullptr) << "the mover has its body back";
  // Checks every figure, not just the mover: colour 1 has just moved and must have Carried 0,
  // while the other side keeps 1.
  for (const auto& f : Figures) EXPECT_EQ(f->Carried, f->GetColor() == 1 ? 0 : 1) << f->Index;
  // Physics is global state, so it is put back for the tests that follow. The checks above are
  // EXPECTs, which carry on after a failure, so this is reached even then.
  DestroyPhysics();
  PhysicsOn = 0;
}

TEST_F(MoveAnimationTest, AFigureThatNeverArrivesEndsTheWaitAtTheBound) {
  TEngine& e = MakeScene();
  // The log has to be started before the move, because the last check looks for the bound's
  // message in it.
  e.StartLog();
  AddStartFigures();
  const int32_t pawn = FindFigureAt(TPos{4, 7}).Index;
  // Nobody moves the figures (no tick): the mover never reports its arrival.
  const int64_t before = gNow;
  d3d8::AnimateMove(TAnimMove{35, 55, 0, 0}, false, true);
  // gNow counts nanoseconds and the bound is in seconds. The 5 seconds of slack below allow for
  // the wait ending a little late, but not for a second full wait.
  const double waited = double(gNow - before) / 1e9;
  EXPECT_GT(waited, chess::AnimationWaitBound);
  EXPECT_LT(waited, chess::AnimationWaitBound + 5);
  EXPECT_EQ(Figures[std::size_t(pawn)]->GetSquare(), TPos({4, 5})) << "placed on its target";
  EXPECT_EQ(AwaitingAnimation, 0);
  EXPECT_EQ(AwaitedIndex, 255);
  EXPECT_NE(ReadLog().find("wait bound"), std::string::npos);
}

TEST_F(MoveAnimationTest, TimedWaitsFollowTheEngineClock) {
  MakeScene();
  const int64_t before = gNow;
  WaitRendering(500);
  // Time passes in whole frames, so the wait may overshoot, but by less than two frame steps.
  EXPECT_GE(gNow - before, 500 * Millisecond);
  EXPECT_LT(gNow - before, 500 * Millisecond + 2 * FrameStep);
  // An awaited figure that arrives ends the wait at once.
  TFigur& f = StandFigure(FigPawn, 1, TPos{0, 7});
  // The figure must be awaited before its arrival is reported; OnArrive is then called directly,
  // with the same index, in place of a real movement.
  AwaitFigure(f.Index);
  TPos cell = f.GetSquare();
  f.OnArrive(1, f.Index, cell);
  const int32_t frames = gFrames;
  WaitForAnimation(0);
  // Even a wait that is already over renders one frame before it returns.
  EXPECT_EQ(gFrames, frames + 1);
}

}  // namespace
}  // namespace korvane::d3d8
