/*
 * Checks the VMPC stream cipher and its IV generator through free functions that share one global
 * cipher state: each vmpc_init_key call resets that state, and later vmpc_crypt calls continue its
 * keystream. The keystream tests encrypt zero bytes, so the output is the keystream itself. The IV
 * tests fix the clock through set_iv_clock and set iv_counter directly, so every make_iv result is
 * fully determined.
 */
#include "core/terminal/vmpc.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/terminal/test_bytes.h"

using namespace qde::terminal;

namespace {

const ByteList kKey = hex_bytes("96 61 41 0A B7 97 D8 A9 EB 76 7C 21 17 2D F6 C7");
const ByteList kIv = hex_bytes("4B 5C 2F 00 3E 67 F3 95 57 A8 D2 6F 3D A2 B1 55");

// The published VMPC test vectors: the key schedule with key then IV (KSA)
// and with key, IV, key (KSA3), each followed by one keystream run of 102400
// bytes.
TEST(Vmpc, KeystreamMatchesPublishedVectors) {
  const struct {
    bool ksa3;
    std::size_t offset;
    const char* bytes;
  } expected[] = {
      {false, 0, "A8 24 79 F5"},      {false, 252, "B8 FC 66 A4"},
      {false, 1020, "E0 56 40 A5"},   {false, 102396, "81 CA 49 9A"},
      {true, 0, "B6 EB AE FE"},       {true, 252, "48 17 24 73"},
      {true, 1020, "1D AE C3 5A"},    {true, 102396, "1D A7 E1 DC"},
  };
  for (bool ksa3 : {false, true}) {
    ASSERT_EQ(vmpc_init_key(kKey.data(), 16, kIv.data(), 16, true, ksa3), 0);
    // The buffer is zero-filled so the XOR leaves the raw keystream, and one 102400-byte call
    // covers the largest offset checked, 102396, plus its 4 bytes.
    ByteList stream(102400, 0);
    vmpc_crypt(stream.data(), stream.size());
    for (const auto& e : expected) {
      if (e.ksa3 != ksa3) continue;
      ByteList got(stream.begin() + e.offset, stream.begin() + e.offset + 4);
      EXPECT_EQ(to_hex(got), e.bytes) << (ksa3 ? "KSA3" : "KSA") << " offset " << e.offset;
    }
  }
}

TEST(Vmpc, CryptIsItsOwnInverseAndRestartsAtEveryKeySchedule) {
  ByteList plain(1000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
  ByteList data = plain;
  for (bool ksa3 : {false, true}) {
    vmpc_init_key(kKey.data(), 16, kIv.data(), 16, true, ksa3);
    vmpc_crypt(data.data(), data.size());
    EXPECT_NE(data, plain);
    // Rekeying restarts the keystream at its first byte, so the second XOR cancels the first;
    // without it the second pass would use later keystream bytes and the data would not come back.
    vmpc_init_key(kKey.data(), 16, kIv.data(), 16, true, ksa3);
    vmpc_crypt(data.data(), data.size());
    EXPECT_EQ(data, plain);
  }
}

// Each schedule gives its own keystream: key only, key+IV, key+IV+key.
TEST(Vmpc, TheThreeSchedulesDiffer) {
  ByteList a(16, 0), b(16, 0), c(16, 0);
  vmpc_init_key(kKey.data(), 16, kIv.data(), 16, false, false);
  vmpc_crypt(a.data(), a.size());
  vmpc_init_key(kKey.data(), 16, kIv.data(), 16, true, false);
  vmpc_crypt(b.data(), b.size());
  vmpc_init_key(kKey.data(), 16, kIv.data(), 16, true, true);
  vmpc_crypt(c.data(), c.size());
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  // Without the IV flag, the KSA3 flag changes nothing.
  ByteList d(16, 0);
  vmpc_init_key(kKey.data(), 16, kIv.data(), 16, false, true);
  vmpc_crypt(d.data(), d.size());
  EXPECT_EQ(a, d);
}

TEST(Vmpc, KeyAndIvLengthsOutside16To64AreRefusedAndLeaveTheStateAlone) {
  const ByteList long_buf(65, 0x5A);
  const struct {
    int key_length, iv_length;
    bool use_iv;
    int result;
  } cases[] = {
      {16, 16, true, 0},  {64, 64, true, 0},  {15, 16, true, 1}, {65, 16, true, 1},
      {16, 15, true, 1},  {16, 65, true, 1},
      {16, 0, false, 1},  // the IV length is checked even when no IV is used
      {40, 33, false, 0},
  };
  for (const auto& c : cases) {
    VmpcCipher cipher;
    // Filling the object with 0xA5 first makes any partial write by a refused init_key show up in
    // the memcmp below.
    std::memset(&cipher, 0xA5, sizeof cipher);
    const VmpcCipher before = cipher;
    EXPECT_EQ(cipher.init_key(long_buf.data(), c.key_length, long_buf.data(), c.iv_length,
                              c.use_iv, false),
              c.result)
        << c.key_length << "/" << c.iv_length;
    if (c.result != 0) {
      EXPECT_EQ(std::memcmp(&cipher, &before, sizeof cipher), 0);
    }
  }
}

// With t = 0x01020304, the third IV word reads 04 03 02 01 and 3t = 0x0306090C reads 0C 09 06 03.
std::uint32_t fixed_time() { return 0x01020304u; }

struct FixedClock : ::testing::Test {
  void SetUp() override { set_iv_clock(fixed_time); }
  void TearDown() override { set_iv_clock(nullptr); }
};

TEST_F(FixedClock, FirstIvAfterStartAndTheWordsOfTheIv) {
  // Each make_iv adds 0x0CCBA617 to the counter before using it: from 0 the first word is 17 A6 CB
  // 0C, and the next call gives 0x19974C2E, which reads 2E 4C 97 19.
  iv_counter = 0;  // as at program start
  std::uint8_t iv[16];
  make_iv(iv);
  // counter, counter*t*17, t, 3t, each little-endian
  EXPECT_EQ(to_hex(ByteList(iv, iv + 16)),
            "17 A6 CB 0C 1C B3 3C 8E 04 03 02 01 0C 09 06 03");

  // Same millisecond, next IV: only the counter words move.
  std::uint8_t next[16];
  make_iv(next);
  EXPECT_EQ(to_hex(ByteList(next, next + 4)), "2E 4C 97 19");
  EXPECT_NE(std::memcmp(iv, next, 16), 0);
  // Bytes 8 to 15 depend only on the clock, so they match while the clock stays fixed.
  EXPECT_EQ(std::memcmp(iv + 8, next + 8, 8), 0);
}

TEST_F(FixedClock, CounterWrapsModulo2To32) {
  // 0xFFFFFFFF + 0x0CCBA617 wraps to 0x0CCBA616, which is 214672918.
  iv_counter = 0xFFFFFFFFu;
  std::uint8_t iv[16];
  make_iv(iv);
  EXPECT_EQ(iv_counter, 214672918u);
  EXPECT_EQ(to_hex(ByteList(iv, iv + 4)), "16 A6 CB 0C");
}

}  // namespace
