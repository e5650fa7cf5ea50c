// The rules of the flip-book animation without an engine: start and step in every play mode
// and run state, the step timing, the random mode, and the frame's place in the atlas.
#include <gtest/gtest.h>

#include <vector>

#include "effects/animation_rules.h"

namespace korvane::engine::testing {
namespace {

TAnimationData Animation(uint8_t mode, int32_t frames, int8_t fps = 5) {
  TAnimationData a;
  a.Mode = mode;
  a.FrameCount = frames;
  a.FramesPerSecond = fps;
  return a;
}

// Values a test hands out as the shared generator's, in turn.
std::vector<float> gUniforms;
std::size_t gNext = 0;
float NextUniform() { return gUniforms[gNext++ % gUniforms.size()]; }

TEST(AnimationRules, StepsOnlyWhenMoreThanOnePeriodHasPassedAndRestartsTheClock) {
  TAnimationData a = Animation(7, 4, 4);
  StartAnimation(a, 0);
  const int frames[] = {0, 0, 1, 1, 1, 2};
  const float elapsed[] = {0.125f, 0.25f, 0, 0.125f, 0.25f, 0};
  for (int call = 0; call < 6; ++call) {
    AdvanceAnimation(a, 0.125f, &NextUniform);
    EXPECT_EQ(a.CurrentFrame, frames[call]) << "call " << call + 1;
    EXPECT_FLOAT_EQ(a.Elapsed, elapsed[call]) << "call " << call + 1;
  }
  // A long frame is still one step, and the remainder is dropped.
  AdvanceAnimation(a, 2.0f, &NextUniform);
  EXPECT_EQ(a.CurrentFrame, 3);
  EXPECT_EQ(a.Elapsed, 0);
}

// Every call below is one step (0.3 s at 5 frames a second).
struct StepCase {
  const char* name;
  uint8_t mode;
  int32_t frames;
  int32_t start;  // -1: a fresh animation, not started
  int8_t startFrame;
  uint8_t startState;
  std::vector<int> shown;    // the frame after each step
  std::vector<int> states;   // the state each step returns
};

TEST(AnimationRules, EachModeStepsAsItsRuleSays) {
  const StepCase cases[] = {
      {"forward, then hold", 2, 3, 0, 0, AnimRunning, {1, 2, 2}, {3, 3, 2}},
      {"forward, then end", 3, 4, 0, 0, AnimRunning, {1, 2, 3, 3}, {3, 3, 3, 1}},
      {"loop from 2", 7, 4, 2, 2, AnimRunning, {3, 2, 3, 2}, {3, 0, 3, 0}},
      {"ping-pong from 1", 8, 4, 1, 1, AnimRising, {2, 3, 2, 1, 2}, {5, 5, 4, 4, 5}},
      {"still", 1, 4, 2, 2, AnimRunning, {2, 2, 2}, {3, 3, 3}},
      {"backward to 0, then hold", 5, 4, 1, 3, AnimRunning, {2, 1, 0, 0}, {3, 3, 3, 2}},
      {"backward to the start, then end", 6, 4, 1, 3, AnimRunning, {2, 1, 1}, {3, 3, 1}},
      {"no stepping (0)", 0, 4, 2, 0, AnimWrapped, {0, 0}, {0, 0}},
      {"no stepping (4)", 4, 4, 2, 0, AnimWrapped, {0, 0}, {0, 0}},
      {"unknown mode", 12, 4, 2, 0, AnimWrapped, {0, 0}, {0, 0}},
      // Fresh animations: the forward ones run at once, the backward ones end at once, the
      // ping-pong waits for Start.
      {"fresh forward", 3, 3, -1, 0, AnimWrapped, {1, 2, 2}, {3, 3, 1}},
      {"fresh backward hold", 5, 4, -1, 0, AnimWrapped, {0}, {2}},
      {"fresh backward end", 6, 4, -1, 0, AnimWrapped, {0}, {1}},
      {"fresh ping-pong", 8, 4, -1, 0, AnimWrapped, {0, 0}, {0, 0}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    TAnimationData a = Animation(c.mode, c.frames);
    if (c.start >= 0) StartAnimation(a, c.start);
    EXPECT_EQ(a.CurrentFrame, c.startFrame);
    EXPECT_EQ(a.State, c.startState);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(AdvanceAnimation(a, 0.3f, &NextUniform), c.states[i]) << "step " << i + 1;
      EXPECT_EQ(a.CurrentFrame, c.shown[i]) << "step " << i + 1;
    }
  }
}

TEST(AnimationRules, AWrappedLoopReportsWrappedUntilItsNextStep) {
  TAnimationData a = Animation(7, 4);
  StartAnimation(a, 2);
  AdvanceAnimation(a, 0.3f, &NextUniform);                  // 3
  EXPECT_EQ(AdvanceAnimation(a, 0.3f, &NextUniform), 0);    // wraps to 2
  EXPECT_EQ(AdvanceAnimation(a, 0.05f, &NextUniform), 0);   // no step yet
  EXPECT_EQ(AdvanceAnimation(a, 0.05f, &NextUniform), 0);
  EXPECT_EQ(AdvanceAnimation(a, 0.3f, &NextUniform), 3);
  EXPECT_EQ(a.CurrentFrame, 3);
}

TEST(AnimationRules, RandomModeNeverRepeatsTheFrameAndRoundsHalvesToEven) {
  gUniforms = {0.0f, 0.2f, 0.4f, 0.5f, 0.6f, 0.83f, 0.99f, 0.1f};
  gNext = 0;
  TAnimationData a = Animation(9, 4);
  std::vector<int> seen(4, 0);
  for (int i = 0; i < 200; ++i) {
    const int before = a.CurrentFrame;
    EXPECT_EQ(AdvanceAnimation(a, 0.3f, &NextUniform), AnimRunning);
    EXPECT_NE(a.CurrentFrame, before);
    ++seen[std::size_t(a.CurrentFrame)];
  }
  for (int f = 0; f < 4; ++f) EXPECT_GT(seen[std::size_t(f)], 0) << "frame " << f;

  // 0.5 x 3 = 1.5 and 0.83 x 3 = 2.49 both show frame 2; 0.5 x 1 = 0.5 rounds to frame 0.
  gUniforms = {0.5f};
  gNext = 0;
  a = Animation(9, 4);
  AdvanceAnimation(a, 0.3f, &NextUniform);
  EXPECT_EQ(a.CurrentFrame, 2);
  gUniforms = {0.5f, 0.75f};
  gNext = 0;
  a = Animation(9, 2);
  AdvanceAnimation(a, 0.3f, &NextUniform);
  EXPECT_EQ(a.CurrentFrame, 1);
  EXPECT_EQ(gNext, 2u);  // 0.5 gave frame 0 again and was drawn anew

  // One frame has no other to show: no step, and the generator is not asked.
  gNext = 0;
  a = Animation(9, 1);
  AdvanceAnimation(a, 0.3f, &NextUniform);
  EXPECT_EQ(a.CurrentFrame, 0);
  EXPECT_EQ(gNext, 0u);
}

TEST(AnimationRules, RatesOfZeroOrBelowNeverStep) {
  for (int8_t fps : {int8_t(0), int8_t(-5)}) {
    TAnimationData a = Animation(7, 4, fps);
    StartAnimation(a, 0);
    for (int i = 0; i < 5; ++i) AdvanceAnimation(a, 1.0f, &NextUniform);
    EXPECT_EQ(a.CurrentFrame, 0) << int(fps);
  }
}

TEST(AnimationRules, StartOutsideTheFrameRangeChangesNothing) {
  TAnimationData a = Animation(7, 4);
  StartAnimation(a, 1);
  for (int32_t frame : {-1, 128, 1000}) {
    StartAnimation(a, frame);
    EXPECT_EQ(a.StartFrame, 1);
    EXPECT_EQ(a.CurrentFrame, 1);
  }
}

TEST(AnimationRules, CellAndSourceRectangle) {
  int32_t column = -1, row = -1;
  AnimationCell(7, 3, column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  AnimationCell(5, 0, column, row);  // no columns: read as one
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 5);

  TAnimationData strip = Animation(7, 4);
  strip.TextureWidth = 64;
  strip.TextureHeight = 16;
  strip.FrameWidth = 16;
  strip.FrameHeight = 16;
  strip.CurrentFrame = 2;
  const TTexelRect r = AnimationSourceRect(strip);
  EXPECT_EQ(r.Left, 32);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Right, 48);
  EXPECT_EQ(r.Bottom, 16);
}

TEST(BackgroundRules, TexelTilingAndTheHalfPixelShift) {
  struct Case {
    uint32_t w, h;
    int32_t tw, th;
    bool tile;
    float u, v;
  };
  for (const Case& c : {Case{800, 600, 256, 256, true, 3.125f, 2.34375f},
                        Case{800, 600, 256, 256, false, 1, 1},
                        Case{640, 480, 64, 32, true, 10, 15},
                        Case{800, 600, 0, 0, true, 1, 1},  // no texture: no size to tile by
                        Case{0, 0, 256, 256, true, 0, 0}}) {
    float u = -1, v = -1;
    BackgroundTexCoords(c.w, c.h, c.tw, c.th, c.tile, u, v);
    EXPECT_FLOAT_EQ(u, c.u) << c.w << " " << c.tw << " " << c.tile;
    EXPECT_FLOAT_EQ(v, c.v) << c.h << " " << c.th << " " << c.tile;
  }
  TScreenCorner q[4];
  BackgroundQuad(800, 600, 3.125f, 2.34375f, q);
  const float want[4][4] = {{-0.5f, -0.5f, 0, 0}, {799.5f, -0.5f, 3.125f, 0},
                            {-0.5f, 599.5f, 0, 2.34375f}, {799.5f, 599.5f, 3.125f, 2.34375f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].X, want[i][0]);
    EXPECT_FLOAT_EQ(q[i].Y, want[i][1]);
    EXPECT_FLOAT_EQ(q[i].U, want[i][2]);
    EXPECT_FLOAT_EQ(q[i].V, want[i][3]);
  }
  // A minimised panel: every corner on one point, nothing to fail.
  BackgroundQuad(0, 0, 1, 1, q);
  for (const TScreenCorner& c : q) {
    EXPECT_FLOAT_EQ(c.X, -0.5f);
    EXPECT_FLOAT_EQ(c.Y, -0.5f);
  }
}

}  // namespace
}  // namespace korvane::engine::testing
