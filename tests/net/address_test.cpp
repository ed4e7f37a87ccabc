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
  int good;                         // fields good before the first bad one
  bool complete;                    // exactly `count` good fields and nothing else
  std::vector<std::uint8_t> bytes;  // the first `good` output bytes
};

TEST(ParseByteList, Table) {
  const ByteListCase cases[] = {
      {"192.168.0.133", 4, 10, 4, true, {192, 168, 0, 133}},
      {"192-168-0-133", 4, 10, 4, true, {192, 168, 0, 133}},      // every separator serves both
      {"..10..20:30-40.", 4, 10, 4, true, {10, 20, 30, 40}},      // runs and ends of separators
      {" 7.8.9.10\n", 4, 10, 4, true, {7, 8, 9, 10}},              // blanks around the whole text
      {"0.0.0.255", 4, 10, 4, true, {0, 0, 0, 255}},
      {"192.168.0", 4, 10, 3, false, {192, 168, 0}},             // too few
      {"192.168.0.133.7", 4, 10, 4, false, {192, 168, 0, 133}},  // one field too many
      {"10.9.0.256", 4, 10, 3, false, {10, 9, 0}},                // above 255 (it once became 0)
      {"10.9.0.258", 4, 10, 3, false, {10, 9, 0}},
      {"99999999999999999999.1.1.1", 4, 10, 0, false, {}},       // no wrap-around either
      {"12x.1.2.3", 4, 10, 0, false, {}},                         // a character after the digits
      {"1.2.3.4 ", 4, 10, 4, true, {1, 2, 3, 4}},
      {"1.2. 3.4", 4, 10, 2, false, {1, 2}},                      // a blank inside is not a separator
      {"+1.2.3.4", 4, 10, 0, false, {}},                          // no signs
      {"1.2.3.0x4", 4, 10, 3, false, {1, 2, 3}},                  // hexadecimal only for a MAC
      {"11:22:33:44:55:66", 6, 16, 6, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"11.22.33.44.55.66", 6, 16, 6, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"0x11-aB-0-ff-1-2", 6, 16, 6, true, {0x11, 0xAB, 0, 0xFF, 1, 2}},
      {"0011:22:33:44:55:66", 6, 16, 6, true, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},  // leading zeros
      {"100:1a:b6:00:00:01", 6, 16, 0, false, {}},                // above 0xFF (it once became 00)
      {"11:22:zz:44:55:66", 6, 16, 2, false, {0x11, 0x22}},
      {"11:22:33:44:55:66:77", 6, 16, 6, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"11:22:33:44:55:6g", 6, 16, 5, false, {0x11, 0x22, 0x33, 0x44, 0x55}},
      {"0x:1:2:3:4:5", 6, 16, 0, false, {}},                      // a prefix without digits
      {"", 6, 16, 0, false, {}},
      {"---", 6, 16, 0, false, {}},
  };
  for (const auto& c : cases) {
    std::uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const ByteListParse r = parse_byte_list(c.text, out, c.count, c.base);
    EXPECT_EQ(r.good_fields, c.good) << c.text;
    EXPECT_EQ(r.complete, c.complete) << c.text;
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.good), c.bytes) << c.text;
    // Nothing is written beyond the good fields.
    for (int i = c.good; i < 6; ++i) EXPECT_EQ(out[i], 0xEE) << c.text << " byte " << i;
  }
}

TEST(Network, PrefixesOnEitherSideOfByteBoundaries) {
  const struct {
    Ipv4 ip;
    int prefix;
    Ipv4 network;
    Ipv4 broadcast;
  } cases[] = {
      {{10, 9, 0, 77}, 24, {10, 9, 0, 0}, {10, 9, 0, 255}},
      {{10, 9, 200, 77}, 23, {10, 9, 200, 0}, {10, 9, 201, 255}},
      {{10, 9, 201, 77}, 23, {10, 9, 200, 0}, {10, 9, 201, 255}},
      {{192, 168, 7, 9}, 32, {192, 168, 7, 9}, {192, 168, 7, 9}},
      {{192, 168, 7, 9}, 0, {0, 0, 0, 0}, {255, 255, 255, 255}},
      {{172, 31, 255, 1}, 12, {172, 16, 0, 0}, {172, 31, 255, 255}},
      {{10, 255, 1, 2}, 9, {10, 128, 0, 0}, {10, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(network_of(c.ip, c.prefix), c.network) << to_string(c.ip) << "/" << c.prefix;
    EXPECT_EQ(broadcast_of(c.ip, c.prefix), c.broadcast) << to_string(c.ip) << "/" << c.prefix;
  }
  EXPECT_TRUE(same_network({10, 9, 0, 2}, {10, 9, 0, 1}, 24));
  EXPECT_FALSE(same_network({10, 8, 0, 77}, {10, 9, 0, 1}, 24));
  EXPECT_TRUE(same_network({10, 8, 0, 77}, {10, 9, 0, 1}, 14));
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
  EXPECT_EQ(parse_mac("00:1a:b6:02:03:04:05"), std::nullopt);  // one field too many
  EXPECT_EQ(parse_ipv4("10.9.0.258"), std::nullopt);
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
