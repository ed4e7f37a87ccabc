#pragma once
// The "Magic" packet that makes a device's running firmware jump into its
// Ethernet boot loader: six bytes 0xAA, then the device's MAC four times.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/net/address.h"

namespace qde::flash {

inline constexpr std::size_t kMagicPacketSize = 30;
inline constexpr std::uint16_t kMagicPort = 9;

std::array<std::uint8_t, kMagicPacketSize> build_magic_packet(const net::Mac& device_mac);

// True when the datagram is exactly a magic packet for `mac`.
bool is_magic_packet_for(const std::uint8_t* data, std::size_t size, const net::Mac& mac);

}  // namespace qde::flash
