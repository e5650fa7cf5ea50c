/*
 * Makes one outgoing connection and serves it from a thread that Connect starts. That thread looks
 * up the host, connects, puts the socket into socket_ and then calls the events until the
 * connection ends. The other methods reach the socket through mutex_ and may find none, before the
 * connect succeeds or after the end. Disconnect reaches the thread in two ways: cancelFd_ wakes it
 * from a lookup or a connect, and shutting the socket down wakes it from a read.
 */
#include "platform/net/tcp_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace korvane::net {

namespace {
// The client whose connection thread this is, so that Disconnect knows it runs there without
// reading the thread object another thread may still be assigning.
thread_local const TTcpClient* RunningClient = nullptr;
}  // namespace

TTcpClient::TTcpClient() { cancelFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TTcpClient::~TTcpClient() {
  Disconnect();
  // Closed last, because the connection's thread polls it until Disconnect has joined that thread.
  if (cancelFd_ >= 0) ::close(cancelFd_);
}

void TTcpClient::Connect() {
  Disconnect();
  // Disconnect has just signalled cancelFd_, even if nothing was running. Unless that signal is
  // read away here, the new connect would see it and end as cancelled.
  uint64_t stale = 0;
  (void)!::read(cancelFd_, &stale, sizeof stale);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = false;
  }
  // The thread gets copies, so SetHost, SetPort and a new time-out take effect at the next
  // Connect.
  thread_ = std::thread([this, host = host_, port = port_, timeout = ConnectTimeoutMs] { Run(host, port, timeout); });
}

bool TTcpClient::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_ && socket_->Connected();
}

void TTcpClient::Disconnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (socket_) socket_->Shutdown();
  }
  const uint64_t one = 1;
  (void)!::write(cancelFd_, &one, sizeof one);
  // A thread cannot join itself, so a call from one of this client's events returns here and the
  // thread ends after the event does.
  if (RunningClient != this && thread_.joinable()) thread_.join();
}

TReadResult TTcpClient::ReadLn(std::string& line, int timeoutMs) {
  // The copy keeps the socket alive through the read even if Run resets socket_ meanwhile, and
  // mutex_ is free during the wait, so Disconnect and WriteLn can get in.
  std::shared_ptr<TLineSocket> socket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    socket = socket_;
  }
  return socket ? socket->ReadLn(line, timeoutMs) : TReadResult::Closed;
}

bool TTcpClient::WriteLn(std::string_view text) {
  std::shared_ptr<TLineSocket> socket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    socket = socket_;
  }
  return socket && socket->WriteLn(text);
}

std::uint64_t TTcpClient::OverlongLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_ ? socket_->OverlongLines() : 0;
}

std::string TTcpClient::EndReason() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return socket_ ? socket_->EndReason() : std::string();
}

int TTcpClient::ConnectSocket(const std::string& host, int port, int timeoutMs, std::string& reason) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Lookup and connect share one deadline: of 10000 ms, a lookup of 7000 leaves 3000 for the
  // connect. The floor of 0 matters because poll takes a negative time-out as no limit.
  auto left = [&] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? int(ms) : 0;
  };
  if (port < 1 || port > 65535) {
    reason = "Port " + std::to_string(port) + " is out of range";
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    // A name: the lookup cannot be interrupted, so it runs in a thread of its own that signals
    // its end; a cancel or the time-out stops waiting for it (it then ends on its own).
    struct Lookup {
      int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      std::string error;
      sockaddr_in address{};
      ~Lookup() {
        if (doneFd >= 0) ::close(doneFd);
      }
    };
    // Shared with the lookup thread, which may outlast this call; whichever lets go last closes
    // doneFd.
    auto lookup = std::make_shared<Lookup>();
    if (lookup->doneFd < 0) {
      reason = std::string("Event error: ") + std::strerror(errno);
      return -1;
    }
    std::thread([lookup, host, port] {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      if (error != 0 || !found) lookup->error = error ? gai_strerror(error) : "no address";
      else lookup->address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
      if (found) ::freeaddrinfo(found);
      const uint64_t one = 1;
      (void)!::write(lookup->doneFd, &one, sizeof one);
    }).detach();
    pollfd fds[2] = {{lookup->doneFd, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
    int ready = 0;
    do ready = ::poll(fds, 2, left());
    while (ready < 0 && errno == EINTR);
    // The cancel signal is not read here, so when it comes together with the lookup's end, the
    // poll for the connect still sees it.
    if (ready <= 0 || !(fds[0].revents & POLLIN)) {
      reason = ready == 0 ? "Timed out looking up " + host : "Cancelled";
      return -1;
    }
    if (!lookup->error.empty()) {
      reason = "Host " + host + " not found: " + lookup->error;
      return -1;
    }
    address = lookup->address;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    reason = std::string("Socket error: ") + std::strerror(errno);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    reason = std::string("Could not connect: ") + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  pollfd fds[2] = {{fd, POLLOUT, 0}, {cancelFd_, POLLIN, 0}};
  int ready = 0;
  do ready = ::poll(fds, 2, left());
  while (ready < 0 && errno == EINTR);
  if (ready <= 0 || (fds[1].revents & POLLIN)) {
    reason = ready == 0 ? "Timed out connecting to " + host : "Cancelled";
    ::close(fd);
    return -1;
  }
  // poll reports a refused connect as ready too; only SO_ERROR tells it from a successful one.
  int socketError = 0;
  socklen_t length = sizeof socketError;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
  if (socketError != 0) {
    reason = std::string("Could not connect: ") + std::strerror(socketError);
    ::close(fd);
    return -1;
  }
  return fd;
}

void TTcpClient::Run(std::string host, int port, int timeoutMs) {
  RunningClient = this;
  std::string reason;
  const int fd = ConnectSocket(host, port, timeoutMs, reason);
  if (fd < 0) {
    if (OnConnectFailed) OnConnectFailed(*this, reason);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A Disconnect that came after ConnectSocket returned found no socket_ to shut down; the flag,
    // checked under the same lock that sets socket_, keeps that cancel from being lost.
    if (cancelled_) {
      ::close(fd);
      if (OnConnectFailed) OnConnectFailed(*this, "Cancelled");
      return;
    }
    socket_ = std::make_shared<TLineSocket>(fd);
  }
  if (OnConnected) OnConnected(*this);
  while (Connected()) {
    if (OnExecute) {
      OnExecute(*this);
    } else {
      std::string ignored;
      ReadLn(ignored, 1000);
    }
  }
  if (OnDisconnected) OnDisconnected(*this);
  // The socket goes only after OnDisconnected, so that event can still ask for OverlongLines; from
  // here on the answer is 0.
  std::lock_guard<std::mutex> lock(mutex_);
  socket_.reset();
}

}  // namespace korvane::net
