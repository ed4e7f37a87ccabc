#pragma once
// The running firmware's answer to the manager's broadcast query on UDP port
// 23. The discovery role keeps one for the whole run; the boot loader starts
// one when it "reboots" into a freshly received image.
#include <optional>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/discovery_reply.h"
#include "sim/event_loop.h"
#include "sim/role.h"
#include "sim/udp_responder.h"

namespace qde::sim {

struct QuerySettings {
  ReplyForm form = ReplyForm::kFull;
  ReplyFields fields;
  bool twice = false;
};

// The --query-* switches; false (with *error set) when one is wrong.
bool read_query_settings(const Device& device, const RoleArgs& args, QuerySettings* settings, std::string* error);

class QueryResponder {
 public:
  QueryResponder(const Device& device, QuerySettings settings);

  // Listens on UDP port 23 (shared with other devices on this host).
  bool start(EventLoop& loop, std::string* error);

 private:
  std::optional<std::vector<std::uint8_t>> answer(const std::uint8_t* data, std::size_t size,
                                                  const net::Endpoint& from) const;

  QuerySettings settings_;
  UdpResponder responder_;
};

}  // namespace qde::sim
