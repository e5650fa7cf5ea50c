// The network inbox's clock driven by the test: each reading moves it on by a set step, so how
// many items a pass of the main loop takes depends on the step, never on how busy the machine is.
#pragma once

#include <cstdint>

#include "app/net_inbox.h"

namespace korvane::test {

// While it lives each reading of the inbox clock is `stepMs` later than the one before: 0 holds
// it (a pass's time is never spent), app::NetInboxPassMs spends a pass's time at each reading.
class SteppedInboxClock {
 public:
  explicit SteppedInboxClock(int64_t stepMs) {
    step_ = stepMs;
    app::SetNetInboxClock([] { return now_ += step_; });
  }
  ~SteppedInboxClock() { app::SetNetInboxClock(nullptr); }
  SteppedInboxClock(const SteppedInboxClock&) = delete;
  SteppedInboxClock& operator=(const SteppedInboxClock&) = delete;

 private:
  static inline int64_t now_ = 0;
  static inline int64_t step_ = 0;
};

}  // namespace korvane::test
