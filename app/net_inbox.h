// The network inbox: the network threads queue parsed lines and connection changes under
// NetLock, the main loop takes one item per pass. Shared by both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/types.h"

namespace korvane::app {

// Posted to the main window only to wake its loop: an item has been queued (a line; a
// connection change with wParam 1 connected, 0 ended).
constexpr vcl::UINT WM_NETLINE = 0x83E8;
constexpr vcl::UINT WM_NETSTATUS = 0x844C;

// Item states. 1 to 5 are the lines' (5 idle: nothing); the connection's own changes travel in
// the same queue, so a peer's lines are always handled after its start and before its end.
enum : uint8_t {
  NetMove = 1,
  NetNewGame = 2,
  NetColour = 3,
  NetChat = 4,
  NetIdle = 5,
  NetConnected = 6,      // a peer connected (the host) or the connect succeeded (the joining side)
  NetEnded = 7,          // that connection ended, or the host quit; ChatText: why a host that
                         // said nothing ended it (the joining side), else empty
  NetConnectFailed = 8,  // the joining side's connect failed; ChatText says why
};

struct TNetInbox {
  uint8_t State = NetIdle;
  int16_t FromSquare = 0;
  int16_t ToSquare = 0;
  int16_t Promotion = 0;
  std::string ChatText;
  int16_t PeerColour = -1;  // 1 the peer plays Black, 0 White, -1 none
};

// Items in arrival order, never overwritten. At most NetInboxLimit: one place is kept for the end
// of the connection whose lines filled the rest.
using TNetQueue = std::deque<TNetInbox>;
inline constexpr std::size_t NetInboxLimit = 256;

extern TNetQueue NetInbox;
// Guards NetInbox; created by the main window's create handler, freed by its close handler.
extern vcl::TCriticalSection* NetLock;

// Empties the inbox (idle), under NetLock when it exists.
void ResetNetInbox();
// The oldest item, taken out of the inbox; an idle item when it is empty. The caller holds
// NetLock.
TNetInbox TakeNetItem();

}  // namespace korvane::app
