#pragma once
#include <cstddef>
#include <cstdint>

namespace qde::net {

// Splits text at '.', '-' and ':' (runs count as one) and converts up to
// count fields with strtoul in the given base, storing the low 8 bits of each
// in out. Stops at a field in which no digit converts, leaving its byte and
// the rest of out untouched. Returns the number of fields converted;
// characters after a field's digits are ignored.
int parse_byte_list(const char* text, std::uint8_t* out, int count, int base);

}  // namespace qde::net
