// A time limit for a test that opens a modal window: when it runs out, the action closes the
// window, so a failing test ends instead of hanging. The limit only guards against a hang (the
// tests' common bound, tests/support/wait.h); the test itself closes the window when what it waits
// for has happened. The timer dies with the scope, so it never fires into a later test of the
// same process.
#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tests/support/wait.h"

namespace korvane::app::fixtures {

class ModalWatchdog {
 public:
  template <class Action>
  explicit ModalWatchdog(Action action) : ModalWatchdog(0, action) {}
  // `milliseconds` below the common bound is raised to it.
  template <class Action>
  ModalWatchdog(int milliseconds, Action action) {
    const auto bound = test::WaitBound(std::chrono::milliseconds(milliseconds));
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [action, bound] {
      std::fprintf(stderr, "the modal window was still open after %lld s: closed by the watchdog\n",
                   static_cast<long long>(bound.count() / 1000));
      action();
    });
    timer_.start(std::chrono::milliseconds(bound));
  }

 private:
  QTimer timer_;
};

}  // namespace korvane::app::fixtures
