/*
 * Checks the terminal's data entry conversions. parse_hex and parse_dec turn typed text into bytes
 * for a given protocol, source_bytes keeps the low eight bits of each UTF-16 code unit, and
 * make_payload picks a conversion by format and adds the line feed. The table tests run each case
 * through check, which compares the hex rendering of the output or expects a failure for kInvalid.
 */
#include "core/terminal/data_entry.h"

#include <gtest/gtest.h>

#include "tests/terminal/test_bytes.h"

using namespace qde::terminal;

namespace {

// check compares this pointer, not the text, so only this constant marks a case as invalid.
constexpr const char* kInvalid = "invalid";

// Each char becomes one byte as it stands, with no encoding step.
ByteList text_bytes(const std::string& s) { return ByteList(s.begin(), s.end()); }

struct ParseCase {
  const char* text;
  int protocol;
  const char* expected;  // hex bytes, or kInvalid
};

void check(bool (*parse)(const ByteList&, ByteList&, int), const ParseCase& c) {
  // The 0xEE left from before would show in the hex comparison if a parser appended without
  // clearing the list first.
  ByteList out = {0xEE};  // must be cleared
  const bool ok = parse(text_bytes(c.text), out, c.protocol);
  if (c.expected == kInvalid) {
    EXPECT_FALSE(ok) << '"' << c.text << '"';
  } else {
    EXPECT_TRUE(ok) << '"' << c.text << '"';
    EXPECT_EQ(to_hex(out), c.expected) << '"' << c.text << '"';
  }
}

TEST(ParseHex, Table) {
  const ParseCase cases[] = {
      {"12 34 56 78 90", PROTOCOL_TELNET, "12 34 56 78 90"},  // the field's initial text
      {"  0a0B  ", PROTOCOL_RAW, "0A 0B"},                     // pairs may touch; both cases
      {"0256", PROTOCOL_RAW, "02 56"},
      {"", PROTOCOL_TELNET, ""},
      {"     ", PROTOCOL_TELNET, ""},
      {"fF", PROTOCOL_RAW, "FF"},
      {"FF", PROTOCOL_TELNET, "FF FF"},          // Telnet doubles IAC
      {"FF 01 FF", PROTOCOL_TELNET, "FF FF 01 FF FF"},
      {"FF", PROTOCOL_VMPC_KSA, "FF"},           // escaped only under Telnet
      {"FE", PROTOCOL_TELNET, "FE"},
      {"1 2", PROTOCOL_RAW, kInvalid},           // digit, blank, digit
      {"123", PROTOCOL_RAW, kInvalid},           // odd digit at the end
      {"1", PROTOCOL_RAW, kInvalid},
      {"0x12", PROTOCOL_RAW, kInvalid},
      {"12,34", PROTOCOL_RAW, kInvalid},
      {"12\t34", PROTOCOL_RAW, kInvalid},        // only 0x20 counts as a blank
      {"g0", PROTOCOL_RAW, kInvalid},
      {"0g", PROTOCOL_RAW, kInvalid},
      {"12 ", PROTOCOL_RAW, "12"},
  };
  // Hex text is read in pairs: "0256" gives 02 56, while a blank inside a pair, as in "1 2", or a
  // lone digit at the end fails.
  for (const auto& c : cases) check(parse_hex, c);
}

TEST(ParseDec, Table) {
  // Decimal text is read in groups of exactly three digits whose first digit is at most 2, taken
  // modulo 256: 299 - 256 = 43 = 0x2B, and 256 gives 00. Under Telnet a resulting 255 is sent
  // twice.
  const ParseCase cases[] = {
      {"002 255 123 044", PROTOCOL_RAW, "02 FF 7B 2C"},
      {"002 255 123 044", PROTOCOL_TELNET, "02 FF FF 7B 2C"},
      {"002255", PROTOCOL_RAW, "02 FF"},        // groups may touch
      {"299", PROTOCOL_RAW, "2B"},              // modulo 256
      {"256", PROTOCOL_TELNET, "00"},
      {"000", PROTOCOL_RAW, "00"},
      {"", PROTOCOL_RAW, ""},
      {"   ", PROTOCOL_RAW, ""},
      {" 010  020 ", PROTOCOL_RAW, "0A 14"},
      {"255", PROTOCOL_VMPC_NIV, "FF"},
      {"12", PROTOCOL_RAW, kInvalid},           // group cut short
      {"300", PROTOCOL_RAW, kInvalid},          // first digit above 2
      {"1 23", PROTOCOL_RAW, kInvalid},
      {"25a", PROTOCOL_RAW, kInvalid},
      {"-12", PROTOCOL_RAW, kInvalid},
      {"001\t002", PROTOCOL_RAW, kInvalid},
      {"0012", PROTOCOL_RAW, kInvalid},         // a second group of one digit
  };
  for (const auto& c : cases) check(parse_dec, c);
}

TEST(ParseHex, FailureKeepsWhatWasParsedBeforeTheFault) {
  ByteList out;
  // The lone 5 fails the parse, but the two complete pairs before it stay in out.
  EXPECT_FALSE(parse_hex(text_bytes("12 34 5"), out, PROTOCOL_RAW));
  EXPECT_EQ(to_hex(out), "12 34");
}

TEST(SourceBytes, LowEightBitsOfEachUtf16CodeUnit) {
  EXPECT_EQ(to_hex(source_bytes(U"AB")), "41 42");
  // Only the low byte is kept: U+00FF gives FF, U+0141 gives 41 and U+20AC gives AC.
  EXPECT_EQ(to_hex(source_bytes(U"\u00FF\u0141\u20AC")), "FF 41 AC");
  // U+1F600 is the surrogate pair D83D DE00 in UTF-16.
  EXPECT_EQ(to_hex(source_bytes(U"\U0001F600")), "3D 00");
  EXPECT_TRUE(source_bytes(U"").empty());
}

TEST(Payload, ByFormat) {
  const struct {
    int format, protocol;
    bool line_feed;
    std::u32string text;
    PayloadResult result;
    const char* bytes;
  } cases[] = {
      {FORMAT_ASCII, PROTOCOL_RAW, true, U"AB", PayloadResult::Ok, "41 42 0A"},
      {FORMAT_ASCII, PROTOCOL_RAW, false, U"AB", PayloadResult::Ok, "41 42"},
      {FORMAT_ASCII, PROTOCOL_TELNET, false, U"\u00FF", PayloadResult::Ok, "FF"},  // no escape
      {FORMAT_ASCII, PROTOCOL_TELNET, false, U"", PayloadResult::Ok, ""},
      {FORMAT_ASCII, PROTOCOL_TELNET, true, U"", PayloadResult::Ok, "0A"},
      {FORMAT_HEX, PROTOCOL_RAW, true, U"41 42", PayloadResult::Ok, "41 42"},  // +LF ignored
      {FORMAT_HEX, PROTOCOL_RAW, false, U"", PayloadResult::Ok, ""},
      {FORMAT_HEX, PROTOCOL_RAW, false, U"4", PayloadResult::InvalidHex, nullptr},
      {FORMAT_HEX, PROTOCOL_RAW, false, U"\u0141\u0142", PayloadResult::Ok, "AB"},  // low bytes 'A' 'B'
      {FORMAT_DEC, PROTOCOL_TELNET, true, U"255", PayloadResult::Ok, "FF FF"},
      {FORMAT_DEC, PROTOCOL_RAW, false, U"", PayloadResult::Ok, ""},
      {FORMAT_DEC, PROTOCOL_RAW, false, U"25", PayloadResult::InvalidDec, nullptr},
      {-1, PROTOCOL_RAW, false, U"41", PayloadResult::NoFormat, ""},
  };
  for (const auto& c : cases) {
    ByteList payload;
    // line_feed adds 0A only in ASCII format; the hex and decimal rows show it is ignored there.
    const PayloadResult r = make_payload(c.format, c.protocol, c.line_feed, source_bytes(c.text), payload);
    EXPECT_EQ(r, c.result) << c.format << " " << std::string(c.text.begin(), c.text.end());
    // Rows with a null byte string check only the result, since a failed parse may leave partial
    // bytes in payload.
    if (c.bytes) {
      EXPECT_EQ(to_hex(payload), c.bytes);
    }
  }
}

}  // namespace
