#pragma once
// The addresses every part of the toolkit speaks in: IPv4 and MAC addresses,
// UDP endpoints, and their text forms.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qde::net {

using Ipv4 = std::array<std::uint8_t, 4>;  // first dotted field first, so network order
using Mac = std::array<std::uint8_t, 6>;   // first byte first, as on the wire

inline constexpr Ipv4 kAnyAddress{0, 0, 0, 0};
inline constexpr Ipv4 kBroadcastAddress{255, 255, 255, 255};

struct Endpoint {
  Ipv4 ip{};
  std::uint16_t port = 0;  // host order
};

std::string to_string(const Ipv4& ip);  // "192.168.0.20"
std::string to_string(const Mac& mac);  // "00:1a:b6:00:00:01"

// The network part of ip under a prefix of prefix_length bits (0 to 32).
Ipv4 network_of(const Ipv4& ip, int prefix_length);
// The network's broadcast address: ip with every bit after the prefix set.
Ipv4 broadcast_of(const Ipv4& ip, int prefix_length);
bool same_network(const Ipv4& a, const Ipv4& b, int prefix_length);

// Exactly four decimal fields (an IP) or six hexadecimal ones (a MAC) in the
// form parse_byte_list reads; nothing when the text holds anything else.
std::optional<Ipv4> parse_ipv4(const std::string& text);
std::optional<Mac> parse_mac(const std::string& text);

}  // namespace qde::net
