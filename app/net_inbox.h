// The network inbox: the network threads queue parsed lines and connection changes under
// NetLock, the main loop takes them in order, as many a pass as its time for them allows.
// Shared by both builds.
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

// Queues the end of the connection whose items are the last in `queue` (behind its last
// connection change). Its chat lines still queued are dropped first: the end's notice takes
// their place at once, and the room they held is free for the next connection. Its moves,
// colours and new games stay, in order. The caller holds the queue's lock.
void QueueConnectionEnd(TNetQueue& queue, TNetInbox end);

// How long one pass of the main loop may spend on the inbox, in milliseconds: it takes items
// until this time is spent, so a flood of lines is through in a few frames and the scene is
// still drawn between them.
inline constexpr int64_t NetInboxPassMs = 4;
// The clock that times it: monotonic milliseconds. Tests install their own; null restores the
// steady clock.
using TNetInboxClock = int64_t (*)();
void SetNetInboxClock(TNetInboxClock clock);
int64_t NetInboxClockMs();

}  // namespace korvane::app
