#pragma once
// The rules of the Terminal page's Connect that need no window: the port text
// and the key text.
#include <cstdint>
#include <string>

#include "core/terminal/qd_protocol.h"

namespace qde::terminal {

// The "Port:" text as the C library's wide-string-to-integer conversion reads
// it (leading blanks and a sign allowed, stops at the first non-digit, no
// digits give 0), truncated to 16 bits: "abc" is 0, "65559" is 23, "23abc" is 23.
std::uint16_t port_from_text(const std::wstring& text);

// Copies the "Key:" text into o.key: byte i is the low 8 bits of the i-th
// UTF-16 code unit. False, with o left alone, unless there are exactly 16.
bool take_key(const std::u32string& text, c_QD_protocol& o);

}  // namespace qde::terminal
