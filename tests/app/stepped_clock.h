// The engines' clock stepped by the frames drawn (for test programs only).
#pragma once

#include "engine/engine.h"
#include "tests/support/held_engine_clock.h"

namespace korvane::test {

// The engines' clock held (HeldEngineClock) and moved on by a fixed step at each frame drawn: a
// walk takes the same passes however slow the machine is. The step is a frame of 25 a second, or
// of `framesPerSecond` as a slower machine draws them.
class SteppedClock : private HeldEngineClock {
 public:
  SteppedClock() {
    SetFramesPerSecond(25);
    engine::TheEngine->OnFramePass = [](engine::TFramePass pass) {
      if (pass == engine::TFramePass::Present) Advance(Step());
    };
  }
  static void SetFramesPerSecond(int framesPerSecond) { Step() = 1.0 / framesPerSecond; }
  ~SteppedClock() { engine::TheEngine->OnFramePass = nullptr; }
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

 private:
  static double& Step() {
    static double seconds = 0;
    return seconds;
  }
};

}  // namespace korvane::test
