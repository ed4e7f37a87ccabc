#pragma once
// The broadcast device query on UDP port 23: the 4-byte query, the checks a
// reply must pass, and the record filled from it. Pure functions over bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/discovery/device_row.h"
#include "core/net/address.h"

namespace qde::discovery {

constexpr uint16_t kQueryPort = 23;
constexpr std::array<uint8_t, 4> kQueryPacket{0xFF, 0x04, 0x02, 0xFB};
constexpr uint8_t kQueryTag = 0xFF;
constexpr uint8_t kReplyTag = 0xFE;
constexpr uint8_t kQueryCommand = 0x02;
constexpr size_t kMaxQuerySockets = 16;
constexpr size_t kMaxQueryReplies = 256;
constexpr size_t kReplyBufferSize = 256;
constexpr size_t kTitleSize = 64;

struct QueryReply {
  uint8_t length = 0;  // the reply's length byte: which of the fields below it carried
  uint8_t boardType = 0;
  uint8_t boardId = 0;
  net::Mac macAddress{};
  net::Ipv4 ipAddress{};      // the datagram's source address
  net::Ipv4 clientAddress{};  // reported by the device; kept, never shown
  int32_t version = 0;
  std::array<char, kTitleSize> title{};  // always NUL-terminated
};

// Fills mac with the hardware address of ip; false when it is not known.
using ArpLookup = std::function<bool(const net::Ipv4& ip, net::Mac& mac)>;

// True when a received datagram is a well-formed reply: at least 4 bytes, reply
// tag, length byte above 3 and no larger than what was received, the query
// command, and an 8-bit sum of 0 over the length bytes.
bool is_valid_reply(const uint8_t* data, size_t received);

// The record for a valid reply from source. A reply too short to carry the MAC
// address gets it from arp (left all zero when the lookup fails).
QueryReply read_query_reply(const uint8_t* data, const net::Ipv4& source, const ArpLookup& arp);

// is_valid_reply + read_query_reply.
std::optional<QueryReply> parse_query_reply(const uint8_t* data, size_t received, const net::Ipv4& source,
                                          const ArpLookup& arp);

// Title of a 10-byte reply, by board type; empty for unknown types.
const char* board_name(uint8_t boardType);

// The table row for a reply: title (empty unless valid UTF-8), IP, MAC, version.
DeviceRow row_from_reply(const QueryReply& reply);

}  // namespace qde::discovery
