/*
 * Runs a stop watch on a replaceable tick source, driven by command numbers. Command 0 resets it;
 * the others read the clock once, change the tick fields and then derive the fields in seconds
 * from them.
 */
#include "engine/stop_watch.h"

#include <chrono>

namespace korvane::engine {

namespace {

int64_t steadyClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TClockSource gClock = &steadyClock;

}  // namespace

void SetClockSource(TClockSource source) { gClock = source ? source : &steadyClock; }

int64_t ClockTicks() { return gClock(); }

double TStopWatch::Command(uint8_t Command) {
  if (Command == 0) {
    Stopped = false;
    StopTicks = LastElapsedTicks = BaseTicks = 0;
    StopTime = LastElapsedTime = BaseTime = 0;
    TicksPerSecond = ClockTicksPerSecond;
    InitialiseTicks = gClock();
    return 0;
  }
  // Lets the watch work even if command 0 was never given.
  if (TicksPerSecond <= 0) TicksPerSecond = ClockTicksPerSecond;
  const double perTick = 1.0 / double(TicksPerSecond);
  const int64_t now = gClock();
  // While stopped, time stands still at StopTicks; commands 2 and 5 need the running clock.
  const int64_t time = (StopTicks != 0 && Command != 2 && Command != 5) ? StopTicks : now;
  double result = 0;
  switch (Command) {
    case 1:
      BaseTicks = LastElapsedTicks = time;
      StopTicks = 0;
      Stopped = false;
      break;
    case 2:
      // Shifts the base by the pause: base 100, stopped at 300 and resumed at 450 gives 250, so
      // the elapsed time is still 200.
      if (Stopped) BaseTicks += time - StopTicks;
      StopTicks = 0;
      LastElapsedTicks = time;
      Stopped = false;
      break;
    case 3:
      StopTicks = LastElapsedTicks = time;
      Stopped = true;
      break;
    case 4:
      StopTicks += TicksPerSecond / 10;
      break;
    case 5:
      result = double(time) * perTick;
      break;
    case 6:
      result = double(time - BaseTicks) * perTick;
      break;
    case 7:
      result = double(time - LastElapsedTicks) * perTick;
      // The next command 7 measures from here.
      LastElapsedTicks = time;
      break;
    default:
      return 0;
  }
  StopTime = double(StopTicks) * perTick;
  LastElapsedTime = double(LastElapsedTicks) * perTick;
  BaseTime = double(BaseTicks) * perTick;
  return result;
}

// Ignores stops and restarts, since only command 0 sets InitialiseTicks.
double TStopWatch::SinceInitialise() const {
  const int64_t perSecond = TicksPerSecond > 0 ? TicksPerSecond : ClockTicksPerSecond;
  return double(gClock() - InitialiseTicks) / double(perSecond);
}

}  // namespace korvane::engine
