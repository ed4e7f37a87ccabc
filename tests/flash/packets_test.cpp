// The flash utility's packets, byte for byte.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/flash/bootp.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"

namespace qde::flash {
namespace {

// Device address shared by every test here; flipping one of its bits gives an address that must
// not match.
const net::Mac kMac{0x00, 0x1a, 0xb6, 0x02, 0x03, 0x04};

// The expected layout is 6 bytes of 0xAA and then four copies of the MAC, so 6 + 4 × 6 = 30 bytes.
TEST(MagicPacket, SixAaThenTheMacFourTimes) {
  const auto p = build_magic_packet(kMac);
  ASSERT_EQ(p.size(), 30u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0xAA);
  for (int copy = 0; copy < 4; ++copy)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p[6 + copy * 6 + i], kMac[i]);
  EXPECT_TRUE(is_magic_packet_for(p.data(), p.size(), kMac));
  // The same bytes cut to 29 must be refused, so a truncated datagram never counts as a wake-up
  // for this device.
  EXPECT_FALSE(is_magic_packet_for(p.data(), 29, kMac));
  net::Mac other = kMac;
  other[5] ^= 1;
  EXPECT_FALSE(is_magic_packet_for(p.data(), p.size(), other));
}

// Starts from a well-formed request and overwrites only the op, htype and hlen header bytes, so
// each table case differs from a valid request in a single field.
BootpMessage request_with(std::uint8_t op, std::uint8_t htype, std::uint8_t hlen, const net::Mac& mac,
                          const char* sname) {
  BootpMessage r = build_boot_request(mac, 0x12345678, sname);
  r[bootp::kOp] = op;
  r[bootp::kHtype] = htype;
  r[bootp::kHlen] = hlen;
  return r;
}

// A request is accepted only with op 1, htype 1, hlen 6, the device's own MAC and the expected
// server name. The name is compared without regard to case and must match its length exactly, as
// the longer, shorter and empty names show.
TEST(Bootp, RequestAcceptance) {
  net::Mac other = kMac;
  // Changing only the first byte is enough for the device check to fail.
  other[0] = 0x02;
  struct Case {
    const char* what;
    BootpMessage request;
    bool accepted;
  } cases[] = {
      {"boot loader request", request_with(1, 1, 6, kMac, "stellaris"), true},
      {"server name in capitals", request_with(1, 1, 6, kMac, "STELLARIS"), true},
      {"mixed case", request_with(1, 1, 6, kMac, "StellarIS"), true},
      {"a reply, not a request", request_with(2, 1, 6, kMac, "stellaris"), false},
      {"not Ethernet", request_with(1, 6, 6, kMac, "stellaris"), false},
      {"wrong address length", request_with(1, 1, 8, kMac, "stellaris"), false},
      {"another device", request_with(1, 1, 6, other, "stellaris"), false},
      {"another server name", request_with(1, 1, 6, kMac, "other"), false},
      {"longer name", request_with(1, 1, 6, kMac, "stellaris2"), false},
      {"shorter name", request_with(1, 1, 6, kMac, "stellari"), false},
      {"no server name", request_with(1, 1, 6, kMac, ""), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_boot_request_for(c.request, kMac), c.accepted) << c.what;
}

TEST(Bootp, ReplyChangesOnlyOpYiaddrSiaddrAndFile) {
  BootpMessage request = build_boot_request(kMac, 0xCAFEF00D, "stellaris");
  // Fills the vendor area with the low byte of each index, so a reply that shifted or cleared any
  // of those bytes would show up in the comparison below.
  for (std::size_t i = bootp::kVend; i < kBootpSize; ++i) request[i] = static_cast<std::uint8_t>(i);
  request[bootp::kFile + 20] = 0x77;  // beyond "firmware.bin\0": left as it was
  const net::Ipv4 device{10, 9, 0, 2}, server{10, 9, 0, 1};
  const BootpMessage reply = build_boot_reply(request, device, server);
  for (std::size_t i = 0; i < kBootpSize; ++i) {
    // Skips the bytes the reply may rewrite: op, the 8 bytes from yiaddr through siaddr, and the
    // 13 bytes of "firmware.bin" with its terminating zero.
    if (i == bootp::kOp || (i >= bootp::kYiaddr && i < bootp::kSiaddr + 4) ||
        (i >= bootp::kFile && i <= bootp::kFile + 12))
      continue;
    EXPECT_EQ(reply[i], request[i]) << "byte " << i;
  }
  EXPECT_EQ(reply[bootp::kOp], 2);
  // Offsets 16 to 24 are the standard BOOTP yiaddr and siaddr fields, so the two addresses must
  // appear there in network order.
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 16, reply.begin() + 24),
            (std::vector<std::uint8_t>{10, 9, 0, 2, 10, 9, 0, 1}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + bootp::kFile)), "firmware.bin");

  BootReply parsed;
  ASSERT_TRUE(parse_boot_reply(reply.data(), reply.size(), 0xCAFEF00D, kMac, &parsed));
  EXPECT_EQ(parsed.your_ip, device);
  EXPECT_EQ(parsed.server_ip, server);
  EXPECT_EQ(parsed.file, "firmware.bin");
  // A transaction id that differs by one is refused, so replies to another request are ignored.
  EXPECT_FALSE(parse_boot_reply(reply.data(), reply.size(), 0xCAFEF00E, kMac, &parsed));
  // A datagram that ends before the vendor area is refused even though its fixed header is
  // complete.
  EXPECT_FALSE(parse_boot_reply(reply.data(), bootp::kVend - 1, 0xCAFEF00D, kMac, &parsed));
}

TEST(Bootp, ShortDatagramReadsAsZeroBeyondItsEnd) {
  std::vector<std::uint8_t> datagram(120, 0x55);
  // The 120 bytes given are copied and the rest of the kBootpSize message is zero-filled.
  const BootpMessage m = bootp_from_datagram(datagram.data(), datagram.size());
  for (std::size_t i = 0; i < kBootpSize; ++i) EXPECT_EQ(m[i], i < 120 ? 0x55 : 0) << i;
  std::vector<std::uint8_t> tiny{1, 1, 6};
  // Op, htype and hlen are right here, but the zero-filled MAC and server name cannot match, so
  // the request is refused.
  EXPECT_FALSE(is_boot_request_for(bootp_from_datagram(tiny.data(), tiny.size()), kMac));
}

struct DataCase {
  std::uint32_t image_size;
  std::uint32_t block;
  std::size_t payload;  // expected payload bytes
};

// Block b carries min(512, size − (b − 1) × 512) bytes. For example, 1000 bytes in block 2 gives
// 1000 − 512 = 488. An image that ends on a block boundary, such as 512 or 1024 bytes, gets a
// final empty block.
TEST(Tftp, DataBlocks) {
  const DataCase cases[] = {
      {0, 1, 0},       {1, 1, 1},       {511, 1, 511},   {512, 1, 512}, {512, 2, 0},
      {513, 2, 1},     {1000, 2, 488},  {1024, 2, 512},  {1024, 3, 0},
  };
  std::vector<std::uint8_t> image(2048);
  // Fills the image with 0, 1, …, 255 repeating, so every payload byte shows which offset it came
  // from.
  std::iota(image.begin(), image.end(), 0);
  for (const auto& c : cases) {
    std::uint8_t out[kTftpMaxDataPacket];
    const std::size_t n = build_data_packet(image.data(), c.image_size, c.block, out);
    ASSERT_EQ(n, c.payload + 4) << c.image_size << "/" << c.block;
    // The header is the DATA opcode 3 and the block number, both big-endian. Every block in this
    // table is below 256, so the high byte is 0.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], c.block);
    EXPECT_TRUE(std::equal(out + 4, out + n, image.begin() + (c.block - 1) * 512));
  }
}

TEST(Tftp, BlockNumberWrapsOnTheWire) {
  std::vector<std::uint8_t> image(1);
  std::uint8_t out[kTftpMaxDataPacket];
  // Block 0x10002 goes out as its low 16 bits, 0x0002, and an ACK carrying 2 is taken as the
  // acknowledgement of 0x10002.
  build_data_packet(image.data(), 1, 0x10002, out);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 2);
  const std::uint8_t ack[] = {0, 4, 0, 2};
  EXPECT_TRUE(is_ack_for(ack, 4, 0x10002));
}

// The count is size / 512 + 1, so an exact multiple gets an extra empty block. For example,
// 0xFFFFFFFF gives 8388607 + 1 = 8388608, which needs the 64-bit result.
TEST(Tftp, BlockCountAndLastBlock) {
  struct {
    std::uint32_t size;
    std::uint64_t blocks;
  } cases[] = {{0, 1}, {1, 1}, {511, 1}, {512, 2}, {513, 2}, {1024, 3}, {0xFFFFFFFF, 8388608}};
  for (const auto& c : cases) {
    EXPECT_EQ(tftp_block_count(c.size), c.blocks) << c.size;
    EXPECT_TRUE(is_last_block(static_cast<std::uint32_t>(c.blocks), c.size)) << c.size;
    EXPECT_FALSE(is_last_block(static_cast<std::uint32_t>(c.blocks - 1), c.size)) << c.size;
  }
}

// The percentage is bytes sent × 100 / size, truncated. For example, block 1 of 1000 gives 512 ×
// 100 / 1000 = 51.2, which becomes 51, and block 40000 of 100 MiB gives 19.53, which becomes 19.
TEST(Tftp, ProgressPercent) {
  struct {
    std::uint32_t block, size;
    int percent;
  } cases[] = {
      {1, 1000, 51},
      {1, 1024, 50},
      {2, 1024, 100},
      {1, 512, 100},
      {1, 0, 100},                    // the single empty block: no division by the zero length
      {40000, 100u << 20, 19},        // 32-bit arithmetic would overflow here
      {8000000, 4095u << 20, 95},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_percent(c.block, c.size), c.percent) << c.block << "/" << c.size;
}

TEST(Tftp, AckMatchingAndRequests) {
  const std::uint8_t ack5[] = {0, 4, 0, 5};
  EXPECT_TRUE(is_ack_for(ack5, 4, 5));
  EXPECT_FALSE(is_ack_for(ack5, 4, 4));  // stale
  EXPECT_FALSE(is_ack_for(ack5, 3, 5));  // too short
  const std::uint8_t data5[] = {0, 3, 0, 5};
  EXPECT_FALSE(is_ack_for(data5, 4, 5));
  // A high byte of 1 makes the block 261, not 5, so all 16 bits of the block number are compared.
  const std::uint8_t ack_hi[] = {0, 4, 1, 5};
  EXPECT_FALSE(is_ack_for(ack_hi, 4, 5));

  const auto rrq = build_request(kRrq, "firmware.bin");
  EXPECT_TRUE(is_read_request(rrq.data(), rrq.size()));
  EXPECT_TRUE(is_read_request(rrq.data(), 2));  // name and mode are not examined
  EXPECT_FALSE(is_read_request(rrq.data(), 1));
  const auto wrq = build_request(kWrq, "firmware.bin");
  EXPECT_FALSE(is_read_request(wrq.data(), wrq.size()));
  // The length 19 is needed because the expected text has embedded zeros: 12 name bytes, a zero,
  // "octet" and a zero.
  EXPECT_EQ(std::string(rrq.begin() + 2, rrq.end()), std::string("firmware.bin\0octet\0", 19));
}

// Each error packet is 4 header bytes, the message and one zero: 4 + 22 + 1 = 27 and 4 + 19 + 1 =
// 24, as checked below.
TEST(Tftp, ServerErrorsAreFixedPackets) {
  struct {
    std::vector<std::uint8_t> packet;
    std::uint16_t code;
    std::string message;
  } cases[] = {
      {[] { const auto e = build_only_rrq_error(); return std::vector<std::uint8_t>(e.begin(), e.end()); }(), 4,
       "Only RRQ is supported!"},
      {[] { const auto e = build_unknown_tid_error(); return std::vector<std::uint8_t>(e.begin(), e.end()); }(), 5,
       "Unknown transfer ID"},
  };
  for (const auto& c : cases) {
    // Opcode, code, the text and its zero byte, nothing more.
    std::vector<std::uint8_t> expected{0, 5, 0, static_cast<std::uint8_t>(c.code)};
    expected.insert(expected.end(), c.message.begin(), c.message.end());
    expected.push_back(0);
    EXPECT_EQ(c.packet, expected) << c.message;
    EXPECT_TRUE(is_error_packet(c.packet.data(), c.packet.size()));
    TftpPacket p;
    ASSERT_TRUE(parse_tftp_packet(c.packet.data(), c.packet.size(), &p));
    EXPECT_EQ(p.opcode, kError);
    EXPECT_EQ(p.error_code, c.code);
    EXPECT_EQ(p.error_message, c.message);
  }
  EXPECT_EQ(kOnlyRrqErrorSize, 27u);
  EXPECT_EQ(kUnknownTidErrorSize, 24u);
  const std::uint8_t ack[] = {0, 4, 0, 5};
  EXPECT_FALSE(is_error_packet(ack, sizeof ack));
  // A single byte cannot hold the two-byte opcode, so it is not an error packet.
  EXPECT_FALSE(is_error_packet(ack + 1, 1));
}

TEST(Tftp, ParseRejectsShortOversizedAndUnknown) {
  // The buffer is zero-filled and only the low opcode byte is set, giving a DATA packet for block
  // 0 that is one byte over the largest allowed size.
  std::vector<std::uint8_t> data(kTftpMaxDataPacket + 1, 0);
  data[1] = kData;
  TftpPacket p;
  EXPECT_FALSE(parse_tftp_packet(data.data(), data.size(), &p));
  // At exactly kTftpMaxDataPacket the packet parses, with its payload being everything after the
  // 4-byte header.
  EXPECT_TRUE(parse_tftp_packet(data.data(), kTftpMaxDataPacket, &p));
  EXPECT_EQ(p.payload_size, 512u);
  // Three bytes are shorter than any header and are refused.
  EXPECT_FALSE(parse_tftp_packet(data.data(), 3, &p));
  // Opcode 9 is not a known TFTP opcode, so even a complete header is refused.
  data[1] = 9;
  EXPECT_FALSE(parse_tftp_packet(data.data(), 4, &p));
  // An error message without its zero byte stops at the datagram's end.
  const std::uint8_t error[] = {0, 5, 0, 1, 'a', 'b'};
  ASSERT_TRUE(parse_tftp_packet(error, sizeof error, &p));
  EXPECT_EQ(p.error_message, "ab");
}

}  // namespace
}  // namespace qde::flash
