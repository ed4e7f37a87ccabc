#pragma once
// The IPv4 addresses of this host's interfaces.
#include <array>
#include <cstdint>
#include <vector>

namespace qde::platform {

// Every IPv4 interface address, first octet first, in the kernel's order
// (loopback and unconfigured addresses included; callers filter). False, with
// out empty, when the table cannot be read.
bool LocalIpv4Addresses(std::vector<std::array<uint8_t, 4>>& out);

}  // namespace qde::platform
