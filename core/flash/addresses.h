#pragma once
// Device addresses as the flash utility and the simulated device hold them.
#include <array>
#include <cstdint>
#include <string>

#include "platform/udp.h"

namespace qde::flash {

using platform::Ipv4;
using Mac = std::array<std::uint8_t, 6>;  // first byte first

std::string to_string(const Mac& mac);  // "11:22:33:44:55:66"

}  // namespace qde::flash
