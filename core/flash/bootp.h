#pragma once
// BOOTP messages (RFC 951 layout) between a device's boot loader and the
// flash utility. The boot loader broadcasts a request carrying the word
// "stellaris" in sname; the reply tells it its address and the TFTP server.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net/address.h"

namespace qde::flash {

inline constexpr std::size_t kBootpSize = 300;
inline constexpr std::uint16_t kBootpServerPort = 67;
inline constexpr std::uint16_t kBootpClientPort = 68;

namespace bootp {
inline constexpr std::size_t kOp = 0, kHtype = 1, kHlen = 2, kXid = 4, kYiaddr = 16, kSiaddr = 20,
                             kChaddr = 28, kSname = 44, kSnameSize = 64, kFile = 108,
                             kFileSize = 128, kVend = 236;
inline constexpr std::uint8_t kBootRequest = 1, kBootReply = 2, kEthernet = 1, kEthernetLength = 6;
}  // namespace bootp

inline constexpr char kBootLoaderServerName[] = "stellaris";
inline constexpr char kBootFileName[] = "firmware.bin";

using BootpMessage = std::array<std::uint8_t, kBootpSize>;

// A datagram as the responder sees it: the first 300 bytes, zero beyond its end.
BootpMessage bootp_from_datagram(const std::uint8_t* data, std::size_t size);

// True for a boot request from `device_mac` whose sname is "stellaris" in any
// letter case (ended by a zero byte).
bool is_boot_request_for(const BootpMessage& request, const net::Mac& device_mac);

// The reply, built over the request: op 2, yiaddr, siaddr and file set, every
// other byte as the request had it.
BootpMessage build_boot_reply(const BootpMessage& request, const net::Ipv4& device_ip,
                              const net::Ipv4& server_ip);

// Client side, for the simulated boot loader.
BootpMessage build_boot_request(const net::Mac& mac, std::uint32_t xid, const std::string& server_name);

struct BootReply {
  net::Ipv4 your_ip{};
  net::Ipv4 server_ip{};
  std::string file;
};
// True when the datagram is a reply with this xid for this MAC; fills reply.
bool parse_boot_reply(const std::uint8_t* data, std::size_t size, std::uint32_t xid, const net::Mac& mac,
                      BootReply* reply);

}  // namespace qde::flash
