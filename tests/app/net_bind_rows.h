// "NetBind" texts as a player may write them, for both programs' Create tests: what the host
// must listen on for each (nothing at all where the text names no address of this computer or
// one no peer can connect to, a broadcast or multicast address; then a box names the text or the
// address and says why), with the sockets to check it by. Only loopback is ever connected to; the
// other addresses are only bound to.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/net/local_ips.h"

namespace korvane::test {

struct NetBindRow {
  std::string text;      // the line's value in the settings file
  std::string listenOn;  // the address the host is bound to; "" when it must not host
  std::string boxSays;   // a part of the box's text when it must not host
  bool portTaken = false;  // another socket holds the port on 127.0.0.1 first
};

// An IPv4 address that is no address of this computer (10.0.0.1 unless it is one).
inline std::string AddressNotOnThisComputer() {
  const std::vector<std::string> own = net::LocalIPv4Addresses();
  for (const char* candidate : {"10.0.0.1", "198.51.100.1", "203.0.113.1"})
    if (std::find(own.begin(), own.end(), candidate) == own.end()) return candidate;
  return "203.0.113.254";
}

// The broadcast address of a network of this computer, as the system lists it; "" where no
// interface that is up has one.
inline std::string OwnBroadcastAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return "";
  std::string found;
  for (const ifaddrs* e = list; e && found.empty(); e = e->ifa_next) {
    if (!e->ifa_addr || e->ifa_addr->sa_family != AF_INET || !e->ifa_broadaddr) continue;
    if (!(e->ifa_flags & IFF_UP) || !(e->ifa_flags & IFF_BROADCAST)) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(e->ifa_broadaddr)->sin_addr, text, sizeof text))
      found = text;
  }
  ::freeifaddrs(list);
  return found;
}

inline std::vector<NetBindRow> NetBindRows() {
  const std::string away = AddressNotOnThisComputer();
  std::string zeroed = away;
  zeroed.insert(zeroed.rfind('.') + 1, "0");  // "10.0.0.01": the same address with a leading zero
  const std::string notHere = away + " is not an address of this computer";
  const std::string noPeer = " is a broadcast address: no peer can connect to it";
  std::vector<NetBindRow> rows = {
      {"localhost", "127.0.0.1", ""},
      {"127.0.0.1", "127.0.0.1", ""},
      {"::1", "", "\"::1\""},
      {"127.0.0.1 ; lo", "", "\"127.0.0.1 ; lo\""},
      {"300.1.1.1", "", "\"300.1.1.1\""},
      {away, "", notHere},
      {zeroed, "", notHere},
      {"127.0.0.1", "", "Address already in use", true},
      {"", "", "Address already in use", true},
      // Every address: empty, blank or 0.0.0.0 as written.
      {"", "0.0.0.0", ""},
      {"  ", "0.0.0.0", ""},
      {"0.0.0.0", "0.0.0.0", ""},
      {"000.0.0.0", "0.0.0.0", ""},
      {"0.0.0.0", "", "Address already in use", true},
      // Bound to on Linux, yet nobody can connect there.
      {"255.255.255.255", "", "255.255.255.255" + noPeer},
      {"224.0.0.1", "", "224.0.0.1 is a multicast address: no peer can connect to it"},
      {"239.255.255.250", "", "239.255.255.250 is a multicast address: no peer can connect to it"},
  };
  const std::string broadcast = OwnBroadcastAddress();
  if (!broadcast.empty()) rows.push_back({broadcast, "", broadcast + noPeer});
  return rows;
}

// The "NetBind" line a close leaves in the file: the player's text, the blanks around it aside (the
// settings store reads every value without them).
inline std::string KeptBindLine(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return "NetBind=" + (first == std::string::npos ? "" : text.substr(first, last - first + 1));
}

// A port nothing listens on now, as the system hands one out.
inline int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A socket on `port` of every address, without SO_REUSEADDR: it is had only while no socket of
// any address of this computer listens on that port.
inline bool PortFreeOnEveryAddress(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool had = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return had;
}

// Holds `port` of 127.0.0.1 listening while it lives.
struct TakenPort {
  int fd = -1;
  explicit TakenPort(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~TakenPort() {
    if (fd >= 0) ::close(fd);
  }
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
};

}  // namespace korvane::test
