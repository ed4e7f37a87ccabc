#include "flash/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <string>

#include "core/net/address.h"
#include "core/net/byte_list.h"
#include "core/flash/trace.h"
#include "flash/download.h"
#include "flash/interrupt.h"
#include "platform/local_address.h"
#include "platform/udp_socket.h"

namespace qde::flash {
namespace {

// Exit statuses of the validation failures.
constexpr int kBadMac = -289;
constexpr int kBadIp = -302;
constexpr int kBadOption = -312;
constexpr int kNoFileName = -325;
constexpr int kTooManyOperands = -331;
constexpr int kNoMac = -347;
constexpr int kNoIp = -357;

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
    "Miscellaneous:\n"
    "      --version          display program version information, then exit\n"
    "      --help             display this help text, then exit\n"
    "\n"
    "Support Information:\n"
    "Report any bugs to <qdeth-support@example.org>\n";

enum LongOnly { kHelpOption = 0x100, kVersionOption };

int fail_with_usage(const std::string& message, int status) {
  std::fprintf(stderr, "%s\n", message.c_str());
  print_usage();
  return status;
}

bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// The address the device is told to load from. The host name resolves to a
// loopback address on Linux, so ask the routing table instead, and fall back
// to the first interface that is up.
bool find_local_ip(const net::Ipv4& device_ip, net::Ipv4* local_ip) {
  return platform::local_address_towards(device_ip, local_ip) || platform::first_interface_address(local_ip);
}

}  // namespace

void print_banner() {
  std::printf("QD-ETH Flash Utility (Version: %d)\n\n", kVersionNumber);
  std::printf("Copyright (c) 2026 the QD-ETH developers. MIT License.\n\n");
  std::fflush(stdout);
}

void print_usage() {
  std::printf("%s\n", kUsage);
  std::fflush(stdout);
}

void report_progress(int percent) {
  if (kVerbosity < 1) return;
  std::printf("Complete: %d\n", percent);
  std::fflush(stdout);
}

int run_command_line(int argc, char** argv) {
  if (argc <= 1) {
    print_banner();
    print_usage();
    return 0;
  }

  net::Mac device_mac{};
  net::Ipv4 device_ip{};
  static const option kOptions[] = {
      {"ip", required_argument, nullptr, 'i'},
      {"mac", required_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersionOption},
      {nullptr, 0, nullptr, 0},
  };
  int opt;
  while ((opt = getopt_long(argc, argv, "m:i:", kOptions, nullptr)) != -1) {
    switch (opt) {
      case 'i': {
        const net::ByteListParse p = net::parse_byte_list(optarg, device_ip.data(), 4, 10);
        if (!p.complete) return fail_with_usage("Error Processing IP " + std::to_string(p.good_fields), kBadIp);
        break;
      }
      case 'm': {
        const net::ByteListParse p = net::parse_byte_list(optarg, device_mac.data(), 6, 16);
        if (!p.complete) return fail_with_usage("Error Processing MAC " + std::to_string(p.good_fields), kBadMac);
        break;
      }
      case kHelpOption:
        print_usage();
        return 0;
      case kVersionOption:
        print_banner();
        return 0;
      default:  // getopt_long has already said what was wrong
        print_banner();
        print_usage();
        return kBadOption;
    }
  }

  const int operands = argc - optind;
  if (operands == 0) return fail_with_usage("No File Name Specified", kNoFileName);
  if (operands > 1) return fail_with_usage("Too Many Command Line Options", kTooManyOperands);
  const std::string image_path = argv[optind];
  if (all_zero(device_mac.data(), device_mac.size())) return fail_with_usage("No MAC Address Specified", kNoMac);
  if (all_zero(device_ip.data(), device_ip.size())) return fail_with_usage("No IP Address Specified", kNoIp);

  if (kVerbosity > 1) print_banner();
  install_interrupt_handler();
  trace("Starting WINSOCK\n");
  if (!platform::net_start()) {
    std::fputs("Winsock Failed to Start\n", stderr);
    platform::net_stop();
    return 1;
  }
  net::Ipv4 local_ip{};
  if (!find_local_ip(device_ip, &local_ip)) {
    std::fprintf(stderr, "Cannot find a local IPv4 address to reach %s (no route, and no interface is up)\n",
                 net::to_string(device_ip).c_str());
    platform::net_stop();
    return 1;
  }
  std::printf("QD-ETH Flash Utility Version: %d\n", kVersionNumber);
  std::fflush(stdout);
  trace("Starting BOOTP/TFTP Server ...\n");
  report_progress(0);
  const int result = run_download(device_mac, local_ip, device_ip, image_path, report_progress);
  trace("Closing WINSOCK\n");
  platform::net_stop();
  if (result != 0) return result;
  return interrupted ? 2 : 0;
}

}  // namespace qde::flash
