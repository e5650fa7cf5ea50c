// A network peer on a plain loopback socket for the older window's network tests: it joins the
// window's host or is joined by the window, sends lines and reads the window's lines.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "tests/support/wait.h"

namespace korvane::test {

struct LoopbackPeer {
  int fd = -1;
  int listener = -1;
  std::string pending;
  LoopbackPeer() = default;
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  ~LoopbackPeer() {
    if (fd >= 0) ::close(fd);
    if (listener >= 0) ::close(listener);
  }
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  bool Connect(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // Listens on a free loopback port; returns it.
  int Listen() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t length = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
  }
  bool Accept() {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, WaitBoundMs(std::chrono::seconds(10))) <= 0) return false;
    fd = ::accept(listener, nullptr, nullptr);
    return fd >= 0;
  }
  bool Send(const std::string& line) {
    const std::string bytes = line + "\r\n";
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
  }
  // The next line the window wrote, "" once it closed the connection (or past the bound).
  std::string Line() {
    for (;;) {
      const std::size_t lf = pending.find('\n');
      if (lf != std::string::npos) {
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, WaitBoundMs(std::chrono::seconds(10))) <= 0) return "";
      char buffer[512];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return "";
      pending.append(buffer, std::size_t(n));
    }
  }
};

}  // namespace korvane::test
