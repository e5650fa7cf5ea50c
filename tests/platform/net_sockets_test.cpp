// The TCP server and client components on the loopback: listening and its refusals, lines both
// ways, one peer at a time, and closes that end waiting reads at once. Every wait has a generous
// deadline and ends on the event it waits for, never on a guessed delay.
#include "platform/net/line_socket.h"
#include "platform/net/tcp_client.h"
#include "platform/net/tcp_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/local_ips.h"

namespace korvane::net {
namespace {

using namespace std::chrono_literals;
constexpr auto Deadline = 20s;

// A plain connect to addr:port; true when the server accepted and keeps it (a refused second
// peer's socket reads its end at once).
int ConnectTo(const char* addr, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, addr, &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SomethingListens(int port) {
  const int fd = ConnectTo("127.0.0.1", port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Events of the components, recorded in order, with a wait for a count.
struct SocketRecorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> events;
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(m);
    events.push_back(e);
    cv.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, Deadline, [&] { return events.size() >= count; });
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(m);
    return events;
  }
};

void Record(TTcpServer& server, SocketRecorder& r) {
  server.OnConnect = [&r](TTcpConnection&) { r.Add("connect"); };
  server.OnExecute = [&r](TTcpConnection& c) {
    std::string line;
    if (c.ReadLn(line, 1000) == TReadResult::Line) r.Add("line " + line);
  };
  server.OnDisconnect = [&r](TTcpConnection&) { r.Add("disconnect"); };
}

void Record(TTcpClient& client, SocketRecorder& r, int readMs = 1000) {
  client.OnConnected = [&r](TTcpClient&) { r.Add("connected"); };
  client.OnConnectFailed = [&r](TTcpClient&, const std::string&) { r.Add("failed"); };
  client.OnExecute = [&r, readMs](TTcpClient& c) {
    std::string line;
    if (c.ReadLn(line, readMs) == TReadResult::Line) r.Add("line " + line);
  };
  client.OnDisconnected = [&r](TTcpClient&) { r.Add("disconnected"); };
}

TEST(NetSockets, ListensOnlyWhileActiveAndRefusesAPortInUse) {
  TTcpServer server;
  server.SetPort(0);
  server.SetBindAddress("127.0.0.1");
  ASSERT_TRUE(server.SetActive(true)) << server.LastError();
  const int port = server.BoundPort();
  ASSERT_GT(port, 0);
  EXPECT_TRUE(SomethingListens(port));

  TTcpServer second;
  second.SetPort(port);
  second.SetBindAddress("127.0.0.1");
  EXPECT_FALSE(second.SetActive(true));
  EXPECT_FALSE(second.Active());
  EXPECT_NE(second.LastError().find("Could not listen on port " + std::to_string(port)), std::string::npos)
      << second.LastError();

  server.SetActive(false);
  EXPECT_FALSE(SomethingListens(port)) << "still listening after deactivation";

  TTcpServer badAddress;
  badAddress.SetBindAddress("localhost:1");
  EXPECT_FALSE(badAddress.SetActive(true));
  EXPECT_FALSE(badAddress.LastError().empty());
}

// The system binds a broadcast or multicast address, where no peer can connect: the server
// refuses them and says why. Loopback's own broadcast address is one the system lists nowhere;
// every other loopback address is this machine's.
TEST(NetSockets, NoServerOnABroadcastOrMulticastAddress) {
  const struct {
    const char* address;
    const char* why;  // "" where the server listens
  } cases[] = {{"255.255.255.255", "is a broadcast address"}, {"127.255.255.255", "is a broadcast address"},
               {"224.0.0.1", "is a multicast address"},       {"239.255.255.250", "is a multicast address"},
               {"127.0.0.2", ""},                             {"127.255.255.254", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    TTcpServer server;
    server.SetPort(0);
    server.SetBindAddress(c.address);
    const bool active = server.SetActive(true);
    EXPECT_EQ(active, !*c.why) << server.LastError();
    if (*c.why) {
      EXPECT_EQ(server.LastError(), std::string("Could not listen on port 0: ") + c.address + " " + c.why +
                                        ": no peer can connect to it");
    }
  }
}

TEST(NetSockets, ABoundServerRefusesTheMachinesOtherAddresses) {
  const std::vector<std::string> others = LocalIPv4Addresses();
  if (others.empty()) GTEST_SKIP() << "this machine has no address but the loopback";
  TTcpServer server;
  server.SetPort(0);
  server.SetBindAddress("127.0.0.1");
  ASSERT_TRUE(server.SetActive(true)) << server.LastError();
  EXPECT_EQ(ConnectTo(others.front().c_str(), server.BoundPort()), -1) << others.front();
  const int fd = ConnectTo("127.0.0.1", server.BoundPort());
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
}

TEST(NetSockets, LinesBothWaysAndEventsInOrder) {
  SocketRecorder atServer, atClient;
  TTcpServer server;
  server.SetPort(0);
  server.SetBindAddress("127.0.0.1");
  Record(server, atServer);
  ASSERT_TRUE(server.SetActive(true));
  TTcpClient client;
  client.SetHost("localhost");  // a name, looked up aside
  client.SetPort(server.BoundPort());
  Record(client, atClient);
  client.Connect();
  ASSERT_TRUE(atClient.WaitFor(1));
  ASSERT_EQ(atClient.Events().front(), "connected");
  ASSERT_TRUE(atServer.WaitFor(1));

  EXPECT_TRUE(client.WriteLn("from the client"));
  ASSERT_TRUE(atServer.WaitFor(2));
  auto& list = server.LockList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.front()->WriteLn("from the server"));
  server.UnlockList();
  ASSERT_TRUE(atClient.WaitFor(2));

  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_FALSE(client.WriteLn("too late"));
  ASSERT_TRUE(atServer.WaitFor(3));
  EXPECT_EQ(atServer.Events(), (std::vector<std::string>{"connect", "line from the client", "disconnect"}));
  EXPECT_EQ(atClient.Events(), (std::vector<std::string>{"connected", "line from the server", "disconnected"}));
}

TEST(NetSockets, AFurtherPeerIsClosedAtOnceWithoutEvents) {
  SocketRecorder events;
  TTcpServer server;
  server.SetPort(0);
  server.SetBindAddress("127.0.0.1");
  server.MaxConnections = 1;
  Record(server, events);
  ASSERT_TRUE(server.SetActive(true));
  const int first = ConnectTo("127.0.0.1", server.BoundPort());
  ASSERT_TRUE(events.WaitFor(1));
  const int second = ConnectTo("127.0.0.1", server.BoundPort());
  ASSERT_GE(second, 0);
  char byte = 0;
  EXPECT_LE(::recv(second, &byte, 1, 0), 0) << "the second peer is closed";
  ::close(second);
  ASSERT_EQ(::send(first, "still here\n", 11, MSG_NOSIGNAL), 11);
  ASSERT_TRUE(events.WaitFor(2));
  ::close(first);
  ASSERT_TRUE(events.WaitFor(3));
  const int third = ConnectTo("127.0.0.1", server.BoundPort());
  ASSERT_TRUE(events.WaitFor(4));
  ::close(third);
  ASSERT_TRUE(events.WaitFor(5));
  EXPECT_EQ(events.Events(),
            (std::vector<std::string>{"connect", "line still here", "disconnect", "connect", "disconnect"}));
}

// A read that waits its whole 5 s ends as soon as the connection is closed from another thread,
// on either side; a refused connect arrives as an event.
TEST(NetSockets, ClosingEndsWaitingReadsAndConnectsAtOnce) {
  SocketRecorder atServer, atClient;
  TTcpServer server;
  server.SetPort(0);
  server.SetBindAddress("127.0.0.1");
  Record(server, atServer);
  ASSERT_TRUE(server.SetActive(true));
  TTcpClient client;
  client.SetPort(server.BoundPort());
  Record(client, atClient, 5000);
  client.Connect();
  ASSERT_TRUE(atClient.WaitFor(1));
  ASSERT_TRUE(atServer.WaitFor(1));
  auto start = std::chrono::steady_clock::now();
  client.Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the close waited out the read";

  // The server closes its peer while that peer's thread waits in a read.
  TTcpClient other;
  SocketRecorder atOther;
  Record(other, atOther, 5000);
  other.SetPort(server.BoundPort());
  ASSERT_TRUE(atServer.WaitFor(2));  // the first peer's end
  other.Connect();
  ASSERT_TRUE(atServer.WaitFor(3));
  start = std::chrono::steady_clock::now();
  server.SetActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  ASSERT_TRUE(atOther.WaitFor(2));
  EXPECT_EQ(atOther.Events().back(), "disconnected");

  // A port where nothing listens any more: the connect fails, as an event.
  TTcpServer gone;
  gone.SetPort(0);
  gone.SetBindAddress("127.0.0.1");
  ASSERT_TRUE(gone.SetActive(true));
  const int unused = gone.BoundPort();
  gone.SetActive(false);
  TTcpClient refused;
  SocketRecorder atRefused;
  Record(refused, atRefused);
  refused.SetPort(unused);
  refused.Connect();
  ASSERT_TRUE(atRefused.WaitFor(1));
  EXPECT_EQ(atRefused.Events(), (std::vector<std::string>{"failed"}));
}

// A peer that vanishes without closing is found by the kernel's keepalive probes: a line socket
// on a TCP connection asks for them, with the idle time and count the game relies on.
TEST(NetSockets, ALineSocketProbesASilentPeer) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const int peer = ConnectTo("127.0.0.1", ntohs(a.sin_port));
  ASSERT_GE(peer, 0);
  const int fd = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  {
    const TLineSocket lines(fd);
    const auto option = [fd](int level, int name) {
      int value = -1;
      socklen_t size = sizeof value;
      ::getsockopt(fd, level, name, &value, &size);
      return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), TLineSocket::KeepAliveIdleS);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), TLineSocket::KeepAliveIntervalS);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), TLineSocket::KeepAliveProbes);
  }
  ::close(peer);
  ::close(listener);
}

}  // namespace
}  // namespace korvane::net
