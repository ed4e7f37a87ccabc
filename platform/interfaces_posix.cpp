/*
 * Lists interfaces from one getifaddrs call in two passes. The first pass turns each IPv4 entry at
 * once into an InterfaceAddress, in the kernel's order. It also notes each name seen on an entry
 * without IPv4. The second pass appends those names as address-less entries, but only for
 * interfaces that got no IPv4 entry at all.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/interfaces.h"

namespace qde::platform {
namespace {

net::Ipv4 address_of(const sockaddr* sa) {
  net::Ipv4 ip{};
  if (sa && sa->sa_family == AF_INET) std::memcpy(ip.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
  return ip;
}

int prefix_of(const net::Ipv4& mask) {
  int bits = 0;
  for (std::uint8_t byte : mask)
    for (int b = 7; b >= 0 && (byte >> b & 1); --b) ++bits;
  return bits;
}


}  // namespace

bool list_interfaces(std::vector<InterfaceAddress>* out, std::string* error) {
  out->clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    *error = std::string("cannot read the interface list: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> without_ipv4;  // in the order first seen
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // Up needs both IFF_UP and IFF_RUNNING, so an interface switched on but with no link reports
    // down.
    const bool up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) {
      if (std::find(without_ipv4.begin(), without_ipv4.end(), a->ifa_name) == without_ipv4.end())
        without_ipv4.push_back(a->ifa_name);
      continue;
    }
    InterfaceAddress entry;
    entry.name = a->ifa_name;
    entry.up = up;
    entry.has_ipv4 = true;
    entry.address = address_of(a->ifa_addr);
    entry.prefix_length = prefix_of(address_of(a->ifa_netmask));
    // Computed, as on Windows: an address added without one reports itself as its broadcast.
    if (a->ifa_flags & IFF_BROADCAST) entry.broadcast = net::broadcast_of(entry.address, entry.prefix_length);
    out->push_back(entry);
  }
  for (const std::string& name : without_ipv4) {
    // Any interface can show up here through a non-IPv4 entry, so names that already have IPv4
    // entries are passed over.
    const bool has_ipv4 =
        std::any_of(out->begin(), out->end(), [&](const InterfaceAddress& e) { return e.name == name; });
    if (has_ipv4) continue;
    InterfaceAddress entry;
    entry.name = name;
    // The last entry in the list carrying this name decides up.
    for (const ifaddrs* a = list; a; a = a->ifa_next)
      if (name == a->ifa_name) entry.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    out->push_back(entry);
  }
  freeifaddrs(list);
  return true;
}

}  // namespace qde::platform
