#include "app/net_inbox.h"

#include <algorithm>
#include <chrono>

namespace korvane::app {

TNetQueue NetInbox;
vcl::TCriticalSection* NetLock = nullptr;

void ResetNetInbox() {
  // The lock is re-entrant: callers that hold it already may call this too.
  if (NetLock) NetLock->Enter();
  NetInbox.clear();
  if (NetLock) NetLock->Leave();
}

TNetInbox TakeNetItem() {
  if (NetInbox.empty()) return TNetInbox{};
  TNetInbox item = std::move(NetInbox.front());
  NetInbox.pop_front();
  return item;
}

void QueueConnectionEnd(TNetQueue& queue, TNetInbox end) {
  auto isChange = [](const TNetInbox& item) {
    return item.State == NetConnected || item.State == NetEnded || item.State == NetConnectFailed;
  };
  // Everything behind the last connection change is the ending connection's (one at a time).
  const auto own = std::find_if(queue.rbegin(), queue.rend(), isChange).base();
  queue.erase(std::remove_if(own, queue.end(), [](const TNetInbox& item) { return item.State == NetChat; }),
              queue.end());
  queue.push_back(std::move(end));
}

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TNetInboxClock inboxClock = SteadyMs;

}  // namespace

void SetNetInboxClock(TNetInboxClock clock) { inboxClock = clock ? clock : SteadyMs; }

int64_t NetInboxClockMs() { return inboxClock(); }

}  // namespace korvane::app
