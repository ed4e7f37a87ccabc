#pragma once
// qdefind's command line.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::find {

struct Options {
  bool json = false;
  std::vector<std::string> interfaces;  // empty: every interface
  bool query = true;
  bool ssdp = true;
  std::optional<std::chrono::milliseconds> wait;      // the idle wait of both phases
  std::optional<net::Mac> mac;
  std::optional<net::Ipv4> ip;
  std::optional<std::chrono::milliseconds> wait_for;  // search again until found, this long
};

enum class Command { kSearch, kHelp, kVersion, kBadUsage };

struct ParsedCommandLine {
  Command command = Command::kSearch;
  Options options;
  std::string error;  // for kBadUsage: what was wrong, one line
};

ParsedCommandLine parse_command_line(int argc, char* const* argv);

extern const char kUsage[];

}  // namespace qde::find
