// qdesim: a virtual QD-ETH device. One process is one device that plays the
// roles named on its command line (see sim/role.h to add one).
#include <getopt.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/net/address.h"
#include "sim/device.h"
#include "sim/event_loop.h"
#include "sim/role.h"

namespace {

using namespace qde::sim;

constexpr int kUsageError = 2;

// One entry serves both the help text and the getopt table that main builds; a null argument means
// the option takes none.
struct CommonOption {
  const char* name;
  int short_name;  // 0: none
  const char* argument;
  const char* help;
};

// This order sets the help order and the table index, and main returns each option without a short
// name as 0x100 plus that index.
const CommonOption kCommonOptions[] = {
    {"role", 'r', "NAME", "a role to play; repeat or separate with commas (see the list below)"},
    {"mac", 'm', "MAC", "the device's MAC address, e.g. 00:1a:b6:00:00:01"},
    {"ip", 'i', "ADDR", "the device's IPv4 address, for roles that announce it"},
    {"name", 0, "TEXT", "the device's name (default QD-ETH-SIM)"},
    {"fw-version", 0, "TEXT", "the firmware version it reports (default 1.0.0)"},
    {"timeout", 0, "SECONDS", "give up with status 1 after this many seconds (default: never)"},
    {"help", 'h', nullptr, "show this text and exit"},
};

void print_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: qdesim --role NAME[,NAME...] [options]\n"
               "\n"
               "A virtual QD-ETH device for trying the toolkit without hardware. It plays\n"
               "the roles given with --role, all at once, until a role ends the run or it\n"
               "is interrupted. It sends broadcasts: run it only inside a network namespace\n"
               "or on a network of your own.\n"
               "\n"
               "Options:\n");
  auto line = [out](const std::string& left, const std::string& help) {
    std::fprintf(out, "  %-26s %s\n", left.c_str(), help.c_str());
  };
  for (const auto& o : kCommonOptions) {
    // Options without a short name get four spaces, so all long names line up in the 26-wide
    // column.
    std::string left = o.short_name ? std::string("-") + char(o.short_name) + ", " : "    ";
    left += std::string("--") + o.name + (o.argument ? std::string(" ") + o.argument : "");
    line(left, o.help);
  }
  for (const auto& role : registered_roles()) {
    std::fprintf(out, "\nRole %s: %s\n", role.name.c_str(), role.summary.c_str());
    for (const auto& o : role.options)
      line("    --" + o.name + (o.argument.empty() ? "" : " " + o.argument), o.help);
  }
  std::fprintf(out,
               "\nExit status: 0 when a role finished its job (e.g. the boot loader received an\n"
               "image), 1 on a failure or at --timeout, 2 on a usage error, 3 when a peer broke\n"
               "the protocol, 128+N when ended by signal N.\n");
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "qdesim: %s\n(try qdesim --help)\n", message.c_str());
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // The option table: the common options, then every role's.
  std::vector<option> options;
  // The leading '+' makes getopt stop at the first non-option instead of reordering argv, so the
  // check after the loop sees any stray word.
  std::string short_options = "+";
  for (const auto& o : kCommonOptions) {
    const int has_arg = o.argument ? required_argument : no_argument;
    // A short option comes back as its letter, and a long-only one as 0x100 plus its index, which
    // no char value reaches; "name" sits at index 3 and returns 0x103.
    options.push_back({o.name, has_arg, nullptr, o.short_name ? o.short_name : 0x100 + int(options.size())});
    if (o.short_name) short_options += std::string(1, char(o.short_name)) + (o.argument ? ":" : "");
  }
  // Indices from here on belong to role options, which is how the loop tells a role option apart
  // from a common one.
  const int first_role_option = static_cast<int>(options.size());
  std::set<std::string> names;
  for (const auto& o : kCommonOptions) names.insert(o.name);
  for (const auto& role : registered_roles()) {
    for (const auto& o : role.options) {
      // getopt_long would match only the first of two equal names, so a clash ends the run with
      // status 1; no command line can avoid it.
      if (!names.insert(o.name).second) {
        std::fprintf(stderr, "qdesim: option --%s is defined twice (role %s)\n", o.name.c_str(), role.name.c_str());
        return 1;
      }
      // The name pointer points into the static registry, which outlives main, so the table stays
      // valid.
      options.push_back({o.name.c_str(), o.argument.empty() ? no_argument : required_argument, nullptr,
                         0x100 + int(options.size())});
    }
  }
  // getopt_long finds the end of the table by this all-zero entry.
  options.push_back({nullptr, 0, nullptr, 0});

  Device device;
  device.name = "QD-ETH-SIM";
  device.firmware_version = "1.0.0";
  std::vector<std::string> role_names;
  RoleArgs args;
  long timeout_seconds = 0;

  int opt;
  int index = 0;
  while ((opt = getopt_long(argc, argv, short_options.c_str(), options.data(), &index)) != -1) {
    // Long-only options come back as 0x100 + their index in the table.
    const std::string name = opt >= 0x100 ? options[opt - 0x100].name : "";
    if (opt == 'h' || name == "help") {
      print_usage(stdout);
      return 0;
    } else if (opt == 'r') {
      std::stringstream list(optarg);
      std::string one;
      // Empty items are skipped, so "a,,b" or a trailing comma adds nothing; a role named twice is
      // kept twice.
      while (std::getline(list, one, ','))
        if (!one.empty()) role_names.push_back(one);
    } else if (opt == 'm') {
      const auto mac = qde::net::parse_mac(optarg);
      if (!mac) return usage_error(std::string("bad MAC address: ") + optarg);
      device.mac = *mac;
    } else if (opt == 'i') {
      const auto ip = qde::net::parse_ipv4(optarg);
      if (!ip) return usage_error(std::string("bad IP address: ") + optarg);
      device.ip = *ip;
    } else if (name == "name") {
      device.name = optarg;
    } else if (name == "fw-version") {
      device.firmware_version = optarg;
    } else if (name == "timeout") {
      std::string error;
      RoleArgs one;
      one.add("timeout", optarg);
      // Uses the same RoleArgs parser as the role options, for the same range check and message; 0
      // is refused here, though 0 stays the internal "no limit".
      if (!one.integer("timeout", 0, 1, 86400, &timeout_seconds, &error)) return usage_error(error);
    } else if (opt >= 0x100 + first_role_option) {
      // A flag has no optarg and is stored as an empty string, so RoleArgs::has still sees it.
      args.add(name, optarg ? optarg : "");
    } else {
      return usage_error("unknown option");  // getopt_long has printed which
    }
  }
  if (optind < argc) return usage_error(std::string("unexpected argument: ") + argv[optind]);
  if (role_names.empty()) return usage_error("no role given; use --role NAME");

  EventLoop loop;
  std::vector<std::unique_ptr<Role>> roles;
  // Every role is created before any start is called, so a bad option in any role ends the run
  // first.
  for (const auto& name : role_names) {
    const RoleInfo* info = find_role(name);
    if (!info) return usage_error("unknown role: " + name);
    std::string error;
    auto role = info->create(device, args, &error);
    if (!role) return usage_error(name + ": " + error);
    roles.push_back(std::move(role));
  }
  for (std::size_t i = 0; i < roles.size(); ++i) {
    std::string error;
    // role_names[i] matches roles[i] because roles were pushed in the same order and creation
    // stops at its first failure.
    if (!roles[i]->start(loop, &error)) {
      std::fprintf(stderr, "qdesim: %s: %s\n", role_names[i].c_str(), error.c_str());
      return 1;
    }
  }
  if (timeout_seconds > 0) {
    // Captures the loop by reference; it lives until main returns, after run has finished.
    loop.after(std::chrono::seconds(timeout_seconds), [&loop, timeout_seconds] {
      std::fprintf(stderr, "qdesim: gave up after %ld s (--timeout)\n", timeout_seconds);
      loop.stop(1);
    });
  }
  const int status = loop.run();
  // Flushed before exit, so a reader on a pipe gets every line.
  std::fflush(stdout);
  return status;
}
