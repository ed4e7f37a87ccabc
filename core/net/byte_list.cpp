#include "core/net/byte_list.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qde::net {

namespace {
bool is_separator(char c) { return c == '.' || c == '-' || c == ':'; }
}  // namespace

int parse_byte_list(const char* text, std::uint8_t* out, int count, int base) {
  int converted = 0;
  const char* p = text;
  while (converted < count) {
    while (*p && is_separator(*p)) ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && !is_separator(*end)) ++end;
    const std::string field(p, end);
    char* stop = nullptr;
    const unsigned long value = std::strtoul(field.c_str(), &stop, base);
    if (stop == field.c_str()) break;
    out[converted] = static_cast<std::uint8_t>(value & 0xFF);
    ++converted;
    p = end;
  }
  return converted;
}

}  // namespace qde::net
