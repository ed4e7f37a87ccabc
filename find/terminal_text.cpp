/*
 * Escapes network text for printing, code point by code point, and measures the escaped result in
 * terminal columns for table alignment.
 */
#include "find/terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "core/discovery/utf8.h"

namespace qde::find {
namespace {

bool is_format_control(std::uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) ||                            // C1 controls
         cp == 0x200E || cp == 0x200F ||                          // left-to-right, right-to-left marks
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);  // embeddings, isolates
}

}  // namespace

std::string escape_for_terminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[12];
  while (!text.empty()) {
    std::uint32_t cp = 0;
    const std::size_t n = discovery::decode_utf8(text.data(), text.size(), &cp);
    // A byte that does not start valid UTF-8 is escaped alone and decoding resumes at the next
    // byte, so one bad byte never swallows what follows.
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<std::uint8_t>(text[0]));
      out += escape;
      text.remove_prefix(1);
      continue;
    }
    if (cp == '\\') {
      out += "\\\\";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(cp));
      out += escape;
    } else if (is_format_control(cp)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
      out += escape;
    } else {
      // Printable characters are copied as their original n bytes.
      out.append(text.data(), n);
    }
    text.remove_prefix(n);
  }
  return out;
}

std::size_t display_width(std::string_view escaped) {
  std::size_t width = 0;
  for (char c : escaped)
    if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++width;  // continuation bytes add nothing
  return width;
}

}  // namespace qde::find
