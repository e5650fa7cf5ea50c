#include "game3d/timed_events.h"

namespace korvane::game3d {

std::array<TTimedEvent, 11> TimedEvents{};

bool TimedEventDue(const TTimedEvent& Event, double Now, double Random) {
  return Now - Event.Stamp > double(Event.MinimumSeconds) + Random * double(Event.RandomSeconds);
}

void MakeTimedEventDue(TTimedEvent& Event, double Now) {
  // A stamp of 0 would still wait out the interval in the first minutes of a run.
  Event.Stamp = Now - double(Event.MinimumSeconds) - double(Event.RandomSeconds) - 1.0;
}

}  // namespace korvane::game3d
