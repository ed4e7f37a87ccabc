/*
 * Turns qdefind's arguments into Options with getopt_long, or into a help, version or bad-usage
 * outcome with a one-line error. Values are checked as each option is read, and the first bad one
 * ends the scan. The checks that need the whole line, such as leftover operands and conflicting
 * switches, run after the loop.
 */
#include "find/options.h"

#include <getopt.h>

#include <cmath>
#include <cstdlib>

namespace qde::find {
namespace {

// Longer waits than this are surely a typing error (seconds for milliseconds).
constexpr double kLongestWait = 600;
// Upper bound for --wait-for: one day in seconds.
constexpr double kLongestWaitFor = 86400;

// A positive number of seconds, at most `longest`, with up to millisecond precision.
bool parse_seconds(const char* text, double longest, std::chrono::milliseconds* out) {
  char* end = nullptr;
  // strtod also accepts forms such as 1e2. end must reach the terminator, so trailing text like 5s
  // is refused.
  const double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > longest) return false;
  *out = std::chrono::milliseconds(std::llround(seconds * 1000));
  // A value below half a millisecond rounds to 0 and is refused: 0.0004 gives 0 ms, while 1.5
  // gives 1500 ms.
  return out->count() > 0;
}

// Long-only option codes start at 0x100, above any character, so they cannot collide with 'h', 'V'
// or the ':' and '?' that getopt_long returns.
enum LongOnly { kJson = 0x100, kInterface, kNoSsdp, kNoQuery, kWait, kMac, kIp, kWaitFor };

}  // namespace

const char kUsage[] =
    "usage: qdefind [options]\n"
    "\n"
    "Finds QD-ETH devices on the local network (broadcast query on UDP port 23,\n"
    "then SSDP) and lists them, one line per device, sorted by IP address.\n"
    "\n"
    "  --json               print a JSON array of objects instead of the table\n"
    "  --interface=NAME     query only this interface (repeatable)\n"
    "  --no-ssdp            skip the SSDP search\n"
    "  --no-query           skip the broadcast query\n"
    "  --wait=SECONDS       idle wait of both phases (default: 5 s, then 1 s after\n"
    "                       each reply, for the query; 3 s for SSDP)\n"
    "  --mac=MAC            list only the device with this MAC address\n"
    "  --ip=IP              list only the device with this IP address\n"
    "  --wait-for=SECONDS   with --mac or --ip: search again until the device\n"
    "                       answers or this time has passed\n"
    "  -h, --help           print this text and exit\n"
    "  -V, --version        print the version and exit\n"
    "\n"
    "Exit status: 0 a device was listed, 1 none, 2 interrupted,\n"
    "3 no socket could be opened, 64 bad command line.\n";

ParsedCommandLine parse_command_line(int argc, char* const* argv) {
  static const option kOptions[] = {
      {"json", no_argument, nullptr, kJson},
      {"interface", required_argument, nullptr, kInterface},
      {"no-ssdp", no_argument, nullptr, kNoSsdp},
      {"no-query", no_argument, nullptr, kNoQuery},
      {"wait", required_argument, nullptr, kWait},
      {"mac", required_argument, nullptr, kMac},
      {"ip", required_argument, nullptr, kIp},
      {"wait-for", required_argument, nullptr, kWaitFor},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  // Marks the result as bad usage and returns a copy; each caller returns it at once, ending the
  // scan.
  auto bad = [&parsed](std::string error) {
    parsed.command = Command::kBadUsage;
    parsed.error = std::move(error);
    return parsed;
  };
  optind = 0;  // a fresh scan (tests parse several command lines in one process)
  // getopt_long prints nothing itself; every problem becomes the error line here.
  opterr = 0;
  int opt;
  // The leading ':' makes a missing value come back as ':' rather than '?', so the two cases get
  // different messages.
  while ((opt = getopt_long(argc, argv, ":hV", kOptions, nullptr)) != -1) {
    switch (opt) {
      case kJson:
        o.json = true;
        break;
      case kInterface:
        // An empty --interface= value is refused; each accepted one is kept in order, repeats
        // included.
        if (*optarg == '\0') return bad("--interface wants an interface name");
        o.interfaces.emplace_back(optarg);
        break;
      case kNoSsdp:
        o.ssdp = false;
        break;
      case kNoQuery:
        o.query = false;
        break;
      case kWait: {
        std::chrono::milliseconds wait{};
        if (!parse_seconds(optarg, kLongestWait, &wait))
          return bad(std::string("--wait wants seconds above 0 and at most 600, not '") + optarg + "'");
        o.wait = wait;
        break;
      }
      case kMac: {
        o.mac = net::parse_mac(optarg);
        if (!o.mac)
          return bad(std::string("--mac wants six hexadecimal bytes (00:1a:b6:00:00:07), not '") + optarg + "'");
        break;
      }
      case kIp: {
        o.ip = net::parse_ipv4(optarg);
        if (!o.ip) return bad(std::string("--ip wants an IPv4 address in dotted decimal, not '") + optarg + "'");
        break;
      }
      case kWaitFor: {
        std::chrono::milliseconds wait_for{};
        if (!parse_seconds(optarg, kLongestWaitFor, &wait_for))
          return bad(std::string("--wait-for wants seconds above 0 and at most 86400, not '") + optarg + "'");
        o.wait_for = wait_for;
        break;
      }
      case 'h':
        parsed.command = Command::kHelp;
        return parsed;
      case 'V':
        parsed.command = Command::kVersion;
        return parsed;
      case ':':
        return bad(std::string(argv[optind - 1]) + " wants a value");
      default:
        return bad(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  // getopt_long moves operands behind the options, so anything left from optind on is an operand,
  // and qdefind takes none.
  if (optind < argc) return bad(std::string("unexpected argument '") + argv[optind] + "'");
  // These checks need the whole line, so they run after every option has been read; their order
  // decides which message a line with several conflicts gets.
  if (!o.query && !o.ssdp) return bad("--no-query and --no-ssdp leave nothing to search");
  if (!o.query && !o.interfaces.empty()) return bad("--interface chooses where to query, but --no-query skips it");
  if (o.wait_for && !o.mac && !o.ip) return bad("--wait-for needs --mac or --ip: the device to wait for");
  return parsed;
}

}  // namespace qde::find
