// The one-item network inbox: the network threads deposit a parsed line under NetLock, the main
// loop takes it once per pass. Shared by both builds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/classes.h"
#include "platform/vcl/types.h"

namespace korvane::app {

// Thread messages to the main window: a line read by the client thread, a connection change.
constexpr vcl::UINT WM_NETLINE = 0x83E8;
constexpr vcl::UINT WM_NETSTATUS = 0x844C;

// Inbox states.
enum : uint8_t { NetMove = 1, NetNewGame = 2, NetColour = 3, NetChat = 4, NetIdle = 5 };

struct TNetInbox {
  uint8_t State = NetIdle;
  int16_t FromSquare = 0;
  int16_t ToSquare = 0;
  int16_t Promotion = 0;
  std::string ChatText;
  int16_t PeerColour = -1;  // 1 the peer plays Black, 0 White, -1 none
};

extern TNetInbox NetInbox;
// Guards NetInbox; created by the main window's create handler, freed by its close handler.
extern vcl::TCriticalSection* NetLock;

// The inbox to idle, its fields cleared.
void ResetNetInbox();

}  // namespace korvane::app
