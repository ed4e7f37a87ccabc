/*
 * Turns qdeflash's command line into a Request and carries it out. parse reads every option in
 * order, settles on the first decisive one, and checks the operands. run_command_line picks a JSON
 * or text Report from --json, then prints help, version or the interface list, reports a usage
 * error, or calls run. run builds the device list before starting the network, so list problems
 * end the run with nothing sent. It then chooses one route, hands a DownloadPlan to run_download,
 * and calls net_stop on every path after net_start.
 */
#include "flash/command_line.h"

#include <getopt.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/flash/device_list.h"
#include "core/flash/trace.h"
#include "core/net/address.h"
#include "core/net/byte_list.h"
#include "flash/download.h"
#include "flash/interrupt.h"
#include "flash/report.h"
#include "flash/route.h"
#include "platform/interfaces.h"
#include "platform/read_file.h"
#include "platform/udp_socket.h"

namespace qde::flash {
namespace {

// Exit statuses of the validation failures.
constexpr int kBadMac = -289;
// Each rejection has its own negative status, as the usage text promises for command-line errors.
constexpr int kBadIp = -302;
constexpr int kBadOption = -312;
constexpr int kNoFileName = -325;
constexpr int kTooManyOperands = -331;
constexpr int kNoMac = -347;
constexpr int kNoIp = -357;

// Five digits, which is why parse_seconds refuses longer text before converting.
constexpr long kLongestTimeLimit = 86400;  // seconds
constexpr std::chrono::seconds kVerifyWait{60};  // without --timeout
// 1 << 20 bytes, the 1 MiB named in read_devices_file's message.
constexpr std::uint64_t kLargestDeviceFile = 1 << 20;

// Printed whole by print_usage, for -h and when the program runs with no arguments.
constexpr char kUsage[] =
    "usage: qdeflash [options] file\n"
    "\n"
    "Example: qdeflash -i 192.168.0.133 -m 11.22.33.44.55.66 file\n"
    "\n"
    "Required options:\n"
    "  -i addr, --ip=addr     IP address of remote device to program,\n"
    "                         in dotted-decimal notation\n"
    "                         (e.g. 192.168.0.133)\n"
    "  -m addr, --mac=addr    MAC address of remote device to program,\n"
    "                         specified as a series of hexadecimal numbers\n"
    "                         delimited with '-', ':', or '.'.\n"
    "                         (e.g. 11.22.33.44.55.66)\n"
    "  file                   firmware file to be downloaded to the remote device.\n"
    "                         (e.g. firmware.qdf)\n"
    "\n"
    "For scripts:\n"
    "  -t s, --timeout=s      give up after s seconds (1 to 86400) without an\n"
    "                         answer from the device, or without progress\n"
    "                         (exit status 5); without it, wait for ever\n"
    "  -I name, --interface=name\n"
    "                         send the magic packet and the BOOTP reply through\n"
    "                         this interface, and serve from its address\n"
    "  -L, --list-interfaces  list the IPv4 interfaces, then exit\n"
    "      --json             report each event as a JSON object on one line\n"
    "\n"
    "Several devices in one run, instead of -i and -m:\n"
    "      --device=mac,ip    a device to program (repeatable)\n"
    "      --devices=list     the devices listed in this file, one per line:\n"
    "                         mac ip [file], '#' starts a comment; a line's file\n"
    "                         is served instead of the file operand\n"
    "\n"
    "After the update:\n"
    "      --verify           wait (within --timeout, else 60 s) until each device\n"
    "                         answers the device query, and show its version\n"
    "      --expect-version=n fail unless that version is n (implies --verify)\n"
    "\n"
    "Miscellaneous:\n"
    "  -V, --version          display program version information, then exit\n"
    "  -h, --help             display this help text, then exit\n"
    "\n"
    "Exit status: 0 delivered; 1 file, interface or address trouble; 2 interrupted,\n"
    "or UDP port 67 taken; 3 UDP port 69 taken; 4 no socket for the magic packet\n"
    "(or the query); 5 no answer or no progress within --timeout; 6 no answer after\n"
    "the update; 7 another firmware version; with several devices, the status of\n"
    "the first one in the list that failed; below 0 a command-line error.\n"
    "\n"
    "Support Information:\n"
    "Report any bugs to <qdeth-support@example.org>\n";

// Codes for long-only options start at 0x100, above every character, so they cannot clash with the
// short letters or getopt_long's '?'.
enum LongOnly { kJsonOption = 0x100, kDeviceOption, kDevicesOption, kVerifyOption, kExpectVersionOption };

// What the command line asks for.
struct Request {
  enum class Kind { Run, Help, Version, ListInterfaces, Rejected };
  // Run unless an option or an operand check settles otherwise.
  Kind kind = Kind::Run;
  int status = 0;       // Rejected: the exit status
  std::string message;  // Rejected: the error line, empty when the parser has printed its own
  bool banner = false;  // Rejected: the banner comes before the usage text
  bool json = false;
  // Zero-initialised; an all-zero value after parsing counts as not given, so -m 00:00:00:00:00:00
  // is treated like a missing -m.
  net::Mac device_mac{};
  net::Ipv4 device_ip{};
  std::string image_path;
  // Zero means no --timeout was given; run then uses kVerifyWait for the verification wait.
  std::chrono::seconds time_limit{0};
  std::string interface;
  std::vector<DeviceEntry> devices;  // --device, in order
  std::string devices_file;          // --devices
  Verification verify;
};

bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// A firmware version: a decimal 32-bit signed number, nothing else.
bool parse_version(const std::string& text, std::int32_t* out) {
  // A leading '-' is a sign only when something follows it; '-' alone falls to the digit loop and
  // is refused.
  std::size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // At most ten digits after the sign, enough for 2147483648 and far from overflowing long long:
  // -2147483648 gives INT32_MIN, while 2147483648 fails the range check below.
  if (at == text.size() || text.size() - at > 10) return false;
  long long value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  if (text[0] == '-') value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(value);
  return true;
}

// Whole seconds, 1 to kLongestTimeLimit, digits only.
bool parse_seconds(const std::string& text, std::chrono::seconds* out) {
  // Text longer than five characters cannot be at most 86400, so the loop never overflows. Leading
  // zeros pass (007 gives 7 s), while 90000 fails the range check.
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kLongestTimeLimit) return false;
  *out = std::chrono::seconds(value);
  return true;
}

// Options are taken in order, and the first one that settles the outcome (an
// error, --help, --version, --list-interfaces) wins. The rest is still read,
// silently, for --json alone, so that the outcome is reported in the form
// asked for wherever --json stands.
Request parse(int argc, char** argv) {
  static const option kOptions[] = {
      {"ip", required_argument, nullptr, 'i'},
      {"mac", required_argument, nullptr, 'm'},
      {"timeout", required_argument, nullptr, 't'},
      {"interface", required_argument, nullptr, 'I'},
      {"list-interfaces", no_argument, nullptr, 'L'},
      {"json", no_argument, nullptr, kJsonOption},
      {"device", required_argument, nullptr, kDeviceOption},
      {"devices", required_argument, nullptr, kDevicesOption},
      {"verify", no_argument, nullptr, kVerifyOption},
      {"expect-version", required_argument, nullptr, kExpectVersionOption},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Request r;
  bool settled = false;
  // Records the outcome and sets opterr to 0, so getopt_long prints nothing for the options still
  // read afterwards for --json.
  const auto settle = [&](Request::Kind kind, int status = 0, const std::string& message = {}) {
    settled = true;
    r.kind = kind;
    r.status = status;
    r.message = message;
    opterr = 0;
  };
  // Lets the list checks below refuse -i or -m combined with --device or --devices.
  bool addressed = false;  // -i or -m given
  int opt;
  while ((opt = getopt_long(argc, argv, "m:i:t:I:LhV", kOptions, nullptr)) != -1) {
    // Taken before the settled check, so --json counts even after the outcome is fixed; its case
    // in the switch does nothing.
    if (opt == kJsonOption) r.json = true;
    if (settled) continue;
    switch (opt) {
      case 'i': {
        addressed = true;
        const net::ByteListParse p = net::parse_byte_list(optarg, r.device_ip.data(), 4, 10);
        if (!p.complete)
          settle(Request::Kind::Rejected, kBadIp, "Error Processing IP " + std::to_string(p.good_fields));
        break;
      }
      case 'm': {
        addressed = true;
        const net::ByteListParse p = net::parse_byte_list(optarg, r.device_mac.data(), 6, 16);
        if (!p.complete)
          settle(Request::Kind::Rejected, kBadMac, "Error Processing MAC " + std::to_string(p.good_fields));
        break;
      }
      case 't':
        if (!parse_seconds(optarg, &r.time_limit))
          settle(Request::Kind::Rejected, kBadOption,
                 "Error Processing Timeout: whole seconds from 1 to 86400, not '" + std::string(optarg) + "'");
        break;
      // The name is not checked here; choose_route in run uses it.
      case 'I': r.interface = optarg; break;
      case kDeviceOption: {
        std::string error;
        const auto device = parse_device_option(optarg, &error);
        // Each valid --device is appended in command-line order; the first bad one settles the
        // request.
        if (device) r.devices.push_back(*device);
        else settle(Request::Kind::Rejected, kBadOption, "Error Processing " + error);
        break;
      }
      case kDevicesOption: r.devices_file = optarg; break;
      case kVerifyOption: r.verify.enabled = true; break;
      case kExpectVersionOption: {
        std::int32_t version;
        if (parse_version(optarg, &version)) {
          // --expect-version also enables verification, so it implies --verify as the usage says.
          r.verify.enabled = true;
          r.verify.expect_version = version;
        } else {
          settle(Request::Kind::Rejected, kBadOption,
                 "Error Processing Expected Version: a whole number, not '" + std::string(optarg) + "'");
        }
        break;
      }
      // -L settles like --help: options after it are scanned only for --json.
      case 'L': settle(Request::Kind::ListInterfaces); break;
      case kJsonOption: break;
      case 'h': settle(Request::Kind::Help); break;
      case 'V': settle(Request::Kind::Version); break;
      default:  // getopt_long has already said what was wrong
        settle(Request::Kind::Rejected, kBadOption);
        // Only this rejection asks for the banner before the usage text.
        r.banner = true;
        break;
    }
  }
  // Operand checks run only when no option settled the request.
  if (settled) return r;

  // getopt_long moves operands behind the options, so what is left from optind on counts here.
  const int operands = argc - optind;
  // List mode: --device or --devices was given.
  if (!r.devices.empty() || !r.devices_file.empty()) {
    // The list's file, when one is given, may name every device's image.
    if (addressed) {
      settle(Request::Kind::Rejected, kBadOption,
             "-i and -m name one device, --device and --devices a list: give one or the other");
    } else if (operands > 1) {
      settle(Request::Kind::Rejected, kTooManyOperands, "Too Many Command Line Options");
    } else if (operands == 0 && r.devices_file.empty()) {
      settle(Request::Kind::Rejected, kNoFileName, "No File Name Specified");
    } else if (operands == 1) {
      r.image_path = argv[optind];
    }
    return r;
  }
  if (operands == 0) {
    settle(Request::Kind::Rejected, kNoFileName, "No File Name Specified");
  } else if (operands > 1) {
    settle(Request::Kind::Rejected, kTooManyOperands, "Too Many Command Line Options");
  } else if (all_zero(r.device_mac.data(), r.device_mac.size())) {
    settle(Request::Kind::Rejected, kNoMac, "No MAC Address Specified");
  } else if (all_zero(r.device_ip.data(), r.device_ip.size())) {
    settle(Request::Kind::Rejected, kNoIp, "No IP Address Specified");
  } else {
    r.image_path = argv[optind];
    // The single device becomes a one-entry list with no image of its own, so run handles both
    // modes alike and device_list gives it image_path.
    DeviceEntry device;
    device.mac = r.device_mac;
    device.ip = r.device_ip;
    r.devices.push_back(device);
  }
  return r;
}

// The devices file's text; false with one line in *error saying why not.
bool read_devices_file(const std::string& path, std::string* text, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  // Each FileRead outcome maps to one error line; only Ok fills *text.
  switch (platform::read_regular_file(path, kLargestDeviceFile, &bytes, &reason)) {
    case platform::FileRead::Ok: *text = std::string(bytes.begin(), bytes.end()); return true;
    case platform::FileRead::CannotOpen: *error = "Devices file " + path + " not found"; break;
    case platform::FileRead::NotRegular: *error = "Devices file " + path + " is not a regular file"; break;
    case platform::FileRead::TooLarge: *error = "Devices file " + path + " is too large (at most 1 MiB)"; break;
    case platform::FileRead::NoMemory: *error = "Cannot allocate memory for file"; break;
    case platform::FileRead::ReadFailed: *error = "Cannot read devices file " + path + ": " + reason; break;
  }
  return false;
}

// The devices of the run with each one's image; false after reporting every
// problem of the list (nothing has been sent).
bool device_list(const Request& r, std::vector<DeviceEntry>* devices, int* status, Report& report) {
  *devices = r.devices;
  // Errors from parsing the file and from checking the whole list are gathered, so every problem
  // is reported before returning.
  std::vector<std::string> errors;
  if (!r.devices_file.empty()) {
    std::string text, error;
    if (!read_devices_file(r.devices_file, &text, &error)) {
      // A file that cannot be read stops the run before any of its lines are checked.
      report.error(1, error);
      *status = 1;
      return false;
    }
    parse_device_file(text, r.devices_file, devices, &errors);
  }
  check_device_list(*devices, &errors);
  if (!errors.empty()) {
    for (const std::string& line : errors) report.error(1, line);
    *status = 1;
    return false;
  }
  // Devices without their own image take the file operand; the first one with neither ends the run
  // with kNoFileName, naming where it came from.
  for (DeviceEntry& d : *devices) {
    if (!d.image.empty()) continue;
    if (r.image_path.empty()) {
      report.usage_error(kNoFileName, "No File Name Specified for " + d.origin, false);
      *status = kNoFileName;
      return false;
    }
    d.image = r.image_path;
  }
  return true;
}

int list_interfaces(Report& report) {
  std::vector<platform::InterfaceAddress> list;
  std::string error;
  // A failure to list interfaces is reported as an error with status 1.
  if (!platform::list_interfaces(&list, &error)) {
    report.error(1, error);
    return 1;
  }
  report.interfaces(list);
  return 0;
}

int run(const Request& r, Report& report) {
  std::vector<DeviceEntry> devices;
  int status = 0;
  if (!device_list(r, &devices, &status, report)) return status;
  // The banner appears only at the higher verbosity, and only after the device list passed.
  if (kVerbosity > 1) print_banner();
  // In JSON the run reports the interrupt itself: a line from the handler would not be JSON.
  install_interrupt_handler(!r.json);
  trace("Starting WINSOCK\n");
  // net_stop is called on every return after this point, including when starting failed.
  if (!platform::net_start()) {
    report.error(1, "Winsock Failed to Start");
    platform::net_stop();
    return 1;
  }
  // One interface serves the whole list: the one towards its first device.
  Route route;
  std::string error;
  if (!choose_route(devices.front().ip, r.interface, &route, &error)) {
    report.error(1, error);
    platform::net_stop();
    return 1;
  }
  // Devices that appear off the chosen route's network only draw a warning; the run goes on.
  for (const DeviceEntry& d : devices) {
    const std::string warning = off_network_warning(d.ip, route);
    if (!warning.empty()) report.warning(warning);
  }
  trace("Starting BOOTP/TFTP Server ...\n");
  DownloadPlan plan{devices, route.local_ip, route.interface, r.time_limit, r.verify};
  // The verification wait is the --timeout value when given, else 60 s, replacing what was copied
  // from r.verify.
  if (r.time_limit.count() > 0) plan.verify.wait = r.time_limit;
  else plan.verify.wait = kVerifyWait;
  // run_download's result becomes the exit status, returned after the network is stopped.
  const int result = run_download(plan, report);
  trace("Closing WINSOCK\n");
  platform::net_stop();
  return result;
}

}  // namespace

void print_banner() {
  std::printf("QD-ETH Flash Utility (Version: %d)\n\n", kVersionNumber);
  std::printf("Copyright (c) 2026 the QD-ETH developers. MIT License.\n\n");
  std::fflush(stdout);
}

// printf adds a newline after the text, so a blank line follows the usage.
void print_usage() {
  std::printf("%s\n", kUsage);
  std::fflush(stdout);
}

void report_progress(int percent) {
  // Progress lines appear only when kVerbosity is at least 1.
  if (kVerbosity < 1) return;
  std::printf("Complete: %d\n", percent);
  std::fflush(stdout);
}

int run_command_line(int argc, char** argv) {
  // With no arguments at all, the banner and usage are printed and the status is 0, not an error.
  if (argc <= 1) {
    print_banner();
    print_usage();
    return 0;
  }
  const Request r = parse(argc, argv);
  // The report form depends only on whether --json appeared anywhere, so usage errors and the
  // interface list also come out as JSON.
  const std::unique_ptr<Report> report = r.json ? make_json_report() : make_text_report();
  switch (r.kind) {
    case Request::Kind::Help: print_usage(); return 0;
    case Request::Kind::Version: print_banner(); return 0;
    case Request::Kind::ListInterfaces: return list_interfaces(*report);
    // A rejection's status, negative for every command-line error, becomes the exit status.
    case Request::Kind::Rejected: report->usage_error(r.status, r.message, r.banner); return r.status;
    case Request::Kind::Run: break;
  }
  return run(r, *report);
}

}  // namespace qde::flash
