#pragma once
// The hardware address of a neighbour on the local network, from the kernel's
// neighbour (ARP) table.
#include <cstdint>
#include <string_view>

#include "core/net/address.h"

namespace qde::platform {

// Fills mac for ip (first octet first) when the kernel holds a complete entry
// for it; false otherwise (mac untouched).
bool lookup_hardware_address(const net::Ipv4& ip, net::Mac& mac);

// The same lookup in the text of /proc/net/arp.
bool find_in_arp_table(std::string_view table, const net::Ipv4& ip,
                    net::Mac& mac);

}  // namespace qde::platform
