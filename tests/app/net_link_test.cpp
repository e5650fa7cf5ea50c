// The network link over real loopback sockets, two links in one process (a host and a joining
// side, each with its own inbox), read in place of the main loop. Every wait ends on the item it
// waits for, within a generous deadline; none relies on a guessed delay.
#include "app/net_link.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/net_protocol.h"
#include "chess/board.h"
#include "chess/hooks.h"

namespace korvane::app {
namespace {

using namespace std::chrono_literals;
constexpr auto Deadline = 20s;

// An item as text: "move 35 55 0", "chat Hello", "connected", "ended", "ended: <why>" ...
std::string DescribeMessage(const TNetInbox& i) {
  switch (i.State) {
    case NetMove: return "move " + std::to_string(i.FromSquare) + " " + std::to_string(i.ToSquare) + " " + std::to_string(i.Promotion);
    case NetNewGame: return "new game";
    case NetColour: return "colour " + std::to_string(i.PeerColour);
    case NetChat: return "chat " + i.ChatText;
    case NetConnected: return "connected";
    case NetEnded: return i.ChatText.empty() ? "ended" : "ended: " + i.ChatText;
    case NetConnectFailed: return "failed";
    default: return "state " + std::to_string(i.State);
  }
}

// One side: a link with its own inbox and lock; the test takes items as the main loop would.
struct Side {
  TNetQueue inbox;
  vcl::TCriticalSection lockObject;
  vcl::TCriticalSection* lock = &lockObject;
  std::mutex m;
  std::condition_variable cv;
  std::size_t queued = 0;
  std::size_t most = 0;  // the most items the inbox ever held
  std::vector<std::string> taken;
  std::unique_ptr<TNetLink> link = std::make_unique<TNetLink>(inbox, lock);

  Side() {
    link->OnItem = [this](vcl::UINT, vcl::WPARAM) {
      lock->Enter();
      const std::size_t size = inbox.size();
      lock->Leave();
      std::lock_guard<std::mutex> g(m);
      ++queued;
      most = std::max(most, size);
      cv.notify_all();
    };
  }
  // Waits until `count` items have been queued since the start, then takes them all.
  bool WaitQueued(std::size_t count) {
    std::unique_lock<std::mutex> g(m);
    const bool ok = cv.wait_for(g, Deadline, [&] { return queued >= count; });
    g.unlock();
    TakeAll();
    return ok;
  }
  void TakeAll() {
    lock->Enter();
    for (; !inbox.empty(); inbox.pop_front()) taken.push_back(DescribeMessage(inbox.front()));
    lock->Leave();
  }
  std::size_t Queued() {
    std::lock_guard<std::mutex> g(m);
    return queued;
  }
};

// A host on a free loopback port and a joining side connected to it.
struct Pair {
  Side host, joiner;
  int port = 0;
  Pair() {
    EXPECT_TRUE(host.link->Host(0, "127.0.0.1")) << host.link->Server.LastError();
    port = host.link->Server.BoundPort();
    joiner.link->Join("127.0.0.1", port);
    EXPECT_TRUE(joiner.WaitQueued(1));
    EXPECT_TRUE(host.WaitQueued(1));
  }
};

// A plain socket as the peer, for bytes no link would write.
struct RawPeer {
  int fd = -1;
  explicit RawPeer(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  explicit RawPeer(int acceptedFd, bool) : fd(acceptedFd) {}
  ~RawPeer() {
    if (fd >= 0) ::close(fd);
  }
  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  }
  // Sends each byte as a segment of its own.
  bool Trickle(const std::string& bytes) {
    for (char c : bytes)
      if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return false;
    return true;
  }
  // Reads up to the peer's end; false when it did not end within the deadline.
  bool ReadsEnd(std::string* received = nullptr) {
    timeval t{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
      if (received) received->append(buffer, std::size_t(n));
    }
  }
};

// A plain listening socket on a free loopback port, for the joining side's raw peer.
struct RawListener {
  int fd = -1, port = 0;
  RawListener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~RawListener() { ::close(fd); }
  std::unique_ptr<RawPeer> Accept() {
    const int one = 1;
    const int peer = ::accept(fd, nullptr, nullptr);
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_unique<RawPeer>(peer, true);
  }
};

std::size_t ThreadCount() {
  std::size_t count = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++count;
    ::closedir(d);
  }
  return count;
}

// Writes a line through the link's own senders: "$" + code + data, or the three move numbers.
bool SendLine(TNetLink& link, const std::string& line) {
  if (line.front() == '$') return link.SendControl(int8_t(std::stoi(line.substr(1, 2))), line.substr(3));
  int f = 0, t = 0, p = 0;
  std::sscanf(line.c_str(), "%d,%d,%d", &f, &t, &p);
  return link.SendMove(int16_t(f), int16_t(t), int16_t(p));
}

const std::vector<std::string> PartLines = {"35,55,0", "85,65,0", "$100", "$101", "$12Hello", "$11", "$13"};

TEST(NetLink, ThePartsLinesGiveTheirItemsOnEachSide) {
  Pair p;
  // The host's own lines reach the joining side; "$13" ends its connection (taken after the
  // others: an end drops the chat lines still queued).
  for (const std::string& line : PartLines) {
    if (line == "$13") continue;
    ASSERT_TRUE(SendLine(*p.host.link, line)) << line;
  }
  ASSERT_TRUE(p.joiner.WaitQueued(1 + 6));
  ASSERT_TRUE(SendLine(*p.host.link, "$13"));
  ASSERT_TRUE(p.joiner.WaitQueued(1 + 7));
  EXPECT_EQ(p.joiner.taken, (std::vector<std::string>{"connected", "move 35 55 0", "move 85 65 0", "colour 0",
                                                     "colour 1", "chat Hello", "new game", "ended"}));
  EXPECT_FALSE(p.joiner.link->Client.Connected()) << "the host's quit ends the connection";
  ASSERT_TRUE(p.host.WaitQueued(2));
  EXPECT_EQ(p.host.taken, (std::vector<std::string>{"connected", "ended"}));

  // The host drops "$10x", "$13" and the colour line: they are the host's own.
  Side joiner2;
  joiner2.link->Join("127.0.0.1", p.port);
  ASSERT_TRUE(joiner2.WaitQueued(1));
  ASSERT_TRUE(p.host.WaitQueued(3));
  for (const std::string& line : PartLines) ASSERT_TRUE(SendLine(*joiner2.link, line)) << line;
  ASSERT_TRUE(SendLine(*joiner2.link, "$10x"));
  ASSERT_TRUE(SendLine(*joiner2.link, "$12end"));
  ASSERT_TRUE(p.host.WaitQueued(3 + 5));
  EXPECT_EQ(p.host.taken, (std::vector<std::string>{"connected", "ended", "connected", "move 35 55 0", "move 85 65 0",
                                                   "chat Hello", "new game", "chat end"}));
  EXPECT_EQ(p.host.link->DroppedLines(), 4u);
}

// The bad-input table reaches a host through a raw socket, in one piece and byte by byte; only
// the allowed forms become items, and the connection goes on. "$12end" closes each round.
TEST(NetLink, BadLinesAreDroppedAndTheConnectionGoesOn) {
  const std::string stream = std::string() + "\r\n$\r\n$1\r\n$10\r\n$10x\r\n$102\r\n$107\r\n$100 \r\n$99\r\n$12\r\n" +
                             "$12Hello\r\n$13\r\n$13x\r\nabc\r\n1,2\r\n35,55\r\n35,55,0,0\r\n35,,55,0\r\n" +
                             "35,55,0\r\n35,55,0\n35,55,0\r\r\n99999,55,0\r\n0,55,0\r\n19,35,0\r\n35,55,5\r\n" +
                             "35,55,-1\r\n35,55,7\r\n+35,55,0\r\n3 5,55,0\r\n" + std::string(40, '\0') + "\r\n" +
                             std::string(1 << 20, 'x') + "\r\n$12\xe9t\xe9\r\n$12end\r\n";
  const std::vector<std::string> items = {"chat Hello", "move 35 55 0", "move 35 55 0", "move 35 55 0",
                                          "move 35 55 5", "chat \xc3\xa9t\xc3\xa9", "chat end"};
  Side host;
  ASSERT_TRUE(host.link->Host(0, "127.0.0.1"));
  std::size_t expected = 0;
  for (bool trickle : {false, true}) {
    SCOPED_TRACE(trickle ? "one byte per segment" : "in one piece");
    RawPeer peer(host.link->Server.BoundPort());
    host.taken.clear();
    // The megabyte is left out of the byte-by-byte round (it proves nothing more there).
    const std::string bytes = trickle ? std::string(stream).erase(stream.find(std::string(1 << 20, 'x')), (1 << 20) + 2) : stream;
    ASSERT_TRUE(trickle ? peer.Trickle(bytes) : peer.Send(bytes));
    expected += 1 + items.size();
    ASSERT_TRUE(host.WaitQueued(expected));
    std::vector<std::string> want = {"connected"};
    want.insert(want.end(), items.begin(), items.end());
    EXPECT_EQ(host.taken, want);
    ::shutdown(peer.fd, SHUT_WR);
    ASSERT_TRUE(host.WaitQueued(++expected));
    EXPECT_EQ(host.taken.back(), "ended");
  }
}

// The joining side reads the host's lines the same way (its lines end in CR LF or LF alike).
TEST(NetLink, TheJoiningSideReadsRawLinesToo) {
  RawListener listener;
  Side joiner;
  joiner.link->Join("127.0.0.1", listener.port);
  std::unique_ptr<RawPeer> host = listener.Accept();
  ASSERT_TRUE(joiner.WaitQueued(1));
  ASSERT_TRUE(host->Trickle("$101\n85,65,0\r\n$10x\r\n$1\r\n$12hi\r\n"));
  ASSERT_TRUE(joiner.WaitQueued(4));
  EXPECT_EQ(joiner.taken, (std::vector<std::string>{"connected", "colour 1", "move 85 65 0", "chat hi"}));
  ASSERT_TRUE(host->Send("$13\r\n35,55,0\r\n"));
  ASSERT_TRUE(joiner.WaitQueued(5));
  EXPECT_EQ(joiner.taken.back(), "ended");
  EXPECT_TRUE(host->ReadsEnd()) << "the joining side closes after the host's quit";
  joiner.link->CloseClient();
  joiner.TakeAll();
  EXPECT_EQ(joiner.taken.size(), 5u) << "nothing after the end";
}

TEST(NetLink, LinesArriveInOrderWithNothingLostOnBothSides) {
  Pair p;
  ASSERT_TRUE(p.host.link->SendMove(35, 55, 0));
  ASSERT_TRUE(p.host.link->SendControl(NetCodeChat, "after the move"));
  ASSERT_TRUE(p.joiner.link->SendMove(85, 65, 0));
  ASSERT_TRUE(p.joiner.link->SendControl(NetCodeChat, "after mine"));
  ASSERT_TRUE(p.joiner.WaitQueued(3));
  ASSERT_TRUE(p.host.WaitQueued(3));
  EXPECT_EQ(p.joiner.taken, (std::vector<std::string>{"connected", "move 35 55 0", "chat after the move"}));
  EXPECT_EQ(p.host.taken, (std::vector<std::string>{"connected", "move 85 65 0", "chat after mine"}));

  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(p.host.link->SendControl(NetCodeChat, std::to_string(i)));
    ASSERT_TRUE(p.joiner.link->SendControl(NetCodeChat, std::to_string(i)));
  }
  ASSERT_TRUE(p.joiner.WaitQueued(3 + 100));
  ASSERT_TRUE(p.host.WaitQueued(3 + 100));
  p.joiner.link->CloseClient();
  ASSERT_TRUE(p.joiner.WaitQueued(3 + 100 + 1));
  ASSERT_TRUE(p.host.WaitQueued(3 + 100 + 1));
  for (Side* side : {&p.host, &p.joiner}) {
    ASSERT_EQ(side->taken.size(), 3u + 100u + 1u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(side->taken[3 + std::size_t(i)], "chat " + std::to_string(i));
    EXPECT_EQ(side->taken.back(), "ended");
  }
}

TEST(NetLink, ChatTextNeverBecomesASecondLine) {
  Pair p;
  ASSERT_TRUE(p.joiner.link->SendControl(NetCodeChat, "hi\r\n35,55,0"));
  ASSERT_TRUE(p.joiner.link->SendControl(NetCodeChat, "end"));
  ASSERT_TRUE(p.host.WaitQueued(3));
  EXPECT_EQ(p.host.taken, (std::vector<std::string>{"connected", "chat hi  35,55,0", "chat end"}));
}

TEST(NetLink, OnePeerAtATime) {
  Pair p;
  Side second;
  second.link->Join("127.0.0.1", p.port);
  ASSERT_TRUE(second.WaitQueued(2));
  EXPECT_EQ(second.taken, (std::vector<std::string>{"connected", "ended: The host already has a player"}))
      << "closed at once by the host";
  ASSERT_TRUE(p.joiner.link->SendControl(NetCodeChat, "still here"));
  ASSERT_TRUE(p.host.link->SendControl(NetCodeChat, "to the first"));
  ASSERT_TRUE(p.host.WaitQueued(2));
  ASSERT_TRUE(p.joiner.WaitQueued(2));
  EXPECT_EQ(p.host.taken, (std::vector<std::string>{"connected", "chat still here"}));
  EXPECT_EQ(p.joiner.taken, (std::vector<std::string>{"connected", "chat to the first"}));

  p.joiner.link->CloseClient();
  ASSERT_TRUE(p.host.WaitQueued(3));
  EXPECT_EQ(p.host.taken.back(), "ended");
  second.link->Join("127.0.0.1", p.port);
  ASSERT_TRUE(second.WaitQueued(3));
  ASSERT_TRUE(p.host.WaitQueued(4));
  ASSERT_TRUE(second.link->SendControl(NetCodeChat, "served"));
  ASSERT_TRUE(p.host.WaitQueued(5));
  EXPECT_EQ(p.host.taken, (std::vector<std::string>{"connected", "chat still here", "ended", "connected", "chat served"}));
}

// A peer that floods the host while the main loop takes nothing is disconnected once the inbox
// is full; the inbox never holds more than its bound, and the end is still queued, in place of
// the peer's chat lines: the main loop acts on it at once, and a next peer finds room.
TEST(NetLink, AFloodDisconnectsThePeerWithTheInboxBounded) {
  Side host;
  ASSERT_TRUE(host.link->Host(0, "127.0.0.1"));
  RawPeer peer(host.link->Server.BoundPort());
  std::string flood;
  for (int i = 0; i < 10000; ++i) flood += "$12line " + std::to_string(i) + "\r\n";
  peer.Send(flood);  // may fail part-way once the host has closed
  EXPECT_TRUE(peer.ReadsEnd()) << "the host closed the flooding peer";
  std::unique_lock<std::mutex> g(host.m);
  ASSERT_TRUE(host.cv.wait_for(g, Deadline, [&] { return host.queued >= NetInboxLimit; }));
  g.unlock();
  EXPECT_EQ(host.most, NetInboxLimit - 1) << "filled up to the place kept for the end";
  host.TakeAll();
  EXPECT_EQ(host.taken, (std::vector<std::string>{"connected", "ended"}));
}

// The end of a connection drops that connection's queued chat lines (those behind the last
// connection change), nothing else.
TEST(NetInbox, AConnectionsEndDropsItsQueuedChatLinesOnly) {
  auto item = [](uint8_t state, const char* text = "") { return TNetInbox{state, 35, 55, 0, text, -1}; };
  struct Case {
    const char* what;
    TNetQueue before;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"empty", {}, {"ended"}},
      {"its start taken already", {item(NetChat, "a"), item(NetChat, "b")}, {"ended"}},
      {"game items stay in order",
       {item(NetConnected), item(NetChat, "a"), item(NetMove), item(NetChat, "b"), item(NetColour), item(NetNewGame),
        item(NetChat, "c")},
       {"connected", "move 35 55 0", "colour -1", "new game", "ended"}},
      {"an earlier connection's lines stay",
       {item(NetChat, "old"), item(NetEnded), item(NetConnected), item(NetChat, "new")},
       {"chat old", "ended", "connected", "ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TNetQueue queue = c.before;
    QueueConnectionEnd(queue, item(NetEnded));
    std::vector<std::string> after;
    for (const TNetInbox& i : queue) after.push_back(DescribeMessage(i));
    EXPECT_EQ(after, c.after);
  }
}

// A peer that stops reading: the host's writes fill the socket buffers, then one gives up after
// its bound and closes that connection; the main thread is never held longer.
TEST(NetLink, APeerThatDoesNotReadIsClosedAfterTheWriteBound) {
  Side host;
  ASSERT_TRUE(host.link->Host(0, "127.0.0.1"));
  RawPeer peer(host.link->Server.BoundPort());
  ASSERT_TRUE(host.WaitQueued(1));
  const std::string text(4000, 'w');
  bool failed = false;
  auto longest = std::chrono::steady_clock::duration::zero();
  for (int i = 0; i < 100000 && !failed; ++i) {
    const auto start = std::chrono::steady_clock::now();
    failed = !host.link->SendControl(NetCodeChat, text);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
  }
  EXPECT_TRUE(failed) << "the writes never gave up";
  EXPECT_LT(longest, std::chrono::milliseconds(net::TLineSocket::WriteTimeoutMs) + 3s);
  ASSERT_TRUE(host.WaitQueued(2));
  EXPECT_EQ(host.taken, (std::vector<std::string>{"connected", "ended"}));
  EXPECT_FALSE(host.link->SendControl(NetCodeChat, "nobody there"));
}

// CloseClient while the reader waits in its 5000 ms read returns at once; closing the host with
// a peer connected ends both sides' threads; afterwards no thread of the link is left.
TEST(NetLink, ClosesReturnAtOnceAndLeaveNoThread) {
  const std::size_t before = ThreadCount();
  {
    Pair p;
    ASSERT_TRUE(p.joiner.link->SendControl(NetCodeChat, "x"));
    ASSERT_TRUE(p.host.WaitQueued(2));  // the reader now waits in its read
    auto start = std::chrono::steady_clock::now();
    p.joiner.link->CloseClient();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "CloseClient waited out the read";
    ASSERT_TRUE(p.joiner.WaitQueued(2));
    EXPECT_EQ(p.joiner.taken.back(), "ended");
    ASSERT_TRUE(p.host.WaitQueued(3));  // the host has seen it go, so the next peer is served

    p.joiner.link->Join("127.0.0.1", p.port);
    ASSERT_TRUE(p.joiner.WaitQueued(3));
    ASSERT_TRUE(p.host.WaitQueued(4));
    start = std::chrono::steady_clock::now();
    p.host.link->Close();  // "$13" to the peer, then the server off
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(p.host.link->Server.Active());
    ASSERT_TRUE(p.host.WaitQueued(5));
    ASSERT_TRUE(p.joiner.WaitQueued(4));
    EXPECT_EQ(p.host.taken.back(), "ended");
    EXPECT_EQ(p.joiner.taken.back(), "ended");
  }
  EXPECT_EQ(ThreadCount(), before);
}

TEST(NetLink, AFailedJoinArrivesAsAnItemWithTheReason) {
  int unused = 0;
  {
    net::TTcpServer probe;
    probe.SetPort(0);
    probe.SetBindAddress("127.0.0.1");
    ASSERT_TRUE(probe.SetActive(true));
    unused = probe.BoundPort();
  }
  Side joiner;
  joiner.link->Join("127.0.0.1", unused);
  ASSERT_TRUE(joiner.WaitQueued(1));
  EXPECT_EQ(joiner.taken, (std::vector<std::string>{"failed"}));
  EXPECT_FALSE(joiner.link->SendMove(35, 55, 0)) << "nothing to send to";
}

TEST(NetLink, TheProgramsLinkFollowsTheSettingsAndSendsTheGamesMoves) {
  NetLock = new vcl::TCriticalSection;
  CreateNetLink();
  ASSERT_NE(NetLink, nullptr);
  EXPECT_EQ(NetPort, 20000);
  EXPECT_TRUE(NetBind.empty());
  std::mutex connectedMutex;
  std::condition_variable connectedSignal;
  bool connected = false;
  NetLink->OnItem = [&](vcl::UINT message, vcl::WPARAM wParam) {
    std::lock_guard<std::mutex> g(connectedMutex);
    connected = connected || (message == WM_NETSTATUS && wParam == 1);
    connectedSignal.notify_all();
  };
  ASSERT_TRUE(NetLink->Host(0, "127.0.0.1"));
  RawPeer peer(NetLink->Server.BoundPort());
  chess::TLastMove move;
  move.From = 37;
  move.To = 28;
  move.Promotion = -2;
  // The first item is the peer's connection; the move goes to it.
  std::unique_lock<std::mutex> g(connectedMutex);
  ASSERT_TRUE(connectedSignal.wait_for(g, Deadline, [&] { return connected; }));
  g.unlock();
  chess::SendMove(move);
  FreeNetLink();  // "$13" to the peer, then everything closed
  EXPECT_EQ(NetLink, nullptr);
  std::string received;
  EXPECT_TRUE(peer.ReadsEnd(&received));
  EXPECT_EQ(received, "37,28,-2\r\n$13\r\n");
  ResetNetInbox();
  delete NetLock;
  NetLock = nullptr;
}

}  // namespace
}  // namespace korvane::app
