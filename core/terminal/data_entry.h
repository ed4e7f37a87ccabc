#pragma once
// The three entry formats of the terminal's data field (ASCII, HEX, DEC):
// from the text of the field to the payload of one Send.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/terminal/vocabulary.h"

namespace qde::terminal {

// The source bytes of a text: the low 8 bits of each of its UTF-16 code units
// (U+00FF gives 0xFF, U+0141 gives 0x41; a character beyond U+FFFF gives its
// two surrogates' low bytes).
ByteList source_bytes(const std::u32string& text);

// HEX: pairs of hexadecimal digits, blanks (0x20) before, between and after
// pairs; pairs may also follow each other directly ("0256").
// DEC: groups of three digits, the first 0 to 2, taken modulo 256 ("299" is
// 0x2B), blanks as for HEX.
// Both clear out first and return false on invalid input (out then holds what
// was parsed before the fault). Under the Telnet protocol a 0xFF byte is
// doubled, as Telnet's data escape asks.
bool parse_hex(const std::uint8_t* src, std::size_t n, ByteList& out, int protocol);
bool parse_dec(const std::uint8_t* src, std::size_t n, ByteList& out, int protocol);
inline bool parse_hex(const ByteList& src, ByteList& out, int protocol) {
  return parse_hex(src.data(), src.size(), out, protocol);
}
inline bool parse_dec(const ByteList& src, ByteList& out, int protocol) {
  return parse_dec(src.data(), src.size(), out, protocol);
}

enum class PayloadResult {
  Ok,
  InvalidHex,
  InvalidDec,
  NoFormat,  // no data format selected: nothing to send
};

// The payload of one Send in the given data format. ASCII takes the source
// bytes unchanged (no escaping under any protocol) plus a line feed when
// line_feed is set; HEX and DEC parse them.
PayloadResult make_payload(int format, int protocol, bool line_feed, const ByteList& src,
                           ByteList& payload);

}  // namespace qde::terminal
