#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qde::discovery {

// The length of the well-formed UTF-8 sequence at the start of data (size > 0)
// and its code point; 0 when it is not one (overlong form, surrogate, above
// U+10FFFF, cut short).
size_t decode_utf8(const char* data, size_t size, uint32_t* code_point);

// True when the bytes are well-formed UTF-8 throughout. Text that fails shows
// as empty, as the toolkit's strict converter would give it.
bool is_valid_utf8(const char* data, size_t size);

inline std::string utf8_or_empty(const char* data, size_t size) {
  return is_valid_utf8(data, size) ? std::string(data, size) : std::string();
}

}  // namespace qde::discovery
