/*
 * Reads getifaddrs once and keeps every IPv4 entry with its interface name, in list order. The
 * name-free list is built from that same table, so both always agree.
 */
#include "platform/local_addresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

namespace qde::platform {

bool local_interface_addresses(std::vector<NamedIpv4>& out) {
  out.clear();
  ifaddrs* list = nullptr;
  // On failure out is already empty, because it was cleared first.
  if (getifaddrs(&list) != 0) return false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    NamedIpv4 entry{a->ifa_name, {}};
    std::memcpy(entry.ip.data(), &sin->sin_addr.s_addr, 4);
    out.push_back(std::move(entry));
  }
  freeifaddrs(list);
  return true;
}

bool local_ipv4_addresses(std::vector<net::Ipv4>& out) {
  out.clear();
  std::vector<NamedIpv4> table;
  // A failed read leaves out cleared as well.
  if (!local_interface_addresses(table)) return false;
  for (const NamedIpv4& entry : table) out.push_back(entry.ip);
  return true;
}

}  // namespace qde::platform
