#pragma once
// The device side of the broadcast query: the reply packets a QD-ETH device
// sends, in each of the forms devices in the field use.
#include <cstdint>
#include <string>
#include <vector>

#include "core/discovery/query_reply.h"

namespace qde::sim {

enum class ReplyForm {
  kFull,         // 84 bytes with a 64-byte title
  kShort16,      // up to the MAC address
  kShort10,      // up to the client address; the host names the board and asks ARP for the MAC
  kBadChecksum,  // the full reply with its checksum off by one
};

struct ReplyFields {
  uint8_t board_type = 1;
  uint8_t board_id = 0;
  net::Ipv4 client{};
  net::Mac mac{};
  int32_t version = 0;
  std::string title;  // cut to 63 bytes
};

std::vector<uint8_t> build_query_reply(ReplyForm form, const ReplyFields& fields);

}  // namespace qde::sim
