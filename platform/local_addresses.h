#pragma once
// The IPv4 addresses of this host's interfaces.
#include <cstdint>
#include <vector>

#include "core/net/address.h"

namespace qde::platform {

// Every IPv4 interface address, first octet first, in the kernel's order
// (loopback and unconfigured addresses included; callers filter). False, with
// out empty, when the table cannot be read.
bool local_ipv4_addresses(std::vector<net::Ipv4>& out);

}  // namespace qde::platform
