/*
 * Builds a device's magic packet and recognises one by rebuilding the expected bytes and comparing
 * them with the datagram.
 */
#include "core/flash/magic_packet.h"

#include <algorithm>
#include <cstring>

namespace qde::flash {

std::array<std::uint8_t, kMagicPacketSize> build_magic_packet(const net::Mac& device_mac) {
  std::array<std::uint8_t, kMagicPacketSize> packet;
  std::fill_n(packet.begin(), 6, 0xAA);
  for (std::size_t copy = 0; copy < 4; ++copy)
    std::copy(device_mac.begin(), device_mac.end(), packet.begin() + 6 + copy * 6);
  return packet;
}

bool is_magic_packet_for(const std::uint8_t* data, std::size_t size, const net::Mac& mac) {
  const auto expected = build_magic_packet(mac);
  // The length is checked first, so memcmp never reads past a shorter datagram.
  return size == expected.size() && std::memcmp(data, expected.data(), size) == 0;
}

}  // namespace qde::flash
