// Hidden message windows and numbered window timers.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

namespace {

std::mutex gHiddenMutex;
// Handles 0x1002, 0x1006, ...: controls' handles are multiples of four.
std::uintptr_t gNextHidden = 0x1002;
std::map<std::uintptr_t, std::shared_ptr<TWndMethod>> gHidden;

struct TimerKey {
  std::uintptr_t hwnd;
  UINT_PTR id;
  friend bool operator<(const TimerKey& a, const TimerKey& b) {
    return a.hwnd != b.hwnd ? a.hwnd < b.hwnd : a.id < b.id;
  }
};
std::map<TimerKey, std::unique_ptr<QTimer>> gTimers;

std::shared_ptr<TWndMethod> HiddenMethod(HWND hwnd) {
  std::lock_guard<std::mutex> lock(gHiddenMutex);
  auto it = gHidden.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == gHidden.end() ? nullptr : it->second;
}

}  // namespace

namespace detail {

bool IsHiddenWindow(HWND hwnd) { return HiddenMethod(hwnd) != nullptr; }

LRESULT SendToHiddenWindow(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // Held while it runs, so a handler may deallocate its own window.
  std::shared_ptr<TWndMethod> method = HiddenMethod(hwnd);
  if (!method || !*method) return 0;
  TMessage m;
  m.Msg = msg;
  m.WParam = w;
  m.LParam = l;
  (*method)(m);
  return m.Result;
}

}  // namespace detail

HWND AllocateHWnd(TWndMethod method) {
  std::lock_guard<std::mutex> lock(gHiddenMutex);
  std::uintptr_t id = gNextHidden;
  gNextHidden += 4;
  gHidden[id] = std::make_shared<TWndMethod>(std::move(method));
  return reinterpret_cast<HWND>(id);
}

void DeallocateHWnd(HWND hwnd) {
  const auto id = reinterpret_cast<std::uintptr_t>(hwnd);
  for (auto it = gTimers.begin(); it != gTimers.end();) {
    if (it->first.hwnd != id) { ++it; continue; }
    it->second->stop();
    it->second.release()->deleteLater();  // may be the timer whose timeout is running
    it = gTimers.erase(it);
  }
  std::lock_guard<std::mutex> lock(gHiddenMutex);
  gHidden.erase(id);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse) {
  if (!IsWindow(hwnd) || !QCoreApplication::instance()) return 0;
  auto& timer = gTimers[TimerKey{reinterpret_cast<std::uintptr_t>(hwnd), idEvent}];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [hwnd, idEvent] {
      if (!IsWindow(hwnd)) {  // the window went without killing its timers
        KillTimer(hwnd, idEvent);
        return;
      }
      detail::DeliverQueued(hwnd, WM_TIMER, idEvent, 0);
    });
  }
  timer->start(int(std::max<UINT>(elapse, 1)));
  return idEvent;
}

bool KillTimer(HWND hwnd, UINT_PTR idEvent) {
  auto it = gTimers.find(TimerKey{reinterpret_cast<std::uintptr_t>(hwnd), idEvent});
  if (it == gTimers.end()) return false;
  // The timer may be the one whose timeout is running: let Qt delete it afterwards.
  it->second->stop();
  it->second.release()->deleteLater();
  gTimers.erase(it);
  return true;
}

}  // namespace korvane::vcl
