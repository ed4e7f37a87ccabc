// The terminal's data entry on arbitrary text: parse_hex and parse_dec, the
// payload of one Send in each format, and the source bytes of the text. The
// first input byte picks the protocol (0 to 4, or beyond) and the format, the
// rest is the text. A text is valid exactly when every run of non-blank
// characters is made of whole groups (two hex digits; three decimal digits,
// the first 0 to 2), and then the bytes are those groups' values.
#include <cstring>
#include <string>
#include <vector>

#include "core/terminal/data_entry.h"
#include "fuzz/check.h"

using namespace qde::terminal;

namespace {

bool is_hex(std::uint8_t c) { return std::strchr("0123456789abcdefABCDEF", c) && c != 0; }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The bytes a text stands for, or false; Telnet's doubling of 0xFF is not applied.
bool groups(const std::vector<std::uint8_t>& text, bool hex, ByteList* values) {
  const std::size_t width = hex ? 2 : 3;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    if ((end - i) % width != 0) return false;
    for (; i < end; i += width) {
      if (hex) {
        if (!is_hex(text[i]) || !is_hex(text[i + 1])) return false;
        values->push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.begin() + i, text.begin() + i + 2), nullptr, 16)));
      } else {
        if (text[i] < '0' || text[i] > '2' || !is_digit(text[i + 1]) || !is_digit(text[i + 2])) return false;
        values->push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.begin() + i, text.begin() + i + 3)) % 256));
      }
    }
  }
  return true;
}

ByteList with_telnet_escape(const ByteList& values, int protocol) {
  ByteList out;
  for (std::uint8_t v : values) {
    out.push_back(v);
    if (v == 0xFF && protocol == PROTOCOL_TELNET) out.push_back(0xFF);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int protocol = data[0] % 8;  // 5 to 7: no such protocol
  const int format = (data[0] >> 3) % 4;  // 3: no format selected
  const bool line_feed = data[0] & 0x80;
  // Exactly the text's size on the heap, so that a read past it is caught.
  const std::vector<std::uint8_t> text(data + 1, data + size);

  for (const bool hex : {true, false}) {
    ByteList out = {0xAA};
    const bool ok = hex ? parse_hex(text.data(), text.size(), out, protocol)
                        : parse_dec(text.data(), text.size(), out, protocol);
    ByteList values;
    const bool expected = groups(text, hex, &values);
    FUZZ_CHECK(ok == expected);
    if (ok) FUZZ_CHECK(out == with_telnet_escape(values, protocol));
    // After a fault the list holds only what was parsed before it.
    FUZZ_CHECK(out.size() <= 2 * text.size() / (hex ? 2 : 3));
  }

  ByteList payload = {0xAA};
  const PayloadResult result = make_payload(format, protocol, line_feed, text, payload);
  switch (format) {
    case FORMAT_ASCII: {
      FUZZ_CHECK(result == PayloadResult::Ok);
      ByteList expected = text;
      if (line_feed) expected.push_back(0x0A);
      FUZZ_CHECK(payload == expected);
      break;
    }
    case FORMAT_HEX:
    case FORMAT_DEC: {
      ByteList values;
      const bool valid = groups(text, format == FORMAT_HEX, &values);
      FUZZ_CHECK(result == (valid ? PayloadResult::Ok
                                  : format == FORMAT_HEX ? PayloadResult::InvalidHex : PayloadResult::InvalidDec));
      if (valid) FUZZ_CHECK(payload == with_telnet_escape(values, protocol));
      break;
    }
    default:
      FUZZ_CHECK(result == PayloadResult::NoFormat && payload.empty());
  }

  // The same bytes read as UTF-32 code points: one byte per code point, two
  // for one beyond U+FFFF (its surrogates' low bytes).
  std::u32string wide;
  for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
    char32_t c;
    std::memcpy(&c, text.data() + i, 4);
    wide.push_back(c);
  }
  const ByteList source = source_bytes(wide);
  std::size_t expected_size = 0;
  for (char32_t c : wide) expected_size += (c > 0xFFFF && c <= 0x10FFFF) ? 2 : 1;
  FUZZ_CHECK(source.size() == expected_size);
  return 0;
}
