// How long a test waits for what it checks. A test waits for a condition, polled, and gives up
// only at a bound that guards against a hang, never at a time the work is expected to take: the
// machine that runs the tests is often busy, and a sanitizer build on two loaded cores is many
// times slower than an idle one. Speed is measured by the benchmarks (bench/), not here.
// KORVANE_TEST_WAIT_SCALE (a factor, default 1) raises every bound for a slower machine.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace korvane::test {

// Where a wait was called from, for its report. The compiler's own builtins fill it in as default
// arguments at the caller's line (the standard library's source_location needs a newer clang).
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourcePlace(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourcePlace(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

// The bound of a wait unless the wait asks for a longer one.
inline constexpr std::chrono::seconds HangBound{60};

// The factor from KORVANE_TEST_WAIT_SCALE; 1 when it is unset or not a positive number.
inline double WaitScale() {
  static const double scale = [] {
    const char* text = std::getenv("KORVANE_TEST_WAIT_SCALE");
    char* end = nullptr;
    const double value = text ? std::strtod(text, &end) : 1.0;
    return text && end != text && value > 0 && value < 1000 ? value : 1.0;
  }();
  return scale;
}

// How long a wait that asked for `least` may last: at least HangBound, times the scale.
inline std::chrono::milliseconds WaitBound(std::chrono::milliseconds least = HangBound) {
  const auto base = std::max<std::chrono::milliseconds>(least, HangBound);
  return std::chrono::milliseconds(static_cast<long long>(double(base.count()) * WaitScale()));
}

// The same in milliseconds, for Qt's own waits (QTest::qWaitFor, qWaitForWindowExposed).
inline int WaitBoundMs(std::chrono::milliseconds least = HangBound) { return int(WaitBound(least).count()); }

// Says on stderr where a wait gave up and after how long, so that a failure tells a fault (the
// condition never came) from a slow machine (raise KORVANE_TEST_WAIT_SCALE).
inline void ReportGaveUp(const SourcePlace& where, std::chrono::steady_clock::duration waited) {
  std::fprintf(stderr, "%s:%u: gave up waiting after %.1f s (bound %lld s; KORVANE_TEST_WAIT_SCALE=%g)\n",
               where.file_name(), unsigned(where.line()), std::chrono::duration<double>(waited).count(),
               static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(WaitBound(HangBound)).count()),
               WaitScale());
}

// Polls `done` (without an event loop: another process or thread does the work) until it holds;
// false, reported, once the bound has passed. It is asked once more after the bound, so that a
// slow last check is not lost.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds least = HangBound,
               std::chrono::milliseconds poll = std::chrono::milliseconds(20),
               const SourcePlace where = SourcePlace::current()) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + WaitBound(least);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(poll);
  }
  if (done()) return true;
  ReportGaveUp(where, std::chrono::steady_clock::now() - start);
  return false;
}

// The same for work done by this thread's event loop: events are processed between the checks.
template <class Done>
bool ProcessEventsUntil(Done done, std::chrono::milliseconds least = HangBound,
                        const SourcePlace where = SourcePlace::current()) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + WaitBound(least);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (done()) return true;
  ReportGaveUp(where, std::chrono::steady_clock::now() - start);
  return false;
}

}  // namespace korvane::test
