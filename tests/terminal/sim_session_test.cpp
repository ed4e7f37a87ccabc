// The simulated device's side of a terminal connection.
#include "sim/terminal_session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/terminal/test_bytes.h"

using namespace qde::terminal;

namespace {

using qde::sim::TerminalMode;
using qde::sim::TerminalSession;

const std::uint8_t kKey[16] = {'7', '3', '9', '1', '0', '4', '6', '2',
                               '8', '5', '1', '7', '3', '9', '4', '0'};

struct Answer {
  ByteList reply;
  std::vector<std::string> notes;
};
Answer send(TerminalSession& s, const ByteList& in) {
  Answer a;
  s.receive(in.data(), in.size(), a.reply, a.notes);
  return a;
}

TEST(SimTerminal, TelnetOpensRecordsTheRepliesThenEchoes) {
  TerminalSession s(TerminalMode::Telnet, kKey);
  EXPECT_EQ(to_hex(s.opening()), "FF FB 01 FF FD 03 FF F6");  // WILL ECHO, DO SGA, AYT

  // The terminal's answers, split in the middle of a command and of the AYT text.
  Answer a = send(s, hex_bytes("FF FE 01 FF"));
  Answer b = send(s, hex_bytes("FB 03 0D 0A 5B 59"));
  Answer c = send(s, hex_bytes("65 73 5D 0D 0A 41 FF FF 42"));
  EXPECT_EQ(a.notes, (std::vector<std::string>{"telnet: DONT 1"}));
  EXPECT_EQ(b.notes, (std::vector<std::string>{"telnet: WILL 3"}));
  EXPECT_EQ(c.notes, (std::vector<std::string>{"telnet: AYT answered"}));
  EXPECT_TRUE(a.reply.empty());
  EXPECT_TRUE(b.reply.empty());
  EXPECT_EQ(to_hex(c.reply), "41 FF FF 42") << "data echoed, 0xFF with its escape";

  // Other commands are reported, not echoed.
  Answer d = send(s, hex_bytes("FF F1 43"));
  EXPECT_EQ(d.notes, (std::vector<std::string>{"telnet: command 241"}));
  EXPECT_EQ(to_hex(d.reply), "43");
}

// The answer to Are You There may come after other data, and data may look
// like its beginning: only the whole answer is taken out of the echo.
TEST(SimTerminal, TelnetAytAnswerIsFoundAnywhereInTheData) {
  TerminalSession s(TerminalMode::Telnet, kKey);
  s.opening();
  Answer a = send(s, hex_bytes("41 0D 0A 5B 4E 0D"));  // A, CR LF [N, then CR again
  EXPECT_TRUE(a.notes.empty());
  EXPECT_EQ(to_hex(a.reply), "41 0D 0A 5B 4E");
  Answer b = send(s, hex_bytes("0A 5B 59 65 73 5D 0D 0A 42"));
  EXPECT_EQ(b.notes, (std::vector<std::string>{"telnet: AYT answered"}));
  EXPECT_EQ(to_hex(b.reply), "42");
  // Once answered, the same text is data.
  EXPECT_EQ(to_hex(send(s, hex_bytes("0D 0A 5B 59 65 73 5D 0D 0A")).reply), "0D 0A 5B 59 65 73 5D 0D 0A");
}

TEST(SimTerminal, EchoAndFlood) {
  TerminalSession echo(TerminalMode::Echo, kKey);
  EXPECT_TRUE(echo.opening().empty());
  EXPECT_EQ(to_hex(send(echo, hex_bytes("00 FF 41")).reply), "00 FF 41");

  TerminalSession flood(TerminalMode::Flood, kKey);
  EXPECT_TRUE(send(flood, hex_bytes("41")).reply.empty());
  std::uint8_t whole[130], part[10];
  qde::sim::flood_bytes(0, whole, sizeof whole);
  qde::sim::flood_bytes(60, part, sizeof part);  // a chunk boundary inside a line
  EXPECT_EQ(std::memcmp(whole + 60, part, sizeof part), 0);
  EXPECT_EQ(whole[63], '\n');
  EXPECT_EQ(whole[127], '\n');
  for (int i = 0; i < 63; ++i) EXPECT_TRUE(whole[i] >= 0x20 && whole[i] < 0x7F) << i;
}

// Each VMPC mode reads the terminal's frames and answers each payload with a
// frame of its own protocol, which the terminal's receiver reads back.
TEST(SimTerminal, VmpcModesEchoEachPayloadAsANewFrame) {
  const struct {
    TerminalMode mode;
    int protocol;
  } modes[] = {{TerminalMode::Niv, PROTOCOL_VMPC_NIV},
               {TerminalMode::Ksa, PROTOCOL_VMPC_KSA},
               {TerminalMode::Ksa3, PROTOCOL_VMPC_KSA3}};
  for (const auto& m : modes) {
    TerminalSession device(m.mode, kKey);
    QD_vmpc_noiv_prot niv;
    QD_vmpc_prot ksa;
    QD_vmpc_ksa3_prot ksa3;
    c_QD_protocol* terminal = m.protocol == PROTOCOL_VMPC_NIV   ? static_cast<c_QD_protocol*>(&niv)
                              : m.protocol == PROTOCOL_VMPC_KSA ? static_cast<c_QD_protocol*>(&ksa)
                                                                : &ksa3;
    std::memcpy(terminal->key, kKey, 16);

    ByteList stream, frame = hex_bytes("12 34"), second = hex_bytes("FF");
    build_frame(m.protocol, *terminal, frame);
    build_frame(m.protocol, *terminal, second);
    stream = frame;
    stream.insert(stream.end(), second.begin(), second.end());

    const Answer a = send(device, stream);
    EXPECT_EQ(a.notes, (std::vector<std::string>{"payload: 12 34", "payload: FF"}));
    EXPECT_EQ(a.reply[0], frame_start_byte(m.protocol));
    ByteList back;
    receive_bytes(*terminal, a.reply.data(), a.reply.size(), back);
    EXPECT_EQ(to_hex(back), "12 34 FF");
  }
}

TEST(SimTerminal, ModeNames) {
  TerminalMode m;
  EXPECT_TRUE(qde::sim::parse_terminal_mode("ksa3", &m));
  EXPECT_EQ(m, TerminalMode::Ksa3);
  EXPECT_FALSE(qde::sim::parse_terminal_mode("KSA3", &m));
  EXPECT_FALSE(qde::sim::parse_terminal_mode("", &m));
}

}  // namespace
