#pragma once
// Shared vocabulary of the terminal: the byte list that carries payloads,
// frames and decoded bytes, and the indices of the two combo boxes of the
// Terminal page, which the send and receive paths read on every use.
#include <cstdint>
#include <vector>

namespace qde::terminal {

using ByteList = std::vector<std::uint8_t>;

// Entries of the "Protocol:" combo, by index.
enum TerminalProtocol : int {
  PROTOCOL_TELNET = 0,
  PROTOCOL_RAW = 1,
  PROTOCOL_VMPC_NIV = 2,
  PROTOCOL_VMPC_KSA = 3,
  PROTOCOL_VMPC_KSA3 = 4,
};

// Entries of the data-format combo, by index.
enum DataFormat : int {
  FORMAT_ASCII = 0,
  FORMAT_HEX = 1,
  FORMAT_DEC = 2,
};

inline bool is_vmpc_protocol(int protocol) {
  return protocol == PROTOCOL_VMPC_NIV || protocol == PROTOCOL_VMPC_KSA ||
         protocol == PROTOCOL_VMPC_KSA3;
}

}  // namespace qde::terminal
