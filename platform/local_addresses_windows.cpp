// The IP Helper's adapter list: every IPv4 unicast address of every adapter.
#include <winsock2.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <cstring>
#include <vector>

#include "platform/local_addresses.h"

namespace qde::platform {

bool local_ipv4_addresses(std::vector<net::Ipv4>& out) {
  out.clear();
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // The list can grow between the size query and the call: ask again then.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result == ERROR_NO_DATA) return true;  // no adapter has an IPv4 address
  if (result != NO_ERROR) return false;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
    for (auto* a = adapter->FirstUnicastAddress; a; a = a->Next) {
      const sockaddr* sa = a->Address.lpSockaddr;
      if (!sa || sa->sa_family != AF_INET) continue;
      net::Ipv4 ip;
      std::memcpy(ip.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
      out.push_back(ip);
    }
  }
  return true;
}

}  // namespace qde::platform
