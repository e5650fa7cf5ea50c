// The engines' clock stepped by the frames drawn (for test programs only).
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/stop_watch.h"

namespace korvane::test {

// The engines' clock moved on by a fixed step at each frame drawn and held between frames: a walk
// takes the same passes however slow the machine is. The step is a frame of 25 a second, or of
// `framesPerSecond` as a slower machine draws them.
class SteppedClock {
 public:
  SteppedClock() {
    Ticks() = engine::ClockTicks();
    Step() = engine::ClockTicksPerSecond / 25;
    engine::SetClockSource([] { return Ticks(); });
    engine::TheEngine->OnFramePass = [](engine::TFramePass pass) {
      if (pass == engine::TFramePass::Present) Ticks() += Step();
    };
  }
  static void SetFramesPerSecond(int framesPerSecond) { Step() = engine::ClockTicksPerSecond / framesPerSecond; }
  ~SteppedClock() {
    engine::TheEngine->OnFramePass = nullptr;
    engine::SetClockSource(nullptr);
  }
  SteppedClock(const SteppedClock&) = delete;
  SteppedClock& operator=(const SteppedClock&) = delete;

 private:
  static int64_t& Ticks() {
    static int64_t ticks = 0;
    return ticks;
  }
  static int64_t& Step() {
    static int64_t step = 0;
    return step;
  }
};

}  // namespace korvane::test
