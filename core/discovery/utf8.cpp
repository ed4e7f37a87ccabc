/*
 * Validates UTF-8 one sequence at a time: is_valid_utf8 walks the input with decode_utf8 and fails
 * at the first sequence it rejects, so empty input counts as valid.
 */
#include "core/discovery/utf8.h"

namespace qde::discovery {

size_t decode_utf8(const char* data, size_t size, uint32_t* code_point) {
  const auto* p = reinterpret_cast<const uint8_t*>(data);
  const uint8_t b = p[0];
  size_t extra;
  uint32_t cp;
  if (b < 0x80) {
    *code_point = b;
    return 1;
  }
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1Fu;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0Fu;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07u;
  } else {
    // Continuation bytes 0x80 to 0xBF, and bytes from 0xF8 up, cannot start a sequence.
    return 0;
  }
  if (size <= extra) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // The minimum for each length rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code_point = cp;
  return extra + 1;
}

bool is_valid_utf8(const char* data, size_t size) {
  size_t i = 0;
  uint32_t ignored;
  while (i < size) {
    const size_t n = decode_utf8(data + i, size - i, &ignored);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace qde::discovery
