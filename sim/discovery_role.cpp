// The discovery-query role: answers the manager's 4-byte broadcast query on
// UDP port 23 with a reply of the chosen form. Several qdesim processes may
// share one namespace, each with its own --ip: they all hear the broadcast and
// each answers from its own address.
#include <cstring>
#include <memory>

#include "sim/discovery_reply.h"
#include "sim/role.h"
#include "sim/udp_responder.h"

namespace qde::sim {
namespace {

struct QuerySettings {
  ReplyForm form = ReplyForm::kFull;
  ReplyFields fields;
  bool twice = false;
};

class DiscoveryQueryRole : public Role {
 public:
  DiscoveryQueryRole(Device& device, QuerySettings settings)
      : settings_(std::move(settings)),
        responder_({"discovery", discovery::kQueryPort, std::nullopt, device.ip, settings_.twice ? 2 : 1, "the query"},
                   [this](const uint8_t* data, size_t size, const net::Endpoint& from) { return answer(data, size, from); }) {}

  bool start(EventLoop& loop, std::string* error) override {
    if (!responder_.start(loop, error)) return false;
    say("discovery", "answering the broadcast query on UDP port 23");
    return true;
  }

 private:
  std::optional<std::vector<uint8_t>> answer(const uint8_t* data, size_t size, const net::Endpoint& from) const {
    if (size != discovery::kQueryPacket.size() ||
        std::memcmp(data, discovery::kQueryPacket.data(), discovery::kQueryPacket.size()) != 0)
      return std::nullopt;
    ReplyFields fields = settings_.fields;
    fields.client = from.ip;
    return build_query_reply(settings_.form, fields);
  }

  QuerySettings settings_;
  UdpResponder responder_;
};

std::unique_ptr<Role> create_query_role(Device& device, const RoleArgs& args, std::string* error) {
  QuerySettings s;
  const std::string form = args.value("query-form", "full");
  if (form == "full") s.form = ReplyForm::kFull;
  else if (form == "16") s.form = ReplyForm::kShort16;
  else if (form == "10") s.form = ReplyForm::kShort10;
  else if (form == "bad-checksum") s.form = ReplyForm::kBadChecksum;
  else {
    *error = "--query-form wants full, 16, 10 or bad-checksum, not '" + form + "'";
    return nullptr;
  }
  long board = 1, version = 258;
  if (!args.integer("query-board", 1, 0, 255, &board, error) ||
      !args.integer("query-version", 258, INT32_MIN, INT32_MAX, &version, error))
    return nullptr;
  s.fields.board_type = static_cast<uint8_t>(board);
  s.fields.version = static_cast<int32_t>(version);
  s.fields.mac = device.mac;
  s.fields.title = args.value("query-title", device.name);
  s.twice = args.has("query-twice");
  return std::make_unique<DiscoveryQueryRole>(device, std::move(s));
}

const RoleRegistration kDiscoveryQueryRole{{
    "discovery",
    "answers the manager's broadcast query on UDP port 23 (from --ip when given)",
    {
        {"query-form", "FORM", "reply form: full (84 bytes, with title), 16, 10 or bad-checksum (default full)"},
        {"query-board", "N", "board type in the reply (default 1)"},
        {"query-version", "N", "firmware version number in the reply (default 258)"},
        {"query-title", "TEXT", "title in a full reply (default: the device name)"},
        {"query-twice", "", "send every reply twice"},
    },
    create_query_role}};

}  // namespace
}  // namespace qde::sim
