#pragma once
// What the terminal does with the bytes of one socket read: pass them through
// the link protocol selected now, then turn the result into the text the log
// shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/terminal/qd_protocol.h"
#include "core/terminal/telnet_filter.h"
#include "core/terminal/vocabulary.h"

namespace qde::terminal {

// Appends to shown the bytes to display: RAW as they come, Telnet through the
// option filter (which may write replies), a VMPC protocol through active's
// frame receiver. With a VMPC protocol selected but no protocol object chosen
// yet (no VMPC Connect so far) there is no key to decrypt with, and the bytes
// are dropped. Any other selection shows nothing.
void decode_received(int protocol, c_telnet_filter& telnet, c_QD_protocol* active,
                     const std::uint8_t* data, std::size_t n, ByteList& shown);

// The log text of received bytes in a data format: ASCII one character per
// byte with the byte's code (CR and LF kept as they are), HEX "41 " and DEC
// "065 " per byte. NUL bytes are left out of ASCII text: the log cannot hold
// them and would cut the text short. An unknown format gives nothing.
std::wstring format_received(int format, const std::uint8_t* data, std::size_t n);

}  // namespace qde::terminal
