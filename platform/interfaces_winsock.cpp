// The adapters as the IP Helper library reports them; the interface name is
// the adapter's friendly name ("Ethernet 2"), in UTF-8.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <cstring>

#include "platform/interfaces.h"

namespace qde::platform {
namespace {

// Lists adapters from GetAdaptersAddresses, asking for IPv4 only, and copies each adapter's UTF-8
// friendly name and operational state. Each IPv4 unicast address becomes one entry, and an adapter
// with none becomes one bare entry. Broadcast is computed from the address and the prefix, except
// on the software loopback adapter, which keeps 0.0.0.0.
std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // n counts the terminating null, so 1 means an empty name and gives an empty string.
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  // Drops the null that the conversion wrote into the buffer.
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}


}  // namespace

bool list_interfaces(std::vector<InterfaceAddress>* out, std::string* error) {
  out->clear();
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // On overflow the call rewrites size with the length it needs, and the next attempt resizes to
  // that. If it still overflows after four tries, the result falls to the error branch.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list may grow between the call that sizes it and the one that fills it.
  for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                  &size);
  }
  // A system with no adapter returns success with an empty list.
  if (result == ERROR_NO_DATA) return true;
  if (result != NO_ERROR) {
    *error = "cannot read the interface list: IP Helper error " + std::to_string(result);
    return false;
  }
  for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    InterfaceAddress entry;
    entry.name = utf8(a->FriendlyName);
    entry.up = a->OperStatus == IfOperStatusUp;
    bool any = false;
    // Non-IPv4 unicast addresses are skipped, so only IPv4 ones set any.
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      InterfaceAddress with = entry;
      with.has_ipv4 = true;
      std::memcpy(with.address.data(), &reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr)->sin_addr, 4);
      with.prefix_length = u->OnLinkPrefixLength;
      if (a->IfType != IF_TYPE_SOFTWARE_LOOPBACK) with.broadcast = net::broadcast_of(with.address, with.prefix_length);
      out->push_back(with);
      any = true;
    }
    if (!any) out->push_back(entry);
  }
  return true;
}

}  // namespace qde::platform
