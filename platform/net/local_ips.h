// The machine's own IPv4 addresses, shown to the player who hosts a network game so that the
// other side knows where to connect.
#pragma once

#include <string>
#include <vector>

namespace korvane::net {

// Dotted IPv4 addresses of the interfaces that are up, loopback excluded, in the order the
// system lists them, each address once. Empty when there is none or the list cannot be read.
// The host name is not used: on Linux it often resolves to 127.0.1.1 only.
std::vector<std::string> LocalIPv4Addresses();

// Why no peer can connect to a dotted IPv4 address even where the system lets a server bind it
// ("... is a broadcast address: ..."): the limited broadcast, a broadcast address of one of this
// machine's networks (loopback's too), or a multicast address. Empty for any other address.
std::string NoPeerCanConnectReason(const std::string& dotted);

}  // namespace korvane::net
