#pragma once
// The host's network interfaces and their IPv4 addresses.
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::platform {

struct InterfaceAddress {
  std::string name;        // as the system names the interface (eth0, "Ethernet 2")
  bool up = false;         // switched on and linked
  bool has_ipv4 = false;   // false: the interface exists but has no IPv4 address
  net::Ipv4 address{};
  int prefix_length = 0;   // of the address's network (24 for 255.255.255.0)
  net::Ipv4 broadcast{};        // of the address's network; 0.0.0.0 when the interface has none (loopback)
};

// One entry per IPv4 address of each interface, and one for each interface
// without any, in the system's order. False when the list cannot be read,
// with error saying why.
bool list_interfaces(std::vector<InterfaceAddress>* out, std::string* error);

}  // namespace qde::platform
