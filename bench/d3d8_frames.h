// The older build's frame timing shared by its benchmarks: the warm-up, then the mean of 300
// timed frames. Messages are handled before every frame, outside the time, as the viewer does:
// until the window has seen its first exposure Present shows nothing, and a frame that never
// reaches the window would cost almost nothing. The time ends only when the device has finished
// what the frames queued (the last frame is not presented).
#pragma once

#include <chrono>

#include "d3d8/engine.h"
#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"

namespace korvane::bench {

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds per frame over kFrames (default 300); AfterFrame (may be null) runs after every
// frame, inside the time.
inline double TimeFrames(d3d8::TEngine& engine, void (*afterFrame)(d3d8::TEngine&) = nullptr,
                         int kFrames = 300) {
  for (int i = 0; i < 30; ++i) {
    vcl::Application->ProcessMessages();
    engine.Render();
    if (afterFrame) afterFrame(engine);
  }
  double ms = 0;
  for (int i = 0; i < kFrames; ++i) {
    vcl::Application->ProcessMessages();
    const double start = NowMs();
    engine.Render();
    if (afterFrame) afterFrame(engine);
    if (i == kFrames - 1) d3d9::FinishDevice(d3d8::Inner(engine.Device));
    ms += NowMs() - start;
  }
  return ms / kFrames;
}

}  // namespace korvane::bench
