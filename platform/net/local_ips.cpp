/*
 * Walks the system's interface list for two purposes: to collect the addresses this machine can be
 * reached at, and to tell whether an address is one that no peer can connect to. Each walk frees
 * the list it got, and a list that cannot be read counts as no addresses and no broadcast match.
 */
#include "platform/net/local_ips.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>

namespace korvane::net {

std::vector<std::string> LocalIPv4Addresses() {
  std::vector<std::string> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    if (std::find(result.begin(), result.end(), text) == result.end()) result.emplace_back(text);
  }
  freeifaddrs(list);
  return result;
}

namespace {

// Whether `address` (host order) is the broadcast address of a network of an interface that is
// up: the one the system lists, or the network's highest address (loopback lists none). A /31 or
// /32 network has no broadcast address.
bool IsLocalBroadcast(std::uint32_t address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
    if ((entry->ifa_flags & IFF_BROADCAST) && entry->ifa_broadaddr &&
        ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr) == address)
      found = true;
    if (!entry->ifa_netmask) continue;
    const std::uint32_t own = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    if ((~mask) > 1u && (own | ~mask) == address) found = true;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

std::string NoPeerCanConnectReason(const std::string& dotted) {
  in_addr parsed{};
  // Text that does not parse also gives an empty reason, so a caller must check the form itself.
  if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) return "";
  const std::uint32_t address = ntohl(parsed.s_addr);
  if ((address >> 28) == 0xE) return dotted + " is a multicast address: no peer can connect to it";
  if (address == INADDR_BROADCAST || IsLocalBroadcast(address))
    return dotted + " is a broadcast address: no peer can connect to it";
  return "";
}

}  // namespace korvane::net
