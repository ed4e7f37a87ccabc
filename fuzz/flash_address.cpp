// The address parser behind qdeflash's -i and -m on arbitrary text. The first
// input byte chooses the option (even: -i, 4 decimal fields; odd: -m, 6
// hexadecimal fields); the rest, up to a NUL, is the argument.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/net/byte_list.h"
#include "fuzz/check.h"

namespace {

bool is_separator(char c) { return c == '.' || c == '-' || c == ':'; }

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
  const int converted = qde::net::parse_byte_list(text.c_str(), out.data(), count, base);
  FUZZ_CHECK(converted >= 0 && converted <= count);

  // Each counted field holds the low 8 bits of its leading number; the field
  // after the last counted one, if any, had no digits and wrote nothing.
  const auto fields = fields_of(text);
  FUZZ_CHECK(static_cast<std::size_t>(converted) <= fields.size());
  for (int i = 0; i < converted; ++i) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(fields[i].c_str(), &end, base);
    FUZZ_CHECK(end != fields[i].c_str());
    FUZZ_CHECK(out[i] == (value & 0xFF));
  }
  if (converted < count && static_cast<std::size_t>(converted) < fields.size()) {
    char* end = nullptr;
    std::strtoul(fields[converted].c_str(), &end, base);
    FUZZ_CHECK(end == fields[converted].c_str());
  }
  for (int i = converted; i < count; ++i) FUZZ_CHECK(out[i] == 0xEE);  // nothing written beyond
  return 0;
}
