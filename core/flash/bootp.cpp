/*
 * Reads and writes BOOTP messages as 300-byte arrays addressed by the offsets in the bootp
 * namespace. The responder copies a datagram into a zeroed message, matches it against one
 * device's MAC and the boot loader's server name, and answers by editing a copy of the request.
 * The simulated client builds a request and accepts only a reply that carries its xid and MAC.
 */
#include "core/flash/bootp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qde::flash {

using namespace bootp;

BootpMessage bootp_from_datagram(const std::uint8_t* data, std::size_t size) {
  BootpMessage message{};
  // A longer datagram is cut at 300 bytes; after a shorter one the rest of the value-initialized
  // message stays zero.
  std::copy_n(data, std::min(size, kBootpSize), message.begin());
  return message;
}

bool is_boot_request_for(const BootpMessage& request, const net::Mac& device_mac) {
  if (request[kOp] != kBootRequest || request[kHtype] != kEthernet || request[kHlen] != kEthernetLength)
    return false;
  if (!std::equal(device_mac.begin(), device_mac.end(), request.begin() + kChaddr)) return false;
  // sizeof counts the terminating NUL, so this is the name's 9 letters, and the byte after them
  // must be zero: a longer name that starts with them does not match.
  const std::size_t name_length = sizeof kBootLoaderServerName - 1;
  for (std::size_t i = 0; i < name_length; ++i) {
    if (std::tolower(request[kSname + i]) != kBootLoaderServerName[i]) return false;
  }
  return request[kSname + name_length] == 0;
}

BootpMessage build_boot_reply(const BootpMessage& request, const net::Ipv4& device_ip,
                              const net::Ipv4& server_ip) {
  BootpMessage reply = request;
  reply[kOp] = kBootReply;
  std::copy(device_ip.begin(), device_ip.end(), reply.begin() + kYiaddr);
  std::copy(server_ip.begin(), server_ip.end(), reply.begin() + kSiaddr);
  std::copy_n(kBootFileName, sizeof kBootFileName, reply.begin() + kFile);
  return reply;
}

BootpMessage build_boot_request(const net::Mac& mac, std::uint32_t xid, const std::string& server_name) {
  BootpMessage request{};
  request[kOp] = kBootRequest;
  request[kHtype] = kEthernet;
  request[kHlen] = kEthernetLength;
  // The xid goes out most significant byte first, the order parse_boot_reply reads it back in:
  // 0x01020304 gives bytes 1, 2, 3, 4.
  for (int i = 0; i < 4; ++i) request[kXid + i] = static_cast<std::uint8_t>(xid >> (24 - 8 * i));
  std::copy(mac.begin(), mac.end(), request.begin() + kChaddr);
  // At most 63 bytes are copied, so the zeroed last byte of sname always ends the name.
  std::copy_n(server_name.begin(), std::min(server_name.size(), kSnameSize - 1), request.begin() + kSname);
  return request;
}

bool parse_boot_reply(const std::uint8_t* data, std::size_t size, std::uint32_t xid, const net::Mac& mac,
                      BootReply* reply) {
  if (size < kVend) return false;  // everything up to the file field must be there
  if (data[kOp] != kBootReply || data[kHtype] != kEthernet || data[kHlen] != kEthernetLength) return false;
  std::uint32_t got = 0;
  for (int i = 0; i < 4; ++i) got = (got << 8) | data[kXid + i];
  if (got != xid || !std::equal(mac.begin(), mac.end(), data + kChaddr)) return false;
  std::copy_n(data + kYiaddr, 4, reply->your_ip.begin());
  std::copy_n(data + kSiaddr, 4, reply->server_ip.begin());
  const auto* file = reinterpret_cast<const char*>(data + kFile);
  // The file field is read up to its first zero byte, or all 128 bytes when it has none.
  reply->file.assign(file, strnlen(file, kFileSize));
  return true;
}

}  // namespace qde::flash
