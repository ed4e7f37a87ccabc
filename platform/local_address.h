#pragma once
// The local IPv4 address to announce to a device.
#include "core/net/address.h"

namespace qde::platform {

// The source address the kernel would use to reach `device` (a route
// lookup through a connected UDP socket; nothing is sent).
bool local_address_towards(const net::Ipv4& device, net::Ipv4* local);

// The first address of an interface that is up and not loopback.
bool first_interface_address(net::Ipv4* local);

}  // namespace qde::platform
