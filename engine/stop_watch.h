// The engines' stop-watch: the arithmetic of TEngine::Timer over a monotonic clock that tests can
// replace. Both builds' engines keep one and answer their Timer commands with it.
#pragma once

#include <cstdint>

namespace korvane::engine {

// The clock: a monotonic counter in nanoseconds. Tests install their own; null restores the
// steady clock.
using TClockSource = int64_t (*)();
void SetClockSource(TClockSource source);
// The installed clock's reading now.
int64_t ClockTicks();
constexpr int64_t ClockTicksPerSecond = 1000000000;

struct TStopWatch {
  // Commands: 0 initialise, 1 reset, 2 start, 3 stop, 4 advance 0.1 s, 5 absolute time (from the
  // clock's zero), 6 application time, 7 elapsed time since the last 7; seconds. Others give 0.
  // While stopped every command but start and absolute time reads the stop time.
  double Command(uint8_t Command);
  // Seconds since the last initialise, running on while stopped.
  double SinceInitialise() const;

  bool Stopped = false;
  int64_t TicksPerSecond = 0;
  int64_t StopTicks = 0, LastElapsedTicks = 0, BaseTicks = 0;
  double StopTime = 0, LastElapsedTime = 0, BaseTime = 0;
  int64_t InitialiseTicks = 0;  // the clock at the last initialise
};

}  // namespace korvane::engine
