/*
 * Reads separator-delimited byte fields from a NUL-terminated text. It trims white space, skips
 * runs of separators, cuts each field at the next separator and checks it with read_field,
 * stopping at the first bad field.
 */
#include "core/net/byte_list.h"

#include <cstring>

namespace qde::net {

namespace {

bool is_separator(char c) { return c == '.' || c == '-' || c == ':'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// One field, [begin, end): true with its value when it is good.
bool read_field(const char* begin, const char* end, int base, std::uint8_t* value) {
  // "0x" is dropped only when digits follow it, so a bare "0x" is read as digits and fails on 'x'.
  if (base == 16 && end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) begin += 2;
  if (begin == end) return false;
  unsigned total = 0;
  for (const char* p = begin; p != end; ++p) {
    const int d = digit_value(*p, base);
    if (d < 0) return false;
    total = total * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checking after every digit rejects "256" at its last digit and keeps total small; leading
    // zeros are accepted ("007" is 7).
    if (total > 0xFF) return false;
  }
  *value = static_cast<std::uint8_t>(total);
  return true;
}

}  // namespace

ByteListParse parse_byte_list(const char* text, std::uint8_t* out, int count, int base) {
  const char* p = text;
  const char* end = text + std::strlen(text);
  while (p != end && is_space(*p)) ++p;
  while (end != p && is_space(end[-1])) --end;
  ByteListParse result;
  for (;;) {
    while (p != end && is_separator(*p)) ++p;
    if (p == end) break;
    const char* field_end = p;
    while (field_end != end && !is_separator(*field_end)) ++field_end;
    std::uint8_t value = 0;
    // A field past the count-th fails here, so "1.2.3.4.5" with count 4 stores four bytes but is
    // not complete; white space inside a field also makes it bad.
    if (result.good_fields == count || !read_field(p, field_end, base, &value)) return result;
    out[result.good_fields++] = value;
    p = field_end;
  }
  result.complete = result.good_fields == count;
  return result;
}

}  // namespace qde::net
