/*
 * Turns the data field's text into send bytes. source_bytes reduces each UTF-16 code unit to its
 * low byte. make_payload then copies those bytes for ASCII, or runs the HEX or DEC parser. Both
 * parsers skip blanks, read fixed-width digit groups and double 0xFF under Telnet through
 * append_value.
 */
#include "core/terminal/data_entry.h"

namespace qde::terminal {

namespace {

// Only the space counts as a blank; a tab is rejected as a bad digit.
constexpr std::uint8_t kBlank = 0x20;

int hex_digit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

void append_value(ByteList& out, std::uint8_t value, int protocol) {
  out.push_back(value);
  if (value == 0xFF && protocol == PROTOCOL_TELNET) out.push_back(0xFF);
}

}  // namespace

ByteList source_bytes(const std::u32string& text) {
  ByteList out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0xFFFF && c <= 0x10FFFF) {
      const char32_t v = c - 0x10000;
      // U+1F600 gives v = 0xF600 and surrogates 0xD83D and 0xDE00, so the bytes are 0x3D and 0x00.
      out.push_back(static_cast<std::uint8_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<std::uint8_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

bool parse_hex(const std::uint8_t* src, std::size_t n, ByteList& out, int protocol) {
  out.clear();
  std::size_t i = 0;
  for (;;) {
    while (i < n && src[i] == kBlank) ++i;
    if (i == n) return true;
    const int high = hex_digit(src[i]);
    // A lone digit at the end is invalid: "0A 1" fails with out holding 0x0A.
    if (high < 0 || i + 1 == n) return false;
    const int low = hex_digit(src[i + 1]);
    if (low < 0) return false;
    append_value(out, static_cast<std::uint8_t>(high * 16 + low), protocol);
    i += 2;
  }
}

bool parse_dec(const std::uint8_t* src, std::size_t n, ByteList& out, int protocol) {
  out.clear();
  std::size_t i = 0;
  for (;;) {
    while (i < n && src[i] == kBlank) ++i;
    if (i == n) return true;
    // Fewer than three characters after the blanks cannot form a group, so "07" fails.
    if (n - i < 3) return false;
    const std::uint8_t a = src[i], b = src[i + 1], c = src[i + 2];
    if (a < '0' || a > '2' || !is_digit(b) || !is_digit(c)) return false;
    const int value = (a - '0') * 100 + (b - '0') * 10 + (c - '0');
    append_value(out, static_cast<std::uint8_t>(value % 256), protocol);
    i += 3;
  }
}

PayloadResult make_payload(int format, int protocol, bool line_feed, const ByteList& src,
                           ByteList& payload) {
  switch (format) {
    case FORMAT_ASCII:
      payload = src;
      // Only ASCII adds the line feed; HEX and DEC ignore line_feed.
      if (line_feed) payload.push_back(0x0A);
      return PayloadResult::Ok;
    case FORMAT_HEX:
      return parse_hex(src, payload, protocol) ? PayloadResult::Ok : PayloadResult::InvalidHex;
    case FORMAT_DEC:
      return parse_dec(src, payload, protocol) ? PayloadResult::Ok : PayloadResult::InvalidDec;
    default:
      payload.clear();
      return PayloadResult::NoFormat;
  }
}

}  // namespace qde::terminal
