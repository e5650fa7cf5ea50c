/*
 * Joins the TCP server and client to the inbox: the handlers set in the constructor turn a
 * connection's start, lines and end into items, which Push queues under the lock. A received line
 * goes through TakeLine and ParseLine first, and a false from TakeLine makes the handler
 * disconnect. In the other direction, moves and control codes are formatted and written by Send to
 * the peer of whichever side is in use. The free functions at the end work on one shared link,
 * which CreateNetLink has to make before they send anything.
 */
#include "app/net_link.h"

#include <cstdio>

#include "app/main_window_base.h"
#include "app/network_game.h"
#include "app/net_protocol.h"
#include "app/registry_settings.h"
#include "chess/board.h"
#include "chess/hooks.h"

namespace korvane::app {

int NetPort = 20000;
std::string NetBind;
TNetLink* NetLink = nullptr;

namespace {

// Malformed lines logged one by one per link; after that only counted.
constexpr std::uint64_t LoggedDrops = 20;

// `count` includes the current drop: the 20th prints its reason and the closing notice, the 21st
// prints nothing.
void LogDrop(std::uint64_t count, const char* reason) {
  if (count <= LoggedDrops) std::fprintf(stderr, "korvane: network line dropped: %s\n", reason);
  if (count == LoggedDrops) std::fprintf(stderr, "korvane: further dropped network lines are only counted\n");
}

TNetInbox Item(uint8_t state, std::string text = {}) {
  TNetInbox item;
  item.State = state;
  item.ChatText = std::move(text);
  return item;
}

}  // namespace

TNetLink::TNetLink(TNetQueue& inbox, vcl::TCriticalSection* const& lock) : inbox_(inbox), lock_(lock) {
  // QueueConnectionEnd takes everything behind the last connection change as one connection's, and
  // Send writes to the front of the list; both rest on there being a single peer.
  Server.MaxConnections = 1;
  // Tag 1: the peer's connection was queued, so its end is too.
  Server.OnConnect = [this](net::TTcpConnection& c) {
    c.Tag = Push(Item(NetConnected)) ? 1 : 0;
    if (!c.Tag) c.Disconnect();
  };
  Server.OnExecute = [this](net::TTcpConnection& c) {
    std::string line;
    // Any result but Line leaves the connection as it is, and `line` is not parsed then.
    if (c.ReadLn(line, HostReadMs) == net::TReadResult::Line && !TakeLine(line, false)) c.Disconnect();
  };
  Server.OnDisconnect = [this](net::TTcpConnection& c) {
    // Ended clears its flag through a bool reference, which Tag cannot bind to, so a copy is
    // passed and Tag is cleared by hand.
    bool announced = c.Tag != 0;
    Ended(announced, c.OverlongLines(), {});
    c.Tag = 0;
  };
  Client.OnConnected = [this](net::TTcpClient& c) {
    // The client is used again by later joins; a value left from the last connection would hide
    // the reason when the next host refuses.
    clientHeard_ = false;
    clientAnnounced_ = Push(Item(NetConnected));
    if (!clientAnnounced_) c.Disconnect();
  };
  Client.OnConnectFailed = [this](net::TTcpClient&, const std::string& reason) {
    // A connect the user called off is no failure to report.
    if (closingClient_) return;
    // Not sent through Push, which refuses all but an end when the inbox is full and would
    // announce this state as WM_NETLINE.
    TNetInbox failed = Item(NetConnectFailed, reason);
    bool queued = false;
    if (lock_) {
      lock_->Enter();
      inbox_.push_back(failed);
      lock_->Leave();
      queued = true;
    }
    if (queued && OnItem) OnItem(WM_NETSTATUS, 0);
  };
  Client.OnExecute = [this](net::TTcpClient& c) {
    std::string line;
    if (c.ReadLn(line, ClientReadMs) != net::TReadResult::Line) return;
    // Set before parsing, so even a malformed or empty line counts as the host having spoken.
    clientHeard_ = true;
    if (!TakeLine(line, true)) c.Disconnect();
  };
  Client.OnDisconnected = [this](net::TTcpClient& c) {
    // A host speaks first (its colour line, as soon as its loop runs); one that ends the
    // connection before any line took no game: it serves another player already (it closes a
    // further peer at once), or the connection failed.
    std::string refused;
    if (!closingClient_ && !clientHeard_) {
      refused = c.EndReason();
      if (refused.empty()) refused = HostHasAPlayer;
    }
    Ended(clientAnnounced_, c.OverlongLines(), refused);
  };
}

TNetLink::~TNetLink() { Close(); }

bool TNetLink::Push(const TNetInbox& item) {
  if (!lock_) return true;  // nobody to take it: dropped, the connection goes on
  lock_->Enter();
  // With a limit of 256, an ordinary item is accepted while at most 254 are queued and so fills
  // place 255 at the latest; the 256th is left for an end.
  const bool room = inbox_.size() < NetInboxLimit - 1 || item.State == NetEnded;
  if (item.State == NetEnded) QueueConnectionEnd(inbox_, item);
  else if (room) inbox_.push_back(item);
  lock_->Leave();
  // Called after the lock is released, so a handler may take it or wake a thread that does. A
  // refused item wakes nobody.
  if (room && OnItem) {
    if (item.State == NetConnected || item.State == NetEnded) OnItem(WM_NETSTATUS, item.State == NetConnected ? 1 : 0);
    else OnItem(WM_NETLINE, 0);
  }
  return room;
}

void TNetLink::Ended(bool& announced, std::uint64_t overlong, const std::string& refused) {
  if (overlong) {
    dropped_ += overlong;
    std::fprintf(stderr, "korvane: %llu overlong network lines dropped\n", static_cast<unsigned long long>(overlong));
  }
  // Overlong lines are counted above even for a connection whose start was never queued. Clearing
  // the flag before the push keeps a second call from queuing a second end.
  if (!announced) return;
  announced = false;
  Push(Item(NetEnded, refused));
}

bool TNetLink::TakeLine(const std::string& line, bool joiningSide) {
  const TParsedLine parsed = ParseLine(line, joiningSide);
  switch (parsed.Verdict) {
    case TLineVerdict::Empty: return true;
    // Nothing is queued here: the caller disconnects, and the disconnect handler queues the
    // NetEnded.
    case TLineVerdict::Quit: return false;
    case TLineVerdict::Malformed: LogDrop(++dropped_, parsed.Reason); return true;
    case TLineVerdict::Item: break;
  }
  if (Push(parsed.Item)) return true;
  std::fprintf(stderr, "korvane: the network inbox is full: the peer is disconnected\n");
  return false;
}

bool TNetLink::Host(int port, const std::string& bindAddress) {
  CloseClient();
  // Taken down even when already listening, so that the new port and address are in place before
  // the listen that follows.
  Server.SetActive(false);
  Server.SetPort(port);
  Server.SetBindAddress(bindAddress);
  return Server.SetActive(true);
}

void TNetLink::StopHosting() { Server.SetActive(false); }

void TNetLink::Join(const std::string& host, int port) {
  // Send picks the server whenever it is active, so hosting has to be off before lines can reach
  // the joined host.
  StopHosting();
  CloseClient();
  Client.SetHost(host);
  Client.SetPort(port);
  Client.Connect();
}

void TNetLink::CloseClient() {
  // While this is set, a failed connect is not reported and an end carries no refusal text; the
  // end of an announced connection is still queued.
  closingClient_ = true;
  Client.Disconnect();
  closingClient_ = false;
}

void TNetLink::Close() {
  // Must come before StopHosting, since Send reaches the peer only while the server is active. A
  // joining side sends no quit: the host would drop it as malformed.
  if (Server.Active()) SendControl(NetCodeQuit, "");
  StopHosting();
  CloseClient();
}

bool TNetLink::Send(const std::string& line) {
  if (Server.Active()) {
    // The list stays locked during the write, and the result is kept so that UnlockList runs on
    // every outcome. An active server without a peer gives false; the client is not tried.
    std::vector<net::TTcpConnection*>& connections = Server.LockList();
    const bool sent = !connections.empty() && connections.front()->Connected() && connections.front()->WriteLn(line);
    Server.UnlockList();
    return sent;
  }
  return Client.Connected() && Client.WriteLn(line);
}

bool TNetLink::SendMove(int16_t from, int16_t to, int16_t promotion) { return Send(FormatMove(from, to, promotion)); }

bool TNetLink::SendControl(int8_t code, const std::string& data) { return Send(FormatControl(code, data)); }

// ---- The program's link

void CreateNetLink() {
  if (NetLink) return;
  const TLiveSettings live = ReadRegistrySettings();
  NetPort = live.NetPort;
  NetBind = live.NetBind;
  // NetLock is bound by reference, so the link sees the pointer change when the lock is created or
  // freed.
  NetLink = new TNetLink(NetInbox, NetLock);
  NetLink->OnItem = [](vcl::UINT message, vcl::WPARAM wParam) {
    // Posting does not wait for the main thread. Without a window the item still stays in the
    // inbox.
    if (MainWindowHandle) vcl::PostMessage(MainWindowHandle, message, wParam, 0);
  };
  chess::Shell.SendMove = [](const chess::TLastMove& move) { app::SendMove(move); };
}

void FreeNetLink() {
  if (!NetLink) return;
  chess::Shell.SendMove = nullptr;
  delete NetLink;  // closes everything, "$13" first when hosting
  NetLink = nullptr;
}

void SendMove(const chess::TLastMove& move) {
  // Noted before sending and also without a link; whether the line went out is not checked.
  NoteOwnMoveSent();
  if (NetLink) NetLink->SendMove(move.From, move.To, move.Promotion);
}

void SendControl(int8_t code, const std::string& data) {
  if (NetLink) NetLink->SendControl(code, data);
}

void CloseClient() {
  if (NetLink) NetLink->CloseClient();
}

}  // namespace korvane::app
