// A time limit for a test that opens a modal window: when it runs out, the action closes the
// window, so a failing test ends instead of hanging. The timer dies with the scope, so it never
// fires into a later test of the same process.
#pragma once

#include <QObject>
#include <QTimer>

namespace korvane::app::fixtures {

class ModalWatchdog {
 public:
  template <class Action>
  ModalWatchdog(int milliseconds, Action action) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, action);
    timer_.start(milliseconds);
  }

 private:
  QTimer timer_;
};

}  // namespace korvane::app::fixtures
