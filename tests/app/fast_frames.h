// A test's figure walks sped up: the engine's clock runs ahead of the steady clock by 20 ms a
// drawn frame, so a walk that shows nothing the test checks ends in fewer frames.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/engine.h"
#include "engine/stop_watch.h"

namespace korvane::test {

// While it lives each drawn frame puts the engine's clock 20 ms further ahead of the steady
// clock: the figures' walks end in fewer frames, however long a frame takes.
class FastFrames {
 public:
  FastFrames() {
    lead_ = 0;
    engine::SetClockSource([] {
      return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count() + lead_;
    });
    engine::TheEngine->OnFramePass = [](engine::TFramePass pass) {
      if (pass == engine::TFramePass::Present) lead_ += 20'000'000;
    };
  }
  ~FastFrames() {
    engine::TheEngine->OnFramePass = nullptr;
    engine::SetClockSource(nullptr);
  }

 private:
  static inline int64_t lead_ = 0;
};

}  // namespace korvane::test
