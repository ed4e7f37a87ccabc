/*
 * Formats, masks and parses IPv4 and MAC addresses. Masking works octet by octet from the prefix
 * length. The parsers hand the text to parse_byte_list and accept it only when it holds exactly
 * the right number of good fields.
 */
#include "core/net/address.h"

#include <cstdio>

#include "core/net/byte_list.h"

namespace qde::net {

std::string to_string(const Ipv4& ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return text;
}

std::string to_string(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

Ipv4 network_of(const Ipv4& ip, int prefix_length) {
  Ipv4 network{};
  for (int i = 0; i < 4; ++i) {
    const int bits = prefix_length - 8 * i;
    const unsigned mask = bits >= 8 ? 0xFFu : bits <= 0 ? 0u : (0xFFu << (8 - bits)) & 0xFFu;
    network[i] = static_cast<std::uint8_t>(ip[i] & mask);
  }
  return network;
}

Ipv4 broadcast_of(const Ipv4& ip, int prefix_length) {
  const Ipv4 network = network_of(ip, prefix_length);
  const Ipv4 all = network_of(kBroadcastAddress, prefix_length);  // the mask
  Ipv4 out{};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(network[i] | (~all[i] & 0xFF));
  return out;
}

bool same_network(const Ipv4& a, const Ipv4& b, int prefix_length) {
  return network_of(a, prefix_length) == network_of(b, prefix_length);
}

std::optional<Ipv4> parse_ipv4(const std::string& text) {
  Ipv4 ip{};
  if (!parse_byte_list(text.c_str(), ip.data(), int(ip.size()), 10).complete) return std::nullopt;
  return ip;
}

std::optional<Mac> parse_mac(const std::string& text) {
  Mac mac{};
  if (!parse_byte_list(text.c_str(), mac.data(), int(mac.size()), 16).complete) return std::nullopt;
  return mac;
}

}  // namespace qde::net
