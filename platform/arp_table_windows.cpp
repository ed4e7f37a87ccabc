// SendARP answers from the neighbour cache, where a device that has just
// replied already is, and otherwise asks the network itself.
#include <winsock2.h>
#include <iphlpapi.h>

#include <cstring>

#include "platform/arp_table.h"

namespace qde::platform {

bool lookup_hardware_address(const net::Ipv4& ip, net::Mac& mac) {
  IPAddr destination;
  std::memcpy(&destination, ip.data(), 4);
  ULONG buffer[2] = {};
  ULONG length = 6;
  if (SendARP(destination, 0, buffer, &length) != NO_ERROR || length != 6) return false;
  std::memcpy(mac.data(), buffer, 6);
  return true;
}

}  // namespace qde::platform
