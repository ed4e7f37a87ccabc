/*
 * Converts the Terminal page's port and key texts into a port number and key bytes.
 */
#include "core/terminal/connection.h"

#include <cwchar>
#include <cstring>

#include "core/terminal/data_entry.h"

namespace qde::terminal {

std::uint16_t port_from_text(const std::wstring& text) {
  return static_cast<std::uint16_t>(std::wcstol(text.c_str(), nullptr, 10));
}

bool take_key(const std::u32string& text, c_QD_protocol& o) {
  const ByteList units = source_bytes(text);
  // A character beyond U+FFFF yields two bytes, so it counts twice toward the 16.
  if (units.size() != sizeof o.key) return false;
  std::memcpy(o.key, units.data(), sizeof o.key);
  return true;
}

}  // namespace qde::terminal
