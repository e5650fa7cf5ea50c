#include "app/net_inbox.h"

namespace korvane::app {

TNetInbox NetInbox;
vcl::TCriticalSection* NetLock = nullptr;

void ResetNetInbox() { NetInbox = TNetInbox{}; }

}  // namespace korvane::app
