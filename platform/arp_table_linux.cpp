/*
 * Finds a neighbour's hardware address by reading the kernel's ARP table as text and matching rows
 * against the dotted IPv4 address. The file reading and the parsing are split, so the parser can
 * be given any table text.
 */
#include "platform/arp_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace qde::platform {
namespace {
constexpr unsigned kArpComplete = 0x2;  // ATF_COM: the hardware address is known
}

bool find_in_arp_table(std::string_view table, const net::Ipv4& ip,
                    net::Mac& mac) {
  char wanted[16];
  // The dotted form is compared as text with each row's first column.
  std::snprintf(wanted, sizeof wanted, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // column headings
  while (std::getline(lines, line)) {
    // IP address  HW type  Flags  HW address  Mask  Device
    std::istringstream fields(line);
    std::string address, hw_type, flags, hw_address;
    if (!(fields >> address >> hw_type >> flags >> hw_address) || address != wanted) continue;
    // Flags is hex text; a row whose flags lack the complete bit (0x0, for example) is skipped.
    unsigned long flag_bits = std::strtoul(flags.c_str(), nullptr, 16);
    unsigned b[6];
    char tail;
    // The trailing %c makes 6 mean nothing follows the sixth byte; any extra text gives 7 and the
    // row is skipped.
    if (!(flag_bits & kArpComplete) ||
        std::sscanf(hw_address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4],
                    &b[5], &tail) != 6)
      continue;
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
    return true;
  }
  return false;
}

bool lookup_hardware_address(const net::Ipv4& ip, net::Mac& mac) {
  // thread-self: the table of this thread's network namespace.
  std::ifstream file("/proc/thread-self/net/arp");
  // When the per-thread path cannot be opened, the process-wide file is read instead.
  if (!file) file.open("/proc/net/arp");
  if (!file) return false;
  std::stringstream text;
  text << file.rdbuf();
  return find_in_arp_table(text.str(), ip, mac);
}

}  // namespace qde::platform
