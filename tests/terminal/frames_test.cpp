/*
 * Tests the framing and VMPC encryption of the terminal's protocol objects for the three VMPC
 * variants. build_frame turns a payload into a start byte, the payload length modulo 256, a
 * 16-byte IV in the clear for the variants that use one, and then the encrypted payload.
 * receive_byte and receive_bytes run the receiver's state machine, which waits for the start byte,
 * reads the length and IV, and delivers the decrypted payload once the frame is complete. The IV
 * clock is fixed through set_iv_clock so frames do not depend on real time, and it is reset to
 * nullptr afterwards.
 */
#include "core/terminal/qd_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "core/terminal/vmpc.h"
#include "tests/terminal/test_bytes.h"

using namespace qde::terminal;

namespace {

const ByteList kKey = hex_bytes("96 61 41 0A B7 97 D8 A9 EB 76 7C 21 17 2D F6 C7");
const ByteList kIv = hex_bytes("4B 5C 2F 00 3E 67 F3 95 57 A8 D2 6F 3D A2 B1 55");

// A constant clock makes any change between two IVs come from the protocol object, not from time
// passing.
std::uint32_t fixed_time() { return 1234567u; }

// Any value other than the NIV and KSA variants, including KSA3 itself, gets a KSA3 object.
std::unique_ptr<c_QD_protocol> make_protocol(int protocol) {
  std::unique_ptr<c_QD_protocol> p;
  switch (protocol) {
    case PROTOCOL_VMPC_NIV: p = std::make_unique<QD_vmpc_noiv_prot>(); break;
    case PROTOCOL_VMPC_KSA: p = std::make_unique<QD_vmpc_prot>(); break;
    default: p = std::make_unique<QD_vmpc_ksa3_prot>(); break;
  }
  // Sender and receiver get the same 16-byte key this way, while each object keeps its own cipher
  // and receive state.
  std::memcpy(p->key, kKey.data(), 16);
  return p;
}

// Feeds bytes one at a time the way the terminal does: the list is cleared
// before each byte and what a byte appends is collected.
struct Delivery {
  ByteList bytes;
  int frames = 0;
};
Delivery feed(c_QD_protocol& p, const ByteList& stream) {
  Delivery d;
  ByteList out;
  for (std::uint8_t b : stream) {
    out.clear();
    const int n = p.receive_byte(b, out);
    // What receive_byte returns must equal the number of bytes it appended.
    EXPECT_EQ(n, static_cast<int>(out.size()));
    if (!out.empty()) ++d.frames;
    d.bytes.insert(d.bytes.end(), out.begin(), out.end());
  }
  return d;
}

class Frames : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { set_iv_clock(fixed_time); }
  void TearDown() override { set_iv_clock(nullptr); }
  int protocol() const { return GetParam(); }
  bool has_iv() const { return protocol() != PROTOCOL_VMPC_NIV; }
  // Two bytes for start and length, plus 16 for the IV when the variant sends one.
  std::size_t header() const { return has_iv() ? 18 : 2; }
};

TEST_P(Frames, LayoutOfEmptyAndOversizedPayloads) {
  auto sender = make_protocol(protocol());
  // 0 and 256 both give length byte 0, and 300 gives 44 (300 - 256), so the length byte alone
  // cannot tell these sizes apart.
  for (std::size_t m : {0u, 1u, 255u, 256u, 300u}) {
    ByteList payload(m);
    for (std::size_t i = 0; i < m; ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + 5);
    ByteList frame = payload;
    build_frame(protocol(), *sender, frame);

    ASSERT_EQ(frame.size(), header() + m) << m;
    EXPECT_EQ(frame[0], frame_start_byte(protocol()));
    EXPECT_EQ(frame[1], static_cast<std::uint8_t>(m % 256)) << m;  // 300 -> 44
    if (has_iv()) {
      EXPECT_EQ(0, std::memcmp(&frame[2], sender->iv, 16)) << "IV in the clear";
    }

    // The encrypted part decrypts under a fresh schedule of the same variant.
    ByteList body(frame.begin() + header(), frame.end());
    VmpcCipher c;
    // Running crypt again with a keystream from the same key and IV restores the plaintext; the
    // last flag selects the KSA3 key schedule.
    c.init_key(kKey.data(), 16, sender->iv, 16, has_iv(), protocol() == PROTOCOL_VMPC_KSA3);
    c.crypt(body.data(), body.size());
    EXPECT_EQ(body, payload) << m;
  }
}

TEST_P(Frames, EveryPayloadLengthFrom1To255RoundTrips) {
  std::mt19937 rng(20240611);
  auto sender = make_protocol(protocol());
  auto receiver = make_protocol(protocol());
  // Length 0 is left out because a length byte of 0 makes the receiver expect 256 bytes, as the
  // test below shows.
  for (int m = 1; m <= 255; ++m) {
    ByteList payload(m);
    for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
    ByteList frame = payload;
    build_frame(protocol(), *sender, frame);
    const Delivery d = feed(*receiver, frame);
    ASSERT_EQ(d.bytes, payload) << "length " << m;
    ASSERT_EQ(d.frames, 1);
    // One receiver is reused for all 255 frames, so each frame must leave it back in WAIT_START.
    ASSERT_EQ(receiver->rx_state, c_QD_protocol::WAIT_START);
  }
}

TEST_P(Frames, BytesBeforeTheStartByteAreDropped) {
  auto sender = make_protocol(protocol());
  auto receiver = make_protocol(protocol());
  ByteList payload = hex_bytes("48 65 6C 6C 6F");
  ByteList frame = payload;
  build_frame(protocol(), *sender, frame);

  ByteList stream;
  // Every byte value except the start byte is fed once, and none of them may begin a frame.
  for (int v = 0; v < 256; ++v)
    if (v != frame_start_byte(protocol())) stream.push_back(static_cast<std::uint8_t>(v));
  const Delivery noise = feed(*receiver, stream);
  EXPECT_TRUE(noise.bytes.empty());
  EXPECT_EQ(receiver->rx_state, c_QD_protocol::WAIT_START);
  EXPECT_EQ(feed(*receiver, frame).bytes, payload);
}

// A length byte of 0 announces 256 bytes: they are swallowed, nothing is
// delivered, and the frame after them decodes normally.
TEST_P(Frames, LengthZeroConsumes256BytesAndDeliversNothing) {
  auto sender = make_protocol(protocol());
  auto receiver = make_protocol(protocol());
  // The stream is built by hand: start byte, length 0, the IV for variants that use one, then only
  // 255 of the 256 data bytes, so the state can be checked just before and after the last byte.
  ByteList stream = {frame_start_byte(protocol()), 0x00};
  if (has_iv()) stream.insert(stream.end(), kIv.begin(), kIv.end());
  stream.insert(stream.end(), 255, 0x01);
  EXPECT_TRUE(feed(*receiver, stream).bytes.empty());
  EXPECT_EQ(receiver->rx_state, c_QD_protocol::READ_DATA);

  ByteList out;
  // The 256th byte completes the frame, yet 0 bytes are returned and nothing is delivered.
  EXPECT_EQ(receiver->receive_byte(0x01, out), 0);  // the 256th
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(receiver->rx_state, c_QD_protocol::WAIT_START);

  ByteList frame = hex_bytes("AA BB");
  build_frame(protocol(), *sender, frame);
  EXPECT_EQ(feed(*receiver, frame).bytes, hex_bytes("AA BB"));
}

TEST_P(Frames, ResetDropsAHalfCollectedFrameButKeepsTheKey) {
  auto sender = make_protocol(protocol());
  auto receiver = make_protocol(protocol());
  ByteList frame = hex_bytes("01 02 03");
  build_frame(protocol(), *sender, frame);
  // The first four bytes are the header and two more bytes, IV bytes or for NIV payload bytes, so
  // the receiver is mid-frame when reset is called.
  feed(*receiver, ByteList(frame.begin(), frame.begin() + 4));  // cut off
  receiver->reset();
  EXPECT_EQ(receiver->rx_state, c_QD_protocol::WAIT_START);
  EXPECT_EQ(receiver->data_count, 0);
  EXPECT_EQ(receiver->iv_count, 0);
  EXPECT_EQ(feed(*receiver, frame).bytes, hex_bytes("01 02 03"));
}

// The terminal sends and receives through one protocol object: a Send that
// comes between two reads of an incoming frame, in its IV or in its payload,
// must not change what the frame decrypts to.
TEST_P(Frames, SendInTheMiddleOfAnIncomingFrameLeavesItIntact) {
  auto device = make_protocol(protocol());
  auto terminal = make_protocol(protocol());
  ByteList frame = hex_bytes("10 20 30 40");
  build_frame(protocol(), *device, frame);
  // The splits fall after the start byte, after the fifth IV byte, right after the header and two
  // bytes into the payload; for NIV the header is 2 bytes and the six-byte frame makes 2 + 5 too
  // large.
  for (std::size_t split : {std::size_t{1}, std::size_t{2 + 5}, header(), header() + 2}) {
    if (split >= frame.size()) continue;  // NIV: no IV to split
    const Delivery d = feed(*terminal, ByteList(frame.begin(), frame.begin() + split));
    ByteList sent = hex_bytes("AA");
    // The terminal builds its own frame with the same object that is halfway through receiving the
    // device's frame.
    build_frame(protocol(), *terminal, sent);
    const Delivery rest = feed(*terminal, ByteList(frame.begin() + split, frame.end()));
    EXPECT_EQ(rest.bytes, hex_bytes("10 20 30 40")) << "Send after byte " << split;
    // Nothing may be delivered before the frame is complete.
    EXPECT_TRUE(d.bytes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, Frames,
                         ::testing::Values(PROTOCOL_VMPC_NIV, PROTOCOL_VMPC_KSA,
                                           PROTOCOL_VMPC_KSA3),
                         [](const auto& variant) {
                           // The returned names become the suffixes of the instantiated test
                           // names.
                           switch (variant.param) {
                             case PROTOCOL_VMPC_NIV: return std::string("Niv");
                             case PROTOCOL_VMPC_KSA: return std::string("Ksa");
                             default: return std::string("Ksa3");
                           }
                         });

TEST(FrameBytes, EmptyPayloads) {
  set_iv_clock(fixed_time);
  QD_vmpc_noiv_prot niv;
  ByteList b;
  build_frame(PROTOCOL_VMPC_NIV, niv, b);
  // NIV has no IV, so an empty payload is only its start byte 00 and length 00.
  EXPECT_EQ(to_hex(b), "00 00");

  QD_vmpc_prot ksa;
  b.clear();
  build_frame(PROTOCOL_VMPC_KSA, ksa, b);
  ByteList expected = {0x01, 0x00};
  expected.insert(expected.end(), ksa.iv, ksa.iv + 16);
  EXPECT_EQ(b, expected);
  set_iv_clock(nullptr);
}

TEST(FrameBytes, TwoFramesInTheSameMillisecondCarryDifferentIvs) {
  set_iv_clock(fixed_time);
  QD_vmpc_ksa3_prot p;
  ByteList a = {0x42}, b = {0x42};
  build_frame(PROTOCOL_VMPC_KSA3, p, a);
  build_frame(PROTOCOL_VMPC_KSA3, p, b);
  // Bytes 2 to 17 are the IV and byte 18 is the first ciphertext byte of the same plaintext 0x42.
  // With the clock fixed, only state kept in p can make the two frames differ.
  EXPECT_NE(ByteList(a.begin() + 2, a.begin() + 18), ByteList(b.begin() + 2, b.begin() + 18));
  EXPECT_NE(a[18], b[18]) << "a fresh IV must also change the keystream";
  set_iv_clock(nullptr);
}

TEST(FrameBytes, NonVmpcProtocolsLeaveThePayloadAsItIs) {
  QD_vmpc_prot p;
  // TELNET, RAW and 7 are each checked to return the bytes unchanged.
  for (int protocol : {int{PROTOCOL_TELNET}, int{PROTOCOL_RAW}, 7}) {
    ByteList b = {0xFF, 0x00};
    build_frame(protocol, p, b);
    EXPECT_EQ(to_hex(b), "FF 00");
  }
}

// A frame built by hand from the published test key and IV: the ciphertext of
// four zero bytes is the first four keystream bytes A8 24 79 F5.
TEST(FrameBytes, KsaFrameOfThePublishedVectorDecodes) {
  // Start byte 0x01 marks the KSA variant and 0x04 is the length of the four-byte ciphertext.
  ByteList frame = {0x01, 0x04};
  frame.insert(frame.end(), kIv.begin(), kIv.end());
  for (std::uint8_t b : hex_bytes("A8 24 79 F5")) frame.push_back(b);

  // Unsplit, and split after the 5th IV byte (two reads).
  for (std::size_t split : {frame.size(), std::size_t{2 + 5}}) {
    QD_vmpc_prot p;
    std::memcpy(p.key, kKey.data(), 16);
    ByteList out;
    std::size_t n = receive_bytes(p, frame.data(), split, out);
    // receive_bytes returns the number of bytes delivered, so a call that stops mid-frame returns
    // 0.
    EXPECT_EQ(n, split == frame.size() ? 4u : 0u);
    n += receive_bytes(p, frame.data() + split, frame.size() - split, out);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(to_hex(out), "00 00 00 00") << "split at " << split;
  }

  // The frame holds no byte 0x02, so a KSA3 receiver sees only noise.
  QD_vmpc_ksa3_prot ksa3;
  ByteList out;
  // KSA3 frames start with 0x02, so the whole KSA frame is skipped as bytes before a start byte.
  receive_bytes(ksa3, frame.data(), frame.size(), out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
