// The discovery-query role: answers the manager's 4-byte broadcast query on
// UDP port 23 with a reply of the chosen form. Several qdesim processes may
// share one namespace, each with its own --ip: they all hear the broadcast and
// each answers from its own address.
#include <memory>

#include "sim/query_responder.h"
#include "sim/role.h"

namespace qde::sim {
namespace {

class DiscoveryQueryRole : public Role {
 public:
  DiscoveryQueryRole(const Device& device, QuerySettings settings) : responder_(device, std::move(settings)) {}
  bool start(EventLoop& loop, std::string* error) override { return responder_.start(loop, error); }

 private:
  QueryResponder responder_;
};

std::unique_ptr<Role> create_query_role(Device& device, const RoleArgs& args, std::string* error) {
  QuerySettings s;
  if (!read_query_settings(device, args, &s, error)) return nullptr;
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
