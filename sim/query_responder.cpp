/*
 * Turns the --query-* options into fixed reply fields, then answers on the discovery port through
 * a UdpResponder. answer compares each datagram byte for byte with discovery::kQueryPacket and, on
 * a match, builds a reply in the chosen form with the asker's IP filled in. read_query_settings
 * must fill the QuerySettings first, since the constructor takes them as they are and never reads
 * the options again.
 */
#include "sim/query_responder.h"

#include <climits>
#include <cstring>

namespace qde::sim {

bool read_query_settings(const Device& device, const RoleArgs& args, QuerySettings* s, std::string* error) {
  const std::string form = args.value("query-form", "full");
  if (form == "full") s->form = ReplyForm::kFull;
  else if (form == "16") s->form = ReplyForm::kShort16;
  else if (form == "10") s->form = ReplyForm::kShort10;
  else if (form == "bad-checksum") s->form = ReplyForm::kBadChecksum;
  else {
    *error = "--query-form wants full, 16, 10 or bad-checksum, not '" + form + "'";
    return false;
  }
  long board = 1, version = 258;
  // The ranges match the one-byte board_type and the int32 version, so the casts below cannot
  // truncate.
  if (!args.integer("query-board", 1, 0, 255, &board, error) ||
      !args.integer("query-version", 258, INT32_MIN, INT32_MAX, &version, error))
    return false;
  s->fields.board_type = static_cast<std::uint8_t>(board);
  s->fields.version = static_cast<std::int32_t>(version);
  s->fields.mac = device.mac;
  s->fields.title = args.value("query-title", device.name);
  s->twice = args.has("query-twice");
  return true;
}

QueryResponder::QueryResponder(const Device& device, QuerySettings settings)
    : settings_(std::move(settings)),
      responder_({"discovery", discovery::kQueryPort, std::nullopt, device.ip, settings_.twice ? 2 : 1, "the query"},
                 [this](const std::uint8_t* data, std::size_t size, const net::Endpoint& from) {
                   return answer(data, size, from);
                 }) {}

bool QueryResponder::start(EventLoop& loop, std::string* error) {
  if (!responder_.start(loop, error)) return false;
  say("discovery", "answering the broadcast query on UDP port 23");
  return true;
}

std::optional<std::vector<std::uint8_t>> QueryResponder::answer(const std::uint8_t* data, std::size_t size,
                                                                const net::Endpoint& from) const {
  if (size != discovery::kQueryPacket.size() ||
      std::memcmp(data, discovery::kQueryPacket.data(), discovery::kQueryPacket.size()) != 0)
    return std::nullopt;
  // A copy per request, so the stored settings stay unchanged.
  ReplyFields fields = settings_.fields;
  fields.client = from.ip;
  return build_query_reply(settings_.form, fields);
}

}  // namespace qde::sim
