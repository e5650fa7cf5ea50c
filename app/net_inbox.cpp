#include "app/net_inbox.h"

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

}  // namespace korvane::app
