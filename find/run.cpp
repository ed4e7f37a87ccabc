/*
 * Runs qdefind's search in rounds until the outcome is settled. Local query addresses are looked
 * up once, then discovery::search runs with a StopWhen that ends a round on interrupt or at the
 * --wait-for deadline. Each round's devices are filtered by --mac and --ip; another round follows
 * only while a deadline is set, nothing matches and time remains. The handler's flag is read by
 * StopWhen, the loop, print and the exit status.
 */
#include "find/run.h"

#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include "core/discovery/search.h"
#include "core/discovery/udp_search_transport.h"
#include "find/listing.h"
#include "find/terminal_text.h"
#include "platform/console_interrupt.h"
#include "platform/local_addresses.h"

namespace qde::find {
namespace {

using discovery::FoundDevice;
using Clock = std::chrono::steady_clock;

// Written only by on_interrupt and never reset, so once set every later check sees it.
volatile std::sig_atomic_t interrupted = 0;

// Only a flag store: nothing here may take a lock or allocate.
void on_interrupt(int) { interrupted = 1; }

// A round that ends long before its waits (an SSDP request that cannot be
// sent, say) is followed by this pause, so --wait-for never spins.
constexpr std::chrono::milliseconds kShortestRound{250};

class StopWhen : public discovery::SearchEvents {
 public:
  explicit StopWhen(std::optional<Clock::time_point> deadline) : deadline_(deadline) {}
  // A fresh StopWhen is made each round with the same deadline, so later rounds get only the time
  // left.
  bool keep_searching() override { return !interrupted && !(deadline_ && Clock::now() >= *deadline_); }

 private:
  std::optional<Clock::time_point> deadline_;
};

bool wanted(const FoundDevice& d, const Options& o) {
  // A row whose IP or MAC does not parse gives an empty optional, which never equals a set filter,
  // so it is dropped; with no filter every row passes.
  return (!o.ip || net::parse_ipv4(d.row.ip) == o.ip) && (!o.mac || net::parse_mac(d.row.mac) == o.mac);
}

void complain(const std::string& line) { std::fprintf(stderr, "qdefind: %s\n", escape_for_terminal(line).c_str()); }

// The local addresses to query from: all of them, or those of the named
// interfaces. False after saying which named interface has no IPv4 address.
bool query_addresses_of(const std::vector<std::string>& names, std::vector<net::Ipv4>* out) {
  std::vector<platform::NamedIpv4> table;
  if (!platform::local_interface_addresses(table)) {
    complain("cannot read the local interface list");
    return false;
  }
  out->clear();
  for (const auto& entry : table) {
    bool chosen = names.empty();
    for (const auto& name : names) chosen = chosen || entry.name == name;
    if (chosen) out->push_back(entry.ip);
  }
  for (const auto& name : names) {
    bool present = false;
    // A named interface counts as present only when some entry with that name has an address other
    // than all zeros.
    for (const auto& entry : table) present = present || (entry.name == name && entry.ip != net::Ipv4{});
    if (!present) {
      complain("interface " + name + " has no IPv4 address");
      return false;
    }
  }
  return true;
}

void print(std::vector<FoundDevice> devices, bool json) {
  // In JSON an empty list still prints, as []; the table form complains instead, except after an
  // interrupt.
  if (!json && devices.empty()) {
    if (!interrupted) complain("no device found");
    return;
  }
  sort_by_address(devices);
  const std::string text = json ? format_json(devices) : format_table(devices);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int run_search(const Options& o) {
  std::vector<net::Ipv4> addresses;
  if (o.query && !query_addresses_of(o.interfaces, &addresses)) return kNoSocket;
  discovery::UdpSearchTransport transport([&addresses](std::vector<net::Ipv4>& out) {
    out = addresses;
    return true;
  });
  discovery::SearchSettings settings;
  settings.query = o.query;
  settings.ssdp = o.ssdp;
  if (o.wait) settings.waits = discovery::SearchWaits::uniform(*o.wait);

  platform::install_console_interrupt(on_interrupt);
  std::optional<Clock::time_point> deadline;
  if (o.wait_for) deadline = Clock::now() + *o.wait_for;
  std::vector<FoundDevice> listed;
  bool ssdp_error_told = false;
  for (;;) {
    const auto round_start = Clock::now();
    StopWhen stop(deadline);
    const discovery::SearchResult result = discovery::search(transport, settings, stop);
    // The run ends if the query socket fails to open, or if the SSDP socket fails when SSDP is the
    // only phase; this is checked before any device is looked at.
    if (result.no_query_socket || (!o.query && result.no_ssdp_socket)) {
      for (const auto& failure : result.socket_failures) complain(failure);
      if (result.socket_failures.empty()) complain("no IPv4 interface address to send the query from");
      return kNoSocket;
    }
    // An SSDP send error is reported once, however many rounds hit it.
    if (!result.ssdp_error.empty() && !ssdp_error_told) {
      complain("SSDP search not sent: " + result.ssdp_error);
      ssdp_error_told = true;
    }
    listed.clear();
    for (const FoundDevice& d : result.devices)
      if (wanted(d, o)) listed.push_back(d);
    if (!listed.empty() || !deadline || interrupted || Clock::now() >= *deadline) break;
    // Each round takes at least kShortestRound from its start, but the pause never runs past the
    // deadline; a 40 ms round is followed by 210 ms of sleep.
    const auto pause_until = std::min(round_start + kShortestRound, *deadline);
    std::this_thread::sleep_until(pause_until);
  }
  print(listed, o.json);
  // An interrupt decides the status even when devices were listed.
  if (interrupted) return kInterrupted;
  return listed.empty() ? kNoneFound : kFound;
}

int Main(int argc, char** argv) {
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  switch (parsed.command) {
    case Command::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case Command::kVersion:
      std::printf("qdefind (QD-ETH toolkit) %s\n", QDE_VERSION);
      return 0;
    case Command::kBadUsage:
      complain(parsed.error);
      std::fputs("Try 'qdefind --help'.\n", stderr);
      return kBadUsage;
    case Command::kSearch:
      break;
  }
  return run_search(parsed.options);
}

}  // namespace qde::find
