// The random-interval events of an environment (the haunted hall's spider and its sounds): a
// table the environment fills and the game tick fires, and the spider's wake-up on a click.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::game3d {

struct TTimedEvent {
  uint8_t Active = 0;          // the game tick watches this entry
  int32_t Index = -1;          // engine index of the object or sound
  uint8_t Kind = 0;            // 1 an MD2 object, 17 a sound
  double Stamp = 0;            // engine total time of the last firing
  int32_t MinimumSeconds = 0;  // due after MinimumSeconds + random x RandomSeconds
  int32_t RandomSeconds = 0;
};

extern std::array<TTimedEvent, 11> TimedEvents;

// Whether Event is due at engine total time Now for Random in [0, 1).
bool TimedEventDue(const TTimedEvent& Event, double Now, double Random);
// Sets Event's stamp so far back that it is due at Now whatever the random draw.
void MakeTimedEventDue(TTimedEvent& Event, double Now);

}  // namespace korvane::game3d
