// The address vocabulary: the byte-list reader behind every typed address,
// the exact IP and MAC forms, and the text forms.
#include <gtest/gtest.h>

#include <vector>

#include "core/net/address.h"
#include "core/net/byte_list.h"

namespace qde::net {
namespace {

struct ByteListCase {
  const char* text;
  int count;
  int base;
  int converted;
  std::vector<std::uint8_t> bytes;  // the first `converted` output bytes
};

TEST(ParseByteList, Table) {
  const ByteListCase cases[] = {
      {"192.168.0.133", 4, 10, 4, {192, 168, 0, 133}},
      {"192-168-0-133", 4, 10, 4, {192, 168, 0, 133}},         // every separator serves both
      {"192.168.0.133.7", 4, 10, 4, {192, 168, 0, 133}},       // fields beyond count are ignored
      {"192.168.0", 4, 10, 3, {192, 168, 0}},
      {"..10..20:30-40.", 4, 10, 4, {10, 20, 30, 40}},         // runs and ends of separators
      {"300.1.2.3", 4, 10, 4, {44, 1, 2, 3}},                  // low 8 bits, no range test
      {"12x.1.2.3", 4, 10, 4, {12, 1, 2, 3}},                  // trailing characters ignored
      {" 7.8.9.10", 4, 10, 4, {7, 8, 9, 10}},                  // strtoul skips leading blanks
      {"11:22:33:44:55:66", 6, 16, 6, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"11.22.33.44.55.66", 6, 16, 6, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"0x11-aB-0-ff-1-2", 6, 16, 6, {0x11, 0xAB, 0, 0xFF, 1, 2}},
      {"11:22:zz:44:55:66", 6, 16, 2, {0x11, 0x22}},           // stops at the first field without digits
      {"", 6, 16, 0, {}},
      {"---", 6, 16, 0, {}},
  };
  for (const auto& c : cases) {
    std::uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(parse_byte_list(c.text, out, c.count, c.base), c.converted) << c.text;
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.converted), c.bytes) << c.text;
  }
}

TEST(ParseByteList, FieldWithoutDigitsLeavesItsByteAloneAndIsNotCounted) {
  std::uint8_t out[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(parse_byte_list("11:22:zz", out, 6, 16), 2);
  EXPECT_EQ(out[1], 0x22);
  EXPECT_EQ(out[2], 9);  // only converted fields are stored
  EXPECT_EQ(out[3], 9);
}

TEST(ParseAddress, ExactFieldCounts) {
  EXPECT_EQ(parse_ipv4("10.9.0.2"), (Ipv4{10, 9, 0, 2}));
  EXPECT_EQ(parse_ipv4("10-9-0-2"), (Ipv4{10, 9, 0, 2}));
  EXPECT_EQ(parse_ipv4("10.9.0"), std::nullopt);      // three fields are not an address
  EXPECT_EQ(parse_ipv4("10.9.x.2"), std::nullopt);    // a field without digits ends the list
  EXPECT_EQ(parse_ipv4(""), std::nullopt);
  EXPECT_EQ(parse_mac("00:1a:b6:02:03:04"), (Mac{0x00, 0x1a, 0xb6, 0x02, 0x03, 0x04}));
  EXPECT_EQ(parse_mac("00-1A-B6-02-03-04"), (Mac{0x00, 0x1a, 0xb6, 0x02, 0x03, 0x04}));
  EXPECT_EQ(parse_mac("00:1a:b6:02:03"), std::nullopt);
}

TEST(AddressText, DottedDecimalAndLowerCaseHexPairs) {
  EXPECT_EQ(to_string(Ipv4{0, 0, 0, 0}), "0.0.0.0");
  EXPECT_EQ(to_string(Ipv4{255, 255, 255, 255}), "255.255.255.255");
  EXPECT_EQ(to_string(Mac{0x00, 0x1a, 0xb6, 0x0f, 0xff, 0x01}), "00:1a:b6:0f:ff:01");
  // The text forms read back as the same addresses.
  EXPECT_EQ(parse_ipv4(to_string(Ipv4{192, 168, 0, 133})), (Ipv4{192, 168, 0, 133}));
  EXPECT_EQ(parse_mac(to_string(Mac{0xfe, 0, 1, 0x10, 0xab, 0xcd})), (Mac{0xfe, 0, 1, 0x10, 0xab, 0xcd}));
}

}  // namespace
}  // namespace qde::net
