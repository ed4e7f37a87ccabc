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

std::optional<Ipv4> parse_ipv4(const std::string& text) {
  Ipv4 ip{};
  if (parse_byte_list(text.c_str(), ip.data(), int(ip.size()), 10) != int(ip.size())) return std::nullopt;
  return ip;
}

std::optional<Mac> parse_mac(const std::string& text) {
  Mac mac{};
  if (parse_byte_list(text.c_str(), mac.data(), int(mac.size()), 16) != int(mac.size())) return std::nullopt;
  return mac;
}

}  // namespace qde::net
