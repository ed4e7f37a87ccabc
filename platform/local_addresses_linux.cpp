#include "platform/local_addresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

namespace qde::platform {

bool LocalIpv4Addresses(std::vector<std::array<uint8_t, 4>>& out) {
  out.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    std::array<uint8_t, 4> ip;
    std::memcpy(ip.data(), &sin->sin_addr.s_addr, 4);
    out.push_back(ip);
  }
  freeifaddrs(list);
  return true;
}

}  // namespace qde::platform
