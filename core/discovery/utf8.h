#pragma once
#include <cstddef>
#include <string>

namespace qde::discovery {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Text that fails shows as empty, as the toolkit's
// strict converter would give it.
bool is_valid_utf8(const char* data, size_t size);

inline std::string utf8_or_empty(const char* data, size_t size) {
  return is_valid_utf8(data, size) ? std::string(data, size) : std::string();
}

}  // namespace qde::discovery
