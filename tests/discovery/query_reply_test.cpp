// Reply validation and record filling of the broadcast device query.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "core/discovery/query_reply.h"

namespace qde::discovery {
namespace {

const net::Ipv4 kSource{10, 9, 0, 2};
const net::Mac kArpMac{0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0xee};

// A reply of `len` bytes with the usual fields at their offsets; the checksum
// makes the 8-bit sum of the whole packet 0.
std::vector<uint8_t> MakeReply(size_t len, uint8_t board_type = 1, const char* title = "Lab device") {
  std::vector<uint8_t> p(len, 0);
  p[0] = 0xFE;
  p[1] = static_cast<uint8_t>(len);
  p[2] = 0x02;
  const uint8_t fields[] = {board_type, 0x07,                                // board type, id
                            192, 168, 0, 99,                                 // client address
                            0x00, 0x1a, 0xb6, 0x00, 0x12, 0x34,              // MAC
                            0x02, 0x01, 0x00, 0x00};                         // version 258
  for (size_t i = 0; i < sizeof fields && 3 + i < len - 1; ++i) p[3 + i] = fields[i];
  for (size_t i = 0; title[i] && 19 + i < len - 1; ++i) p[19 + i] = static_cast<uint8_t>(title[i]);
  p[len - 1] = 0;
  p[len - 1] = static_cast<uint8_t>(-std::accumulate(p.begin(), p.end(), 0u));
  return p;
}

void Resum(std::vector<uint8_t>& p) {
  const size_t len = p[1];
  p[len - 1] = 0;
  p[len - 1] = static_cast<uint8_t>(-std::accumulate(p.begin(), p.begin() + len, 0u));
}

struct Arp {
  bool known = true;
  int calls = 0;
  ArpLookup fn() {
    return [this](const net::Ipv4& ip, net::Mac& mac) {
      ++calls;
      EXPECT_EQ(ip, kSource);
      if (known) mac = kArpMac;
      return known;
    };
  }
};

TEST(QueryReply, QueryPacketSumsToZeroButIsNotAReply) {
  uint8_t sum = 0;
  for (uint8_t b : kQueryPacket) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
  EXPECT_FALSE(is_valid_reply(kQueryPacket.data(), kQueryPacket.size()));  // tag 0xFF
}

TEST(QueryReply, DropsMalformedReplies) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t received;  // 0: all the bytes
  };
  auto with = [](std::vector<uint8_t> p, size_t at, uint8_t value, bool resum = true) {
    p[at] = value;
    if (resum) Resum(p);
    return p;
  };
  auto off_by_one = MakeReply(16);
  off_by_one[15]++;
  const Case cases[] = {
      {"three bytes", {0xFE, 0x03, 0x02}, 0},
      {"wrong tag", with(MakeReply(16), 0, 0xFD), 0},
      {"query tag", with(MakeReply(16), 0, 0xFF), 0},
      {"wrong command", with(MakeReply(16), 2, 0x03), 0},
      {"checksum off by one", off_by_one, 0},
      {"length byte 3", {0xFE, 0x03, 0x02, 0xFD}, 0},
      {"length byte 0", {0xFE, 0x00, 0x02, 0x00}, 0},
      // The length byte promises more than arrived: nothing may be read past
      // the datagram, even though the buffer behind it holds a good checksum.
      {"length beyond the datagram", MakeReply(84), 60},
      {"length one beyond", MakeReply(16), 15},
  };
  for (const Case& c : cases) {
    const size_t n = c.received ? c.received : c.bytes.size();
    EXPECT_FALSE(is_valid_reply(c.bytes.data(), n)) << c.what;
    Arp arp;
    EXPECT_FALSE(parse_query_reply(c.bytes.data(), n, kSource, arp.fn())) << c.what;
    EXPECT_EQ(arp.calls, 0) << c.what;
  }
}

TEST(QueryReply, FillsTheFieldsTheLengthCarries) {
  struct Case {
    size_t len;
    uint8_t board_type;
    bool arp_known;
    uint8_t boardId;
    net::Ipv4 client;
    net::Mac mac;
    int32_t version;
    const char* title;
  };
  const net::Ipv4 kClient{192, 168, 0, 99}, kNone{};
  const net::Mac kPacketMac{0x00, 0x1a, 0xb6, 0x00, 0x12, 0x34}, kZero{};
  const Case cases[] = {
      // Bare frame: nothing but the source address; the MAC comes from ARP.
      {4, 1, true, 0, kNone, kArpMac, 0, ""},
      {5, 1, true, 0, kNone, kArpMac, 0, ""},     // board type only
      {6, 1, true, 0x07, kNone, kArpMac, 0, ""},  // and the board id
      {9, 1, true, 0x07, kNone, kArpMac, 0, ""},  // client address would overlap the checksum
      // Short form: board names by type; MAC by ARP, all zero when unknown.
      {10, 0, true, 0x07, kClient, kArpMac, 0, "Stellaris RDK-BLDC"},
      {10, 1, true, 0x07, kClient, kArpMac, 0, "Stellaris RDK-STEPPER"},
      {10, 2, false, 0x07, kClient, kZero, 0, "Stellaris RDK-ACIM"},
      {10, 7, true, 0x07, kClient, kArpMac, 0, ""},
      {11, 1, true, 0x07, kClient, kArpMac, 0, ""},  // not 10: no board name
      {15, 1, false, 0x07, kClient, kZero, 0, ""},   // MAC would overlap the checksum
      // 16 bytes: MAC from the packet, no version, no title.
      {16, 1, false, 0x07, kClient, kPacketMac, 0, ""},
      {20, 1, false, 0x07, kClient, kPacketMac, 258, ""},
      {83, 1, false, 0x07, kClient, kPacketMac, 258, ""},  // title would overlap the checksum
      {84, 1, false, 0x07, kClient, kPacketMac, 258, "Lab device"},
      {200, 1, false, 0x07, kClient, kPacketMac, 258, "Lab device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("len " + std::to_string(c.len) + " board type " + std::to_string(c.board_type));
    auto bytes = MakeReply(c.len, c.board_type);
    Arp arp;
    arp.known = c.arp_known;
    auto r = parse_query_reply(bytes.data(), bytes.size(), kSource, arp.fn());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ipAddress, kSource);
    EXPECT_EQ(r->boardType, c.len > 4 ? c.board_type : 0);
    EXPECT_EQ(r->boardId, c.boardId);
    EXPECT_EQ(r->clientAddress, c.client);
    EXPECT_EQ(r->macAddress, c.mac);
    EXPECT_EQ(arp.calls, c.len <= 15 ? 1 : 0);
    EXPECT_EQ(r->version, c.version);
    EXPECT_STREQ(r->title.data(), c.title);
  }
}

TEST(QueryReply, TitleIsCutAt63Characters) {
  std::string title(70, 'x');
  for (size_t i = 0; i < title.size(); ++i) title[i] = static_cast<char>('A' + i % 26);
  auto bytes = MakeReply(100, 1, title.c_str());
  auto r = parse_query_reply(bytes.data(), bytes.size(), kSource, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(r->title.data()), title.substr(0, 63));
  EXPECT_EQ(row_from_reply(*r).name, title.substr(0, 63));
}

TEST(QueryReply, TrailingBytesBeyondTheLengthAreIgnored) {
  auto bytes = MakeReply(16);
  bytes.resize(40, 0x55);
  auto r = parse_query_reply(bytes.data(), bytes.size(), kSource, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, 0);
  EXPECT_STREQ(r->title.data(), "");
}

TEST(QueryReply, RowTexts) {
  QueryReply r;
  r.ipAddress = {192, 168, 0, 20};
  r.macAddress = {0x00, 0x1a, 0xB6, 0x0f, 0xa0, 0xff};
  r.version = 258;
  std::strcpy(r.title.data(), "Pump room \xc3\xa9");  // UTF-8 passes through
  DeviceRow row = row_from_reply(r);
  EXPECT_EQ(row.name, "Pump room \xc3\xa9");
  EXPECT_EQ(row.ip, "192.168.0.20");
  EXPECT_EQ(row.mac, "00:1a:b6:0f:a0:ff");
  EXPECT_EQ(row.firmware, "258");

  r.version = -2;
  r.ipAddress = {255, 0, 10, 1};
  std::strcpy(r.title.data(), "bad \xff\xfe title");  // not UTF-8: empty name
  row = row_from_reply(r);
  EXPECT_EQ(row.name, "");
  EXPECT_EQ(row.ip, "255.0.10.1");
  EXPECT_EQ(row.firmware, "-2");
}

}  // namespace
}  // namespace qde::discovery
