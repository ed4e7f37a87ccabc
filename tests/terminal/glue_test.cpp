// The terminal page's rules that need no window: port and key texts, the
// receive path, the send path and the whole-frame write.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "core/terminal/connection.h"
#include "core/terminal/receive_path.h"
#include "core/terminal/send_path.h"
#include "core/terminal/write_all.h"
#include "tests/terminal/test_bytes.h"

using namespace qde::terminal;

namespace {

TEST(PortText, CLibraryConversionTruncatedTo16Bits) {
  const struct {
    const wchar_t* text;
    std::uint16_t port;
  } cases[] = {
      {L"23", 23},     {L"abc", 0},     {L"65559", 23}, {L"23abc", 23}, {L"  8080", 8080},
      {L"+24", 24},    {L"-1", 65535},  {L"", 0},       {L"65535", 65535}, {L"65536", 0},
      {L"99999999999999999999", 65535},  // saturates at LONG_MAX, whose low 16 bits are all ones
  };
  for (const auto& c : cases) {
    const std::wstring text(c.text);
    EXPECT_EQ(port_from_text(text), c.port) << std::string(text.begin(), text.end());
  }
}

TEST(KeyText, SixteenCodeUnitsLowBytes) {
  QD_vmpc_prot p;
  std::memset(p.key, 0xEE, 16);
  EXPECT_FALSE(take_key(U"739104628517394", p));  // 15
  EXPECT_FALSE(take_key(U"73910462851739401", p));
  EXPECT_FALSE(take_key(U"", p));
  EXPECT_EQ(p.key[0], 0xEE) << "a refused key leaves the old one";

  ASSERT_TRUE(take_key(U"7391046285173940", p));
  EXPECT_EQ(to_hex(ByteList(p.key, p.key + 16)), "37 33 39 31 30 34 36 32 38 35 31 37 33 39 34 30");
  // Characters beyond U+00FF give their low 8 bits; beyond U+FFFF count as two units.
  ASSERT_TRUE(take_key(U"\u0141\u00FFabcdefghijklmn", p));
  EXPECT_EQ(p.key[0], 0x41);
  EXPECT_EQ(p.key[1], 0xFF);
  EXPECT_TRUE(take_key(U"\U0001F600abcdefghijklmn", p));  // 2 + 14
}

TEST(ReceivePath, DecodeBySelection) {
  std::vector<ByteList> replies;
  c_telnet_filter telnet([&](const std::uint8_t* d, std::size_t n) { replies.emplace_back(d, d + n); });
  QD_vmpc_noiv_prot niv;
  std::memset(niv.key, 0x31, 16);

  const ByteList incoming = hex_bytes("41 FF FD 03 FF FF 0D");
  ByteList shown;
  decode_received(PROTOCOL_RAW, telnet, &niv, incoming.data(), incoming.size(), shown);
  EXPECT_EQ(shown, incoming);
  EXPECT_TRUE(replies.empty());

  shown.clear();
  decode_received(PROTOCOL_TELNET, telnet, &niv, incoming.data(), incoming.size(), shown);
  EXPECT_EQ(to_hex(shown), "41 FF 0D");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(to_hex(replies[0]), "FF FB 03");

  // A VMPC frame goes through the protocol object, whatever VMPC entry is selected.
  QD_vmpc_noiv_prot sender;
  std::memset(sender.key, 0x31, 16);
  ByteList frame = hex_bytes("41 42");
  build_frame(PROTOCOL_VMPC_NIV, sender, frame);
  for (int protocol : {int{PROTOCOL_VMPC_NIV}, int{PROTOCOL_VMPC_KSA3}}) {
    shown.clear();
    decode_received(protocol, telnet, &niv, frame.data(), frame.size(), shown);
    EXPECT_EQ(to_hex(shown), "41 42");
  }

  // No protocol object chosen yet, or no protocol selected: nothing shown.
  shown.clear();
  decode_received(PROTOCOL_VMPC_KSA, telnet, nullptr, frame.data(), frame.size(), shown);
  decode_received(-1, telnet, &niv, incoming.data(), incoming.size(), shown);
  EXPECT_TRUE(shown.empty());
}

TEST(ReceivePath, DisplayText) {
  const ByteList bytes = hex_bytes("41 0D 0A 00 FF 07");
  const std::uint8_t* d = bytes.data();
  EXPECT_EQ(format_received(FORMAT_HEX, d, 3), L"41 0D 0A ");
  EXPECT_EQ(format_received(FORMAT_DEC, d, 3), L"065 013 010 ");
  EXPECT_EQ(format_received(FORMAT_ASCII, d, 3), L"A\r\n");
  EXPECT_EQ(format_received(FORMAT_HEX, d + 3, 3), L"00 FF 07 ");
  EXPECT_EQ(format_received(FORMAT_DEC, d + 3, 3), L"000 255 007 ");
  EXPECT_EQ(format_received(FORMAT_ASCII, d + 3, 3), L"\u00FF\a");  // NUL left out
  EXPECT_EQ(format_received(-1, d, 3), L"");
  EXPECT_EQ(format_received(FORMAT_HEX, d, 0), L"");
}

TEST(SendPath, StatusAndBytes) {
  QD_vmpc_prot ksa;
  std::memset(ksa.key, 0x42, 16);
  const struct {
    int format, protocol;
    bool line_feed;
    std::u32string text;
    bool with_object;
    SendStatus status;
    const char* bytes;  // for plain protocols
  } cases[] = {
      {FORMAT_HEX, PROTOCOL_TELNET, false, U"FF 01", true, SendStatus::Ready, "FF FF 01"},
      {FORMAT_HEX, PROTOCOL_RAW, false, U"FF 01", true, SendStatus::Ready, "FF 01"},
      {FORMAT_DEC, PROTOCOL_TELNET, false, U"255", true, SendStatus::Ready, "FF FF"},
      {FORMAT_ASCII, PROTOCOL_TELNET, true, U"\u00FF", true, SendStatus::Ready, "FF 0A"},
      {FORMAT_ASCII, PROTOCOL_RAW, false, U"", true, SendStatus::Ready, ""},
      {FORMAT_HEX, PROTOCOL_RAW, false, U"1 2", true, SendStatus::InvalidHex, nullptr},
      {FORMAT_DEC, PROTOCOL_RAW, false, U"300", true, SendStatus::InvalidDec, nullptr},
      {FORMAT_HEX, PROTOCOL_VMPC_KSA, false, U"1", false, SendStatus::InvalidHex, nullptr},  // parse first
      {FORMAT_HEX, PROTOCOL_VMPC_KSA, false, U"01", false, SendStatus::NoProtocolObject, ""},
      {-1, PROTOCOL_RAW, false, U"01", true, SendStatus::NoFormat, nullptr},
  };
  for (const auto& c : cases) {
    ByteList out;
    EXPECT_EQ(prepare_send(c.format, c.protocol, c.line_feed, c.text, c.with_object ? &ksa : nullptr, out),
              c.status);
    if (c.bytes) {
      EXPECT_EQ(to_hex(out), c.bytes);
    }
  }
}

// A VMPC Send frames the payload with the selected variant and the chosen
// object's key; the device's receiver of that variant gets the payload back.
TEST(SendPath, VmpcFramesCarryThePayload) {
  QD_vmpc_prot chosen;  // chosen at Connect with KSA
  std::memset(chosen.key, 0x42, 16);
  for (int protocol : {int{PROTOCOL_VMPC_NIV}, int{PROTOCOL_VMPC_KSA}, int{PROTOCOL_VMPC_KSA3}}) {
    ByteList frame;
    ASSERT_EQ(prepare_send(FORMAT_HEX, protocol, false, U"FF 00 7F", &chosen, frame), SendStatus::Ready);
    EXPECT_EQ(frame[0], frame_start_byte(protocol));
    std::unique_ptr<c_QD_protocol> device;
    if (protocol == PROTOCOL_VMPC_NIV) device = std::make_unique<QD_vmpc_noiv_prot>();
    else if (protocol == PROTOCOL_VMPC_KSA) device = std::make_unique<QD_vmpc_prot>();
    else device = std::make_unique<QD_vmpc_ksa3_prot>();
    std::memset(device->key, 0x42, 16);
    ByteList payload;
    receive_bytes(*device, frame.data(), frame.size(), payload);
    EXPECT_EQ(to_hex(payload), "FF 00 7F") << protocol;
  }
}

// A socket that takes a scripted number of bytes per write, with a clock
// that only moves when the writer waits.
struct FakeSocket {
  std::deque<long> takes;  // per write_some call; -1 for a broken connection
  std::deque<bool> room;   // per wait
  ByteList sent;
  std::chrono::steady_clock::time_point clock{};
  std::vector<long> waits_ms;

  WriteChannel channel() {
    WriteChannel c;
    c.write_some = [this](const std::uint8_t* d, std::size_t n) -> long {
      long t = takes.empty() ? 0 : takes.front();
      if (!takes.empty()) takes.pop_front();
      if (t < 0) return t;
      t = std::min<long>(t, static_cast<long>(n));
      sent.insert(sent.end(), d, d + t);
      return t;
    };
    c.wait_writable = [this](std::chrono::milliseconds limit) {
      waits_ms.push_back(static_cast<long>(limit.count()));
      const bool r = room.empty() ? false : room.front();
      if (!room.empty()) room.pop_front();
      clock += r ? std::min<std::chrono::milliseconds>(limit, std::chrono::seconds(1)) : limit;
      return r;
    };
    c.now = [this] { return clock; };
    return c;
  }
};

TEST(WriteAll, PartialWritesAreCompletedWithinTheLimit) {
  const ByteList frame = hex_bytes("01 02 03 04 05 06 07 08 09 0A");
  std::size_t written = 0;

  FakeSocket s;
  s.takes = {4, 0, 3, 3};
  s.room = {true, true, true};
  EXPECT_EQ(write_all(frame.data(), frame.size(), s.channel(), std::chrono::seconds(10), &written),
            WriteResult::Complete);
  EXPECT_EQ(s.sent, frame);
  EXPECT_EQ(written, 10u);
  EXPECT_EQ(s.waits_ms, (std::vector<long>{10000, 9000, 8000})) << "one overall limit";

  FakeSocket stuck;  // takes 6, then never has room again
  stuck.takes = {6};
  EXPECT_EQ(write_all(frame.data(), frame.size(), stuck.channel(), std::chrono::seconds(10), &written),
            WriteResult::TimedOut);
  EXPECT_EQ(written, 6u);

  FakeSocket slow;  // room every time, one byte per second: the limit ends it
  slow.takes = std::deque<long>(10, 1);
  slow.room = std::deque<bool>(10, true);
  EXPECT_EQ(write_all(frame.data(), frame.size(), slow.channel(), std::chrono::milliseconds(3500), &written),
            WriteResult::TimedOut);
  EXPECT_EQ(written, 5u);  // one byte each at 0, 1, 2, 3 and 3.5 s; then the limit is reached

  FakeSocket broken;
  broken.takes = {2, -1};
  broken.room = {true};
  EXPECT_EQ(write_all(frame.data(), frame.size(), broken.channel(), std::chrono::seconds(10), &written),
            WriteResult::Broken);
  EXPECT_EQ(written, 2u);

  FakeSocket idle;  // nothing to write: no call at all
  EXPECT_EQ(write_all(frame.data(), 0, idle.channel(), std::chrono::seconds(10), &written),
            WriteResult::Complete);
  EXPECT_EQ(written, 0u);
}

}  // namespace
