/*
 * Checks the telnet filter one byte at a time. Each case feeds hex input through filter_byte,
 * keeps the bytes for which it returns 1 as shown, and records every reply the filter passes to
 * its writer callback; both are then compared with the expected values. Further tests check that a
 * command's state carries over between separate reads, that reset returns the filter to data mode
 * in the middle of a command, and that a state value the filter does not know falls back to DATA.
 */
#include "core/terminal/telnet_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/terminal/test_bytes.h"

using namespace qde::terminal;

namespace {

// The result of one run: the bytes shown, plus a copy of each reply written while that input was
// read.
struct Filtered {
  ByteList shown;
  std::vector<ByteList> writes;
};

// Clears the shared writes vector first, so r.writes holds only the replies caused by this input;
// the filter's callback must append to that same vector.
Filtered run(c_telnet_filter& f, std::vector<ByteList>& writes, const ByteList& in) {
  Filtered r;
  writes.clear();
  for (std::uint8_t b : in)
    if (f.filter_byte(b) == 1) r.shown.push_back(b);
  r.writes = writes;
  return r;
}

TEST(TelnetFilter, InputToShownBytesAndReplies) {
  const struct {
    const char* name;
    const char* in;
    const char* shown;
    std::vector<const char*> writes;  // one entry per write
  } cases[] = {
      {"plain data", "41 0D 0A", "41 0D 0A", {}},
      {"IAC IAC is one data byte FF", "FF FF", "FF", {}},
      {"WILL ECHO refused", "FF FB 01", "", {"FF FE 01"}},
      {"WILL SGA accepted", "FF FB 03", "", {"FF FD 03"}},
      {"WONT anything", "FF FC 03", "", {"FF FE 03"}},
      {"DO SGA accepted", "FF FD 03", "", {"FF FB 03"}},
      {"DO TERMINAL-TYPE refused", "FF FD 18", "", {"FF FC 18"}},
      {"DONT anything", "FF FE 03", "", {"FF FC 03"}},
      {"option FF after WILL is an option", "FF FB FF", "", {"FF FE FF"}},
      {"Are You There", "FF F6", "", {"0D 0A 5B 59 65 73 5D 0D 0A"}},
      {"NOP dropped", "FF F1", "", {}},
      {"GA, EL, EC, AO, IP, BRK, DM dropped", "FF F9 FF F8 FF F7 FF F5 FF F4 FF F3 FF F2", "", {}},
      {"low byte after IAC dropped", "FF 41 42", "42", {}},
      {"subnegotiation body passes as data", "FF FA 18 01 FF F0 43", "18 01 43", {}},
      {"negotiation between data",
       "41 FF FB 01 42 FF FD 03 43",
       "41 42 43",
       {"FF FE 01", "FF FB 03"}},
      {"the server's opening", "FF FB 01 FF FD 03 FF F6 0D 0A",
       "0D 0A",
       {"FF FE 01", "FF FB 03", "0D 0A 5B 59 65 73 5D 0D 0A"}},
  };
  for (const auto& c : cases) {
    std::vector<ByteList> writes;
    c_telnet_filter f([&](const std::uint8_t* d, std::size_t n) { writes.emplace_back(d, d + n); });
    const Filtered r = run(f, writes, hex_bytes(c.in));
    EXPECT_EQ(to_hex(r.shown), c.shown) << c.name;
    ASSERT_EQ(r.writes.size(), c.writes.size()) << c.name;
    for (std::size_t i = 0; i < c.writes.size(); ++i) EXPECT_EQ(to_hex(r.writes[i]), c.writes[i]) << c.name;
    // Every table case must end back in DATA, so none of them leaves a command half read.
    EXPECT_EQ(f.state, c_telnet_filter::DATA) << c.name;
  }
}

TEST(TelnetFilter, StateCarriesAcrossReadsUntilReset) {
  std::vector<ByteList> writes;
  c_telnet_filter f([&](const std::uint8_t* d, std::size_t n) { writes.emplace_back(d, d + n); });

  // A command split over two reads is still one command.
  EXPECT_TRUE(run(f, writes, hex_bytes("41 FF")).shown == hex_bytes("41"));
  // After 41 FF the filter waits in IAC; the FD 03 of the next read completes DO SGA, which is
  // answered with WILL SGA.
  EXPECT_EQ(f.state, c_telnet_filter::IAC);
  Filtered r = run(f, writes, hex_bytes("FD 03"));
  EXPECT_TRUE(r.shown.empty());
  ASSERT_EQ(r.writes.size(), 1u);
  EXPECT_EQ(to_hex(r.writes[0]), "FF FB 03");

  // Reset in the middle of a command: the next byte is data again.
  run(f, writes, hex_bytes("FF FB"));
  EXPECT_EQ(f.state, c_telnet_filter::WILL);
  // Dropping the pending WILL means 01 is shown as data instead of being read as an option.
  f.reset();
  r = run(f, writes, hex_bytes("01"));
  EXPECT_EQ(to_hex(r.shown), "01");
  EXPECT_TRUE(r.writes.empty());
}

TEST(TelnetFilter, UnknownStateFallsBackToData) {
  c_telnet_filter f(nullptr);  // no writer bound: replies go nowhere
  f.state = 17;
  // Starting from state 17, 0x41 is consumed rather than shown, and the state is set back to DATA.
  EXPECT_EQ(f.filter_byte(0x41), 0);
  EXPECT_EQ(f.state, c_telnet_filter::DATA);
  // FF F6 is Are You There, so both bytes return 0; only the following 0x41 is shown.
  EXPECT_EQ(f.filter_byte(0xFF), 0);
  EXPECT_EQ(f.filter_byte(0xF6), 0);
  EXPECT_EQ(f.filter_byte(0x41), 1);
}

}  // namespace
