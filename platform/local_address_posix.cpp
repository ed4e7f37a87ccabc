/*
 * Picks the local IPv4 address in one of two ways. One asks the kernel which source address it
 * would route through to reach the device. The other takes the first up, non-loopback IPv4
 * interface in getifaddrs order.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/local_address.h"

namespace qde::platform {

bool local_address_towards(const net::Ipv4& device, net::Ipv4* local) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(9);  // any port: connect() on UDP only looks up the route
  std::memcpy(&sa.sin_addr, device.data(), 4);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  sockaddr_in me{};
  socklen_t len = sizeof me;
  // A wildcard source means no route supplied an address, so it counts as failure.
  ok = ok && getsockname(fd, reinterpret_cast<sockaddr*>(&me), &len) == 0 &&
       me.sin_addr.s_addr != htonl(INADDR_ANY);
  close(fd);
  // local is written only on success, after the socket is already closed.
  if (ok) std::memcpy(local->data(), &me.sin_addr, 4);
  return ok;
}

bool first_interface_address(net::Ipv4* local) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    // Only IFF_UP is tested here, not IFF_RUNNING, so an interface switched on but without link
    // can be chosen.
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    std::memcpy(local->data(), &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
    found = true;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace qde::platform
