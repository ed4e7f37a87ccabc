#pragma once
#include <cstddef>
#include <cstdint>

namespace qde::net {

// How an address text read: the good fields before the first bad one, and
// whether the text was exactly `count` good fields.
struct ByteListParse {
  int good_fields = 0;
  bool complete = false;
};

// Reads an address of `count` byte-sized fields in the given base (10 for an
// IP, 16 for a MAC). Fields are separated by '.', '-' or ':' (a run of them
// counts as one, and at either end they make no field); white space around
// the whole text is ignored. A good field is one or more digits of the base
// (in base 16 after an optional "0x") with a value of at most 255. Anything
// else in a field, and any field after the count-th, is bad. The good fields
// before the first bad one are stored in out, first to first; nothing else is
// written.
ByteListParse parse_byte_list(const char* text, std::uint8_t* out, int count, int base);

}  // namespace qde::net
