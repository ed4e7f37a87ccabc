#pragma once
// The hardware address of a neighbour on the local network, from the kernel's
// neighbour (ARP) table.
#include <array>
#include <cstdint>
#include <string_view>

namespace qde::platform {

// Fills mac for ip (first octet first) when the kernel holds a complete entry
// for it; false otherwise (mac untouched).
bool LookupHardwareAddress(const std::array<uint8_t, 4>& ip, std::array<uint8_t, 6>& mac);

// The same lookup in the text of /proc/net/arp.
bool FindInArpTable(std::string_view table, const std::array<uint8_t, 4>& ip,
                    std::array<uint8_t, 6>& mac);

}  // namespace qde::platform
