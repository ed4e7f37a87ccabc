#pragma once
// The IPv4 addresses of this host's interfaces.
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::platform {

struct NamedIpv4 {
  std::string name;  // the interface's name, e.g. "eth0"
  net::Ipv4 ip;
};

// Every IPv4 interface address with its interface's name, in the kernel's
// order (loopback and unconfigured addresses included; callers filter).
// False, with out empty, when the table cannot be read.
bool local_interface_addresses(std::vector<NamedIpv4>& out);

// The same addresses without the names.
bool local_ipv4_addresses(std::vector<net::Ipv4>& out);

}  // namespace qde::platform
