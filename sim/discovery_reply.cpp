/*
 * Builds the device's reply to the broadcast query: tag, length, command, board type and id and
 * the client address, then the MAC, the little-endian version and the title as the form's length
 * allows, and a final checksum byte.
 */
#include "sim/discovery_reply.h"

#include <algorithm>
#include <cstring>

namespace qde::sim {

std::vector<uint8_t> build_query_reply(ReplyForm form, const ReplyFields& f) {
  // The bad-checksum form uses the full 84-byte length.
  const size_t len = form == ReplyForm::kShort10 ? 10 : form == ReplyForm::kShort16 ? 16 : 84;
  std::vector<uint8_t> p(len, 0);
  p[0] = discovery::kReplyTag;
  p[1] = static_cast<uint8_t>(len);
  p[2] = discovery::kQueryCommand;
  p[3] = f.board_type;
  p[4] = f.board_id;
  std::memcpy(&p[5], f.client.data(), 4);
  if (len > 15) std::memcpy(&p[9], f.mac.data(), 6);
  if (len > 19) {
    const auto v = static_cast<uint32_t>(f.version);
    for (int i = 0; i < 4; ++i) p[15 + i] = static_cast<uint8_t>(v >> (8 * i));
    std::memcpy(&p[19], f.title.data(), std::min<size_t>(f.title.size(), discovery::kTitleSize - 1));
  }
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < len; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  // The last byte makes all bytes sum to zero modulo 256: a sum of 0x30 gives 0xD0, and the
  // bad-checksum form gives 0xD1.
  p[len - 1] = static_cast<uint8_t>(-sum + (form == ReplyForm::kBadChecksum ? 1 : 0));
  return p;
}

}  // namespace qde::sim
