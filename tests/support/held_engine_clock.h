// The engines' clock held where it stood, for the life of the object: what the clock ends (a
// screen text shown for no set time ages and fades out) stays while a test measures it, however
// slow its passes are on a busy machine; Advance moves it on by a set time. The first frame drawn
// on the held clock still counts the time since the frame before it, and the engine's average
// frame time with it.
#pragma once

#include <cstdint>

#include "engine/stop_watch.h"

namespace korvane::test {

class HeldEngineClock {
 public:
  HeldEngineClock() {
    HeldTicks() = engine::ClockTicks();
    engine::SetClockSource([] { return HeldTicks(); });
  }
  ~HeldEngineClock() { engine::SetClockSource(nullptr); }
  // The clock moved on by the given seconds, where it is held again.
  static void Advance(double seconds) { HeldTicks() += int64_t(seconds * double(engine::ClockTicksPerSecond)); }
  HeldEngineClock(const HeldEngineClock&) = delete;
  HeldEngineClock& operator=(const HeldEngineClock&) = delete;

 private:
  static int64_t& HeldTicks() {
    static int64_t ticks = 0;
    return ticks;
  }
};

}  // namespace korvane::test
