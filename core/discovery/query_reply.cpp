/*
 * Checks and decodes a reply to the broadcast device query, then turns the record into a table
 * row. read_query_reply trusts the length byte, so is_valid_reply must accept the bytes first;
 * parse_query_reply runs the two in that order. Fields sit at fixed offsets, and each is read only
 * when the length reaches past it. A short reply gets its MAC address from the ARP lookup, and a
 * 10-byte reply gets its title from board_name.
 */
#include "core/discovery/query_reply.h"

#include <cstdio>
#include <cstring>

#include "core/discovery/utf8.h"

namespace qde::discovery {

bool is_valid_reply(const uint8_t* data, size_t received) {
  if (received < 4 || data[0] != kReplyTag) return false;
  const size_t len = data[1];
  // A length byte beyond the datagram would make us read bytes it never carried.
  if (len < 4 || len > received || data[2] != kQueryCommand) return false;
  uint8_t sum = 0;
  // All len bytes, checksum included, are added in 8-bit arithmetic and must wrap to 0: FE 04 02
  // FC sums to 0x200, whose low byte is 0.
  for (size_t i = 0; i < len; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum == 0;
}

QueryReply read_query_reply(const uint8_t* data, const net::Ipv4& source, const ArpLookup& arp) {
  // Each field is taken only when it lies wholly in front of the checksum byte.
  const size_t len = data[1];
  QueryReply r;
  r.length = data[1];
  r.ipAddress = source;
  if (len > 4) r.boardType = data[3];
  if (len > 5) r.boardId = data[4];
  if (len > 9) std::memcpy(r.clientAddress.data(), data + 5, 4);
  if (len > 15) {
    std::memcpy(r.macAddress.data(), data + 9, 6);
  } else if (arp) {
    net::Mac mac{};
    if (arp(source, mac)) r.macAddress = mac;
  }
  if (len > 19) {
    // Bytes 15 to 18 are little-endian: 01 00 00 00 gives version 1.
    const uint32_t v = uint32_t{data[15]} | uint32_t{data[16]} << 8 | uint32_t{data[17]} << 16 |
                       uint32_t{data[18]} << 24;
    r.version = static_cast<int32_t>(v);
  }
  if (len > 83) {
    std::memcpy(r.title.data(), data + 19, kTitleSize);
    // Forcing the last byte to NUL keeps the title terminated even when the device filled all 64
    // bytes.
    r.title[kTitleSize - 1] = '\0';
  } else if (len == 10) {
    std::snprintf(r.title.data(), r.title.size(), "%s", board_name(r.boardType));
  }
  return r;
}

std::optional<QueryReply> parse_query_reply(const uint8_t* data, size_t received, const net::Ipv4& source,
                                          const ArpLookup& arp) {
  if (!is_valid_reply(data, received)) return std::nullopt;
  return read_query_reply(data, source, arp);
}

const char* board_name(uint8_t boardType) {
  static const char* const kNames[] = {"Stellaris RDK-BLDC", "Stellaris RDK-STEPPER",
                                       "Stellaris RDK-ACIM"};
  // Types 0 to 2 index the table, and any other type gets an empty title.
  return boardType < 3 ? kNames[boardType] : "";
}

DeviceRow row_from_reply(const QueryReply& reply) {
  DeviceRow row;
  row.name = utf8_or_empty(reply.title.data(), std::strlen(reply.title.data()));
  row.ip = net::to_string(reply.ipAddress);
  row.mac = net::to_string(reply.macAddress);
  row.firmware = std::to_string(reply.version);
  return row;
}

}  // namespace qde::discovery
