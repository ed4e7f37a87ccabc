#pragma once
// The simulated device: what its roles share. One qdesim process is one device.
#include <cstdint>
#include <string>

#include "core/net/address.h"

namespace qde::sim {

// The last image the boot loader received, for the roles that report it.
struct FlashRecord {
  bool received = false;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  std::string file;    // the name it was requested under
  std::string server;  // "address:port" of the TFTP server that sent it
};

struct Device {
  net::Mac mac{};
  net::Ipv4 ip{};  // 0.0.0.0 when not given
  std::string name;
  std::string firmware_version;
  FlashRecord last_flash;
};

}  // namespace qde::sim
