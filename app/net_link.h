// The network link of a game between two programs: the TCP server (hosting) and client (joining)
// components, the line protocol on both, and the inbox the main loop consumes. Every component
// event and every received line becomes one inbox item, queued in arrival order under the lock;
// no network thread ever waits for the main thread. The buttons, the status texts and what the
// main loop makes of the items are the main window's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "app/net_inbox.h"
#include "platform/net/tcp_client.h"
#include "platform/net/tcp_server.h"

namespace korvane::chess {
struct TLastMove;
}

namespace korvane::app {

// The port of both sides and the one local address the host listens on ("" every address):
// the settings "NetPort" and "NetBind".
extern int NetPort;
extern std::string NetBind;

class TNetLink {
 public:
  // Why a host ended the connection before it said anything, when the socket gives no reason.
  static constexpr const char* HostHasAPlayer = "The host already has a player";
  // How long each side's read waits before it looks again whether it is to stop (a close wakes
  // it at once in any case).
  static constexpr int HostReadMs = 1000;
  static constexpr int ClientReadMs = 5000;

  // Items go into `inbox`, each under `lock`, which is read at every use (the main window
  // creates and frees it); without a lock items are dropped.
  TNetLink(TNetQueue& inbox, vcl::TCriticalSection* const& lock);
  ~TNetLink();  // Close
  TNetLink(const TNetLink&) = delete;
  TNetLink& operator=(const TNetLink&) = delete;

  net::TTcpServer Server;
  net::TTcpClient Client;

  // Called after an item was queued, in the thread that queued it: WM_NETSTATUS (wParam 1
  // connected, 0 ended or failed) or WM_NETLINE. The program posts it to wake its loop.
  std::function<void(vcl::UINT message, vcl::WPARAM wParam)> OnItem;

  // Closes the client, then listens; false when the port cannot be had (Server.LastError()).
  // One peer at a time: a further one is closed as soon as it connects.
  bool Host(int port, const std::string& bindAddress);
  // Stops listening and closes the peer (its end is queued).
  void StopHosting();
  // Stops hosting, closes the client, then connects in the background: NetConnected or
  // NetConnectFailed follows.
  void Join(const std::string& host, int port);
  // Ends the client's connection (or its connect) and its reader; returns at once.
  void CloseClient();
  // Everything off; a host with a peer first tells it "$13".
  void Close();

  // To the host's first peer, else through the connected client, else nowhere (false).
  bool SendMove(int16_t from, int16_t to, int16_t promotion);
  bool SendControl(int8_t code, const std::string& data);

  // Received lines dropped as malformed or overlong.
  std::uint64_t DroppedLines() const { return dropped_; }

 private:
  // Queues an item; false when the inbox is full (the last place is only for an end, which
  // drops the ending connection's queued chat lines: QueueConnectionEnd).
  bool Push(const TNetInbox& item);
  // A received line; false when the connection is to end (a full inbox, the host's quit).
  bool TakeLine(const std::string& line, bool joiningSide);
  bool Send(const std::string& line);
  // The connection's end queued when its start was; `refused` (the joining side) says why a host
  // ended it before it said anything.
  void Ended(bool& announced, std::uint64_t overlong, const std::string& refused);

  TNetQueue& inbox_;
  vcl::TCriticalSection* const& lock_;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> closingClient_{false};
  bool clientAnnounced_ = false;  // the client's thread only
  bool clientHeard_ = false;      // a line came from the host; the client's thread only
};

// The program's link: made by the main window's create handler once NetLock exists (items wake
// the main window; NetPort and NetBind are read from the settings then), freed by its close handler before NetLock goes; it also sends the game's
// moves (the chess layer's SendMove).
extern TNetLink* NetLink;
void CreateNetLink();
void FreeNetLink();

// On the program's link; nothing without it.
void SendMove(const chess::TLastMove& move);
void SendControl(int8_t code, const std::string& data);
void CloseClient();

}  // namespace korvane::app
