// The address parser behind qdeflash's -i and -m on arbitrary text. The first
// input byte chooses the option (even: -i, 4 decimal fields; odd: -m, 6
// hexadecimal fields); the rest, up to a NUL, is the argument. A model
// written out on its own says which fields are good, and the parser must
// agree with it field by field.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/net/byte_list.h"
#include "fuzz/check.h"

namespace {

bool is_separator(char c) { return c == '.' || c == '-' || c == ':'; }

std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::vector<std::string> fields_of(const std::string& text) {
  std::vector<std::string> fields;
  std::string field;
  for (char c : text) {
    if (!is_separator(c)) {
      field += c;
    } else if (!field.empty()) {
      fields.push_back(field);
      field.clear();
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

// A good field: digits of the base only (after "0x" in base 16), at most 255.
bool good_field(std::string field, int base, unsigned long* value) {
  if (base == 16 && field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) field.erase(0, 2);
  if (field.empty()) return false;
  for (char c : field)
    if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  const std::size_t significant = field.find_first_not_of('0');
  if (significant != std::string::npos && field.size() - significant > 3) return false;  // far above 255
  *value = std::strtoul(field.c_str(), nullptr, base);
  return *value <= 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool mac = data[0] & 1;
  const int count = mac ? 6 : 4;
  const int base = mac ? 16 : 10;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text.resize(std::strlen(text.c_str()));  // an argument ends at its NUL

  // Exactly count bytes on the heap, so that a write past them is caught.
  std::vector<std::uint8_t> out(count, 0xEE);
  const qde::net::ByteListParse result = qde::net::parse_byte_list(text.c_str(), out.data(), count, base);

  const auto fields = fields_of(trimmed(text));
  int good = 0;
  unsigned long value = 0;
  while (good < count && static_cast<std::size_t>(good) < fields.size() && good_field(fields[good], base, &value)) {
    FUZZ_CHECK(out[good] == value);
    ++good;
  }
  FUZZ_CHECK(result.good_fields == good);
  FUZZ_CHECK(result.complete == (good == count && fields.size() == static_cast<std::size_t>(count)));
  for (int i = good; i < count; ++i) FUZZ_CHECK(out[i] == 0xEE);  // nothing written beyond the good fields
  return 0;
}
