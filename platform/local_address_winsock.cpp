#include <winsock2.h>

#include <cstring>

#include "platform/local_address.h"

namespace qde::platform {

bool local_address_towards(const net::Ipv4& device, net::Ipv4* local) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(9);  // any port: connect() on UDP only looks up the route
  std::memcpy(&sa.sin_addr, device.data(), 4);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  sockaddr_in me{};
  int len = sizeof me;
  ok = ok && getsockname(s, reinterpret_cast<sockaddr*>(&me), &len) == 0 && me.sin_addr.s_addr != INADDR_ANY;
  closesocket(s);
  if (ok) std::memcpy(local->data(), &me.sin_addr, 4);
  return ok;
}

// The first address the local host name resolves to.
bool first_interface_address(net::Ipv4* local) {
  const hostent* host = gethostbyname("");
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) return false;
  std::memcpy(local->data(), host->h_addr_list[0], 4);
  return true;
}

}  // namespace qde::platform
