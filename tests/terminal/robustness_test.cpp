// Arbitrary byte streams through every reader of the terminal engine. Run
// under AddressSanitizer/UBSan, any out-of-bounds access fails the test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/terminal/data_entry.h"
#include "core/terminal/qd_protocol.h"
#include "core/terminal/telnet_filter.h"

using namespace qde::terminal;

namespace {

constexpr std::size_t kStreamBytes = 2u << 20;
// Framed streams complete a frame every few dozen bytes, each with a full key
// schedule; a smaller stream already holds tens of thousands of frames.
constexpr std::size_t kFramedStreamBytes = 256u << 10;

// Uniform noise, and a stream rich in start bytes and short lengths, so that
// frames of every size, cut-offs and empty frames all occur.
ByteList noise(std::uint32_t seed, std::uint8_t start, bool framed) {
  std::mt19937 rng(seed);
  ByteList s(framed ? kFramedStreamBytes : kStreamBytes);
  for (auto& b : s) {
    const std::uint32_t r = rng();
    if (framed && (r & 0x700) == 0) b = start;
    else if (framed && (r & 0x700) == 0x100) b = static_cast<std::uint8_t>(r & 0x07);
    else b = static_cast<std::uint8_t>(r);
  }
  return s;
}

template <class Protocol>
void stress(std::uint8_t start) {
  for (bool framed : {false, true}) {
    Protocol p;
    std::memset(p.key, 0x33, sizeof p.key);
    const ByteList s = noise(framed ? 7 : 8, start, framed);
    ByteList out;
    std::size_t frames = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      out.clear();
      const int n = p.receive_byte(s[i], out);
      // Plain checks per byte; one assertion names the first offending byte.
      if (static_cast<std::size_t>(n) != out.size() || n > 255 ||
          p.rx_state < c_QD_protocol::WAIT_START || p.rx_state > c_QD_protocol::READ_DATA) {
        FAIL() << "byte " << i << ": returned " << n << ", appended " << out.size() << ", state "
               << p.rx_state;
      }
      if (n > 0) ++frames;
    }
    EXPECT_GT(frames, 0u) << "the stream should complete frames";
  }
}

TEST(Robustness, ProtocolReceiversTakeArbitraryStreams) {
  stress<QD_vmpc_noiv_prot>(0x00);
  stress<QD_vmpc_prot>(0x01);
  stress<QD_vmpc_ksa3_prot>(0x02);
}

TEST(Robustness, TelnetFilterTakesArbitraryStreams) {
  std::mt19937 rng(11);
  std::size_t written = 0, longest = 0;
  c_telnet_filter f([&](const std::uint8_t*, std::size_t n) {
    written += n;
    longest = std::max(longest, n);
  });
  std::size_t shown = 0;
  for (std::size_t i = 0; i < kStreamBytes; ++i) {
    // Half the bytes from the command range F0..FF, so every state is visited.
    const std::uint32_t r = rng();
    const std::uint8_t b = (r & 1) ? static_cast<std::uint8_t>(0xF0 | (r >> 8 & 0x0F))
                                   : static_cast<std::uint8_t>(r >> 8);
    const int res = f.filter_byte(b);
    ASSERT_TRUE(res == 0 || res == 1);
    shown += static_cast<std::size_t>(res);
    ASSERT_LE(f.state, c_telnet_filter::DONT);
  }
  EXPECT_GT(shown, 0u);
  EXPECT_GT(written, 0u);
  EXPECT_LE(longest, 9u);
}

// Whatever a parser accepts, printed back in its own format and parsed again,
// gives the same bytes.
TEST(Robustness, ParsersTakeArbitraryTexts) {
  const char alphabet[] = "0123456789abcdefABCDEFgxz  \t,-\xff";
  std::mt19937 rng(12);
  std::size_t accepted = 0;
  for (int round = 0; round < 200000; ++round) {
    ByteList text(rng() % 24);
    for (auto& b : text)
      b = (rng() & 7) ? static_cast<std::uint8_t>(alphabet[rng() % (sizeof alphabet - 1)])
                      : static_cast<std::uint8_t>(rng());
    ByteList hex, dec, again;
    if (parse_hex(text, hex, PROTOCOL_RAW)) {
      ++accepted;
      ASSERT_LE(hex.size() * 2, text.size());
      std::string printed;
      char buf[4];
      for (std::uint8_t b : hex) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        printed += buf;
      }
      ASSERT_TRUE(parse_hex(ByteList(printed.begin(), printed.end()), again, PROTOCOL_RAW));
      ASSERT_EQ(again, hex);
    }
    if (parse_dec(text, dec, PROTOCOL_TELNET)) {
      ++accepted;
      ASSERT_LE(dec.size() * 3, text.size() * 2);  // at most two bytes per three digits
    }
  }
  EXPECT_GT(accepted, 0u);
}

}  // namespace
