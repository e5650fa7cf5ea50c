#include "platform/net/line_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace korvane::net {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

}  // namespace

TLineSocket::TLineSocket(int fd) : fd_(fd) {
  const int flags = fcntl(fd_, F_GETFL, 0);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  // A peer that vanishes without closing (its machine off, its network gone) sends nothing that
  // would end a read, and a game may rightly be silent for minutes. The kernel's probes find such
  // a peer after KeepAliveIdleS of silence plus a few unanswered probes; the read then ends as
  // closed. Not a TCP socket (a test's socket pair): the options are refused, nothing else changes.
  const int on = 1, idle = KeepAliveIdleS, interval = KeepAliveIntervalS, count = KeepAliveProbes;
  ::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

TLineSocket::~TLineSocket() { ::close(fd_); }

TReadResult TLineSocket::ReadLn(std::string& line, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[16384];
  for (;;) {
    if (shut_) return TReadResult::Closed;
    if (splitter_.NextLine(line)) return TReadResult::Line;
    if (peerClosed_) return TReadResult::Closed;
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
      splitter_.Feed(std::string_view(buffer, std::size_t(got)));
      overlong_ = splitter_.OverlongLines();
      continue;
    }
    if (got == 0) {
      // The peer closed; what it sent before still counts, a line it left unended does not.
      peerClosed_ = true;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error_ = errno;
      peerClosed_ = true;
      continue;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return TReadResult::TimedOut;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left) < 0 && errno != EINTR) {
      error_ = errno;
      peerClosed_ = true;
    }
  }
}

bool TLineSocket::WriteLn(std::string_view text) {
  std::string data;
  data.reserve(text.size() + 2);
  data.append(text);
  data.append("\r\n");
  std::lock_guard<std::mutex> lock(writeMutex_);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WriteTimeoutMs);
  std::size_t done = 0;
  while (done < data.size()) {
    if (shut_ || peerClosed_) return false;
    const ssize_t sent = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      done += std::size_t(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int left = MillisecondsLeft(deadline);
      pollfd p{fd_, POLLOUT, 0};
      if (left > 0 && (::poll(&p, 1, left) >= 0 || errno == EINTR)) continue;
    }
    // Failed, or the peer has not taken the line in time: a half-written line would garble
    // the stream, so the connection ends.
    error_ = sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : ETIMEDOUT;
    Shutdown();
    return false;
  }
  return true;
}

void TLineSocket::Shutdown() {
  if (shut_.exchange(true)) return;
  ::shutdown(fd_, SHUT_RDWR);
}

bool TLineSocket::Connected() const {
  if (shut_ || peerClosed_) return false;
  pollfd p{fd_, POLLRDHUP, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR))) {
    if (p.revents & POLLERR) {
      int pending = 0;
      socklen_t length = sizeof pending;
      if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) error_ = pending;
    }
    return false;
  }
  return true;
}

std::string TLineSocket::EndReason() const {
  const int error = error_;
  return error ? std::strerror(error) : std::string();
}

}  // namespace korvane::net
