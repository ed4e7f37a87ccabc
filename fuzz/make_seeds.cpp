// Writes the seed corpus of every fuzz target: real packets and streams, made
// with the toolkit's own packet builders where it has them.
//   fuzz_make_seeds <corpus folder>   (fuzz/corpus in the source tree)
// The output is kept in the repository; run this again when a format changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/flash/bootp.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "core/terminal/qd_protocol.h"
#include "core/terminal/vmpc.h"
#include "fuzz/engine_script.h"

using namespace qde::terminal;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace qde::flash;

namespace {

// Root corpus folder. main sets it before any generator runs, and write() puts every target's
// folder under it.
fs::path g_root;

// Makes the target's folder if needed, then writes the seed as raw bytes. The stream opens in
// output mode, so running the tool again replaces a seed that has the same name.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path dir = g_root / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the characters only, without a terminating NUL. Text seeds therefore end exactly where
// their text ends.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes the left side by value and appends to it. A chain such as Bytes{0} + text(s) + ...
// therefore grows one buffer from left to right, and the pieces keep their written order.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Turns any container with begin()/end(), such as the fixed-size packet types the builders return,
// into a byte vector.
template <class Container>
Bytes bytes_of(const Container& c) {
  return Bytes(c.begin(), c.end());
}

// Big-endian, high byte first, to match the flash_tftp target, which reads its first four input
// bytes that way as the block in flight. For example, be32(0x10001) gives 00 01 00 01.
Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// MAC shared by the BOOTP seeds. request_other_mac changes only its last three bytes, so it keeps
// the first three.
const qde::net::Mac kMac{0x00, 0x1a, 0xb6, 0x02, 0x03, 0x04};

void flash_bootp() {
  const BootpMessage request = build_boot_request(kMac, 0x1234abcd, "stellaris");
  write("flash_bootp", "request", bytes_of(request));
  write("flash_bootp", "request_upper_case_name", bytes_of(build_boot_request(kMac, 7, "STELLARIS")));
  write("flash_bootp", "request_other_name", bytes_of(build_boot_request(kMac, 7, "pxelinux")));
  write("flash_bootp", "request_other_mac", bytes_of(build_boot_request({0, 0x1a, 0xb6, 9, 9, 9}, 7, "stellaris")));
  // Keeps only the first 240 bytes of a full request, giving the parser a truncated message.
  write("flash_bootp", "request_short", Bytes(request.begin(), request.begin() + 240));
  write("flash_bootp", "reply", bytes_of(build_boot_reply(request, {192, 168, 0, 133}, {192, 168, 0, 1})));
  write("flash_bootp", "magic", bytes_of(build_magic_packet(kMac)));
}

// Every seed starts with the four-byte block in flight, then one TFTP datagram. The ACK check
// compares only the low 16 bits of that block. So ack_wrapped (block 0x10001, ACK 1) matches:
// (0x10001 >> 8) & 0xFF = 0x00 and 0x10001 & 0xFF = 0x01, the same bytes as ACK 1.
void flash_tftp() {
  // Stack buffer at the largest DATA size. build_data_packet returns how many bytes it filled, and
  // only those n bytes go into the seed.
  std::uint8_t data[kTftpMaxDataPacket];
  const Bytes image(700, 0x42);
  const std::size_t n = build_data_packet(image.data(), 700, 2, data);
  write("flash_tftp", "rrq", be32(1) + build_request(kRrq, "firmware.bin"));
  write("flash_tftp", "wrq", be32(1) + build_request(kWrq, "firmware.bin"));
  write("flash_tftp", "ack_1", be32(1) + bytes_of(build_ack(1)));
  write("flash_tftp", "ack_wrapped", be32(0x10001) + bytes_of(build_ack(1)));
  write("flash_tftp", "data_2", be32(2) + Bytes(data, data + n));
  write("flash_tftp", "error_only_rrq", be32(1) + bytes_of(build_only_rrq_error()));
  write("flash_tftp", "error_unknown_tid", be32(1) + build_error(kUnknownTransferId, "Unknown transfer ID"));
}

// The first byte picks the text kind: 0 for the IPv4 seeds, 1 for the MAC seeds. Well-formed
// strings sit beside wrong separators, extra or missing fields, out-of-range parts, stray
// characters and padding blanks.
void flash_address() {
  const char* ip[] = {"192.168.0.133", "192-168-0-133", "192.168.0.133.7", "192.168.0", "300.1.2.3", "12x. 1.2.3",
                      " 10.9.0.258 "};
  const char* mac[] = {"11:22:33:44:55:66", "11.22.33.44.55.66", "0x11-aB-0-ff-1-2", "11:22:zz:44:55:66", "::",
                       "100:1a:b6:00:00:01:02"};
  int k = 0;
  // k numbers the files in list order, ip_0 to ip_6. It is reset before the MAC loop, so those
  // files start again at mac_0.
  for (const char* s : ip) write("flash_address", "ip_" + std::to_string(k++), Bytes{0} + text(s));
  k = 0;
  for (const char* s : mac) write("flash_address", "mac_" + std::to_string(k++), Bytes{1} + text(s));
}

// ---- Engine scripts (engine_script.h)

namespace es = engine_script;

// Engine script: a four-byte header, then opcodes, each followed directly by its argument bytes.
// The header is setup byte, image size high then low, and seed.
struct Script {
  Bytes bytes;
  // For example, Script(0, 1500, 3) starts with 00 05 DC 03.
  Script(std::uint8_t setup, std::uint16_t image_size, std::uint8_t seed)
      : bytes{setup, static_cast<std::uint8_t>(image_size >> 8), static_cast<std::uint8_t>(image_size), seed} {}
  // Arguments go in verbatim with no length prefix. Each op's argument count must match what the
  // script reader takes for it, or every later op is read out of step.
  Script& op(es::Op o, Bytes args = {}) {
    bytes.push_back(o);
    bytes.insert(bytes.end(), args.begin(), args.end());
    return *this;
  }
  // Appends n kAckCurrent ops, each carrying the same source byte.
  Script& acks(int n, std::uint8_t source = 0) {
    for (int i = 0; i < n; ++i) op(es::kAckCurrent, {source});
    return *this;
  }
};

// Blocks needed to send image_size bytes in 512-byte TFTP blocks. A size that is an exact multiple
// of 512 still counts one more block: the closing short block of length zero. Examples: 1000 gives
// 2, 1024 gives 3, 0 gives 1.
int blocks(std::uint16_t image_size) { return image_size / 512 + 1; }

void flash_engine() {
  // Sizes cover an empty image, a single byte, exact multiples of 512 (one extra empty block) and
  // partial last blocks.
  for (std::uint16_t size : {0, 1, 512, 1000, 1024, 2600}) {
    Script s(0, size, 0x21);
    // One timeout, a well-formed boot request, a read request, then exactly one ACK per block, so
    // each transfer should run to its end.
    s.op(es::kTimeout).op(es::kBootRequest, {0, es::kWellFormed}).op(es::kReadRequest, {0}).acks(blocks(size));
    write("flash_engine", "transfer_" + std::to_string(size), s.bytes);
  }
  {
    Script s(0, 1500, 3);  // lost blocks, stale ACKs, a write request and a foreign request meanwhile
    // Interleaves boot requests of other kinds, two timeouts, a stale ACK number, a write request
    // and a raw datagram with the transfer. Four ACKs in all are sent for the three blocks of 1500
    // bytes.
    s.op(es::kBootRequest, {0, es::kOtherMac})
        .op(es::kBootRequest, {2, es::kUpperCaseName})
        .op(es::kReadRequest, {1})
        .op(es::kTimeout)
        .op(es::kTimeout)
        .acks(1, 1)
        .op(es::kAckNumber, {3, 0, 1})
        .op(es::kWriteRequest, {3})
        .op(es::kTimeout)
        .op(es::kRawTftp, {3, 0, 2, 0, 5})
        .op(es::kTimeout)
        .acks(3, 1);
    write("flash_engine", "lossy", s.bytes);
  }
  {
    Script s(0, 2000, 9);  // a second read request restarts the transfer
    // Two ACKs, then a second read request, then four ACKs: blocks(2000) = 2000 / 512 + 1 = 4. So
    // the restarted transfer can finish from block 1.
    s.op(es::kBootRequest, {0, es::kWellFormed}).op(es::kReadRequest, {1}).acks(2, 1).op(es::kReadRequest, {3}).acks(4, 3);
    write("flash_engine", "restart", s.bytes);
  }
  {
    Script s(0, 600, 1);  // several sockets ready in one wait
    // Each kBatch carries several op-and-argument groups inline, so more than one socket is ready
    // in the same wait.
    s.op(es::kBatch, {1, es::kBootRequest, 0, es::kWellFormed, es::kReadRequest, 1})
        .op(es::kBatch, {1, es::kAckCurrent, 1, es::kBootRequest, 0, es::kShort})
        .op(es::kBatch, {2, es::kAckCurrent, 1, es::kReadRequest, 1, es::kRawBootp, 2, 0, 3, 1, 1, 6});
    write("flash_engine", "batches", s.bytes);
  }
  {
    Script s(0, 100, 5);  // failed reads and waits, then an interrupt
    // Read and wait failures come before and after the read request, and kStop ends the run with
    // the transfer still open.
    s.op(es::kReadFails, {0}).op(es::kWaitFails).op(es::kReadRequest, {0}).op(es::kReadFails, {2}).op(es::kStop);
    write("flash_engine", "interrupted", s.bytes);
  }
  {
    Script s(0, 100, 5);  // transfer ports that will not open
    // The same kFailDataOpens op appears with two different argument pairs. The first seed still
    // gets its one ACK; the second sends no ACK after the read request.
    s.op(es::kFailDataOpens, {0, 3}).op(es::kReadRequest, {0}).acks(1);
    write("flash_engine", "data_port_retries", s.bytes);
    Script t(0, 100, 5);
    t.op(es::kFailDataOpens, {0x20, 0}).op(es::kReadRequest, {0});
    write("flash_engine", "data_port_exhausted", t.bytes);
  }
  {
    Script s(0, 1000, 4);  // block 1 lost while strangers keep every port busy
    s.op(es::kBootRequest, {0, es::kWellFormed}).op(es::kReadRequest, {1});
    // Twelve rounds of 10 time units each. i % 3 cycles the stranger traffic, so each of the three
    // kinds is sent four times.
    for (int i = 0; i < 12; ++i) {
      s.op(es::kElapse, {10});
      if (i % 3 == 0) s.op(es::kBootRequest, {2, es::kOtherMac});
      if (i % 3 == 1) s.op(es::kAckCurrent, {3});
      if (i % 3 == 2) s.op(es::kWriteRequest, {2});
    }
    // The two ACKs come only after the busy stretch, enough for blocks(1000) = 2.
    s.acks(2, 1);
    write("flash_engine", "busy", s.bytes);
  }
  {
    // The kLimited setup byte is used only in these two seeds.
    Script s(es::kLimited, 100, 2);  // a silent device, given up at the time limit
    s.op(es::kTimeout).op(es::kTimeout).op(es::kBootRequest, {0, es::kOtherMac});
    for (int i = 0; i < 8; ++i) s.op(es::kTimeout);
    write("flash_engine", "gives_up_silent", s.bytes);
    Script t(es::kLimited, 1500, 2);  // a transfer that stops acknowledging
    t.op(es::kBootRequest, {0, es::kWellFormed}).op(es::kReadRequest, {1}).acks(1, 1);
    // Ten rounds of 40 time units, each re-sending an ACK number with the same bytes 1, 0, 1, so
    // the transfer goes no further after its first ACK.
    for (int i = 0; i < 10; ++i) t.op(es::kElapse, {40}).op(es::kAckNumber, {1, 0, 1});
    write("flash_engine", "gives_up_stalled", t.bytes);
  }
  // Setup kStopBefore with a single boot request that follows it.
  write("flash_engine", "stopped_before", Script(es::kStopBefore, 10, 0).op(es::kBootRequest, {0, 0}).bytes);
  // The setup byte ORs kFailOpen with 1, 2 or 3, and the script has no ops after the header.
  for (std::uint8_t which : {1, 2, 3})
    write("flash_engine", "socket_fails_" + std::to_string(which), Script(es::kFailOpen | which, 10, 0).bytes);
  {
    const BootpMessage request = build_boot_request(kMac, 1, "stellaris");
    // The length goes high byte first: 0x01, 0x2C is 300, the size of the copied request.
    Bytes raw = {es::kRawBootp, 2, 0x01, 0x2c};  // 300 bytes
    raw.insert(raw.end(), request.begin(), request.end());
    Script s(0, 10, 0);
    // The raw bytes are inserted directly rather than through op(), because the opcode, socket and
    // length are already the first bytes of raw.
    s.bytes.insert(s.bytes.end(), raw.begin(), raw.end());
    s.op(es::kTimeout).op(es::kTimeout);
    write("flash_engine", "raw_boot_request", s.bytes);
  }
}

// ---- Discovery

// A reply to the broadcast query: tag, length, command, data, checksum.
Bytes query_reply(Bytes data_bytes) {
  // The length byte counts the data plus four: tag, length, command and checksum.
  Bytes r = {0xFE, static_cast<std::uint8_t>(data_bytes.size() + 4), 0x02};
  r.insert(r.end(), data_bytes.begin(), data_bytes.end());
  std::uint8_t sum = 0;
  for (std::uint8_t b : r) sum = static_cast<std::uint8_t>(sum + b);
  // The checksum is the negated sum, so all bytes including it add to zero mod 256. For data
  // {1,0,0,0,0,0}: FE+0A+02+01 = 0x10B, low byte 0x0B, checksum 0xF5.
  r.push_back(static_cast<std::uint8_t>(-sum));
  return r;
}

// Every seed starts with one flag byte before the reply. It is 1 only in board_type_1.
void discovery_reply() {
  const Bytes mac = {0x00, 0x1a, 0xb6, 0x00, 0x00, 0x01};
  const Bytes client = {192, 168, 0, 9};
  Bytes title = text("QD-ETH demo board");
  // The title field is 64 bytes. Shorter text is padded with zeros, while title_unended fills all
  // 64 with 'x' and leaves no zero.
  title.resize(64, 0);
  const Bytes version = {0x02, 0x01, 0, 0};  // 258
  write("discovery_reply", "board_type_1", Bytes{1} + query_reply({1, 0, 0, 0, 0, 0}));
  write("discovery_reply", "board_type_7_no_arp", Bytes{0} + query_reply({7, 0, 0, 0, 0, 0}));
  write("discovery_reply", "mac_only", Bytes{0} + query_reply(Bytes{3, 4} + client + mac));
  write("discovery_reply", "version", Bytes{0} + query_reply(Bytes{3, 4} + client + mac + version));
  write("discovery_reply", "full", Bytes{0} + query_reply(Bytes{3, 4} + client + mac + version + title));
  Bytes long_title(64, 'x');
  write("discovery_reply", "title_unended", Bytes{0} + query_reply(Bytes{3, 4} + client + mac + version + long_title));
  Bytes bad_utf8 = title;
  // Puts a UTF-8 lead byte before a plain ASCII byte, leaving an incomplete sequence.
  bad_utf8[3] = 0xC3;
  write("discovery_reply", "title_bad_utf8", Bytes{0} + query_reply(Bytes{3, 4} + client + mac + version + bad_utf8));
  Bytes off = query_reply(Bytes{3, 4} + client + mac);
  // Adding one to the checksum makes the byte sum 1 instead of 0.
  off.back() += 1;
  write("discovery_reply", "checksum_off", Bytes{0} + off);
  // A query that follows the same zero-sum rule: FF+04+02+FB = 0x200.
  write("discovery_reply", "query", Bytes{0, 0xFF, 0x04, 0x02, 0xFB});
}

// The variants reorder ST and USN, use dotted and plain version numbers, a mixed-case header name,
// a doubled blank, an 11-digit USN suffix and a response from an unrelated device.
void discovery_ssdp() {
  const std::string head = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\n";
  const std::string location = "LOCATION: http://192.168.0.53:80/description.xml\r\n";
  const std::string usn = "USN: uuid:upnp_QD-ETH-0a1b2c3d4e5f::upnp:rootdevice\r\n";
  const std::string st = "ST: upnp:rootdevice\r\n\r\n";
  const auto server = [](const std::string& v) { return "SERVER: QD-ETH ver. " + v + "\r\n"; };
  write("discovery_ssdp", "device", text(head + location + server("1.02") + st + usn));
  write("discovery_ssdp", "version_1_2_1", text(head + location + server("1.2.1") + usn + st));
  write("discovery_ssdp", "version_104", text(head + location + server("104") + usn + st));
  write("discovery_ssdp", "usn_11", text(head + location + server("1.02") + st +
                                          "USN: uuid:upnp_QD-ETH-0a1b2c3d4e5::upnp:rootdevice\r\n"));
  write("discovery_ssdp", "location_mixed_case", text(head + "Location: http://192.168.0.53:80/d.xml\r\n" +
                                                       server("1.02") + usn + st));
  write("discovery_ssdp", "two_blanks", text(head + location + "SERVER: QD-ETH  ver. 1.02\r\n" + usn + st));
  write("discovery_ssdp", "other_device",
        text(head + location + "SERVER: Linux/5.10 UPnP/1.0 MiniUPnPd/2.2\r\n" + st +
             "USN: uuid:4d696e69-444c-164e-9d41-b827eb000001::upnp:rootdevice\r\n"));
}

// ---- Terminal

std::uint32_t fixed_clock() { return 0x5eed1234; }

void terminal_frames() {
  // The IV clock now returns a constant, which is still in place when terminal_page and
  // sim_readers build their frames later in main.
  set_iv_clock(fixed_clock);
  const Bytes key = text("7391046285173940");
  // One stream for each protocol byte 0 to 2, each followed by the 16-byte key.
  for (int p = 0; p < 3; ++p) {
    // Events: 1 frame (length, payload), 0 raw (length, bytes), 2 long frame, 3 reset,
    // 4 frame with a Send of ours before one of its bytes (length, payload, position, length, payload).
    Bytes s = Bytes{static_cast<std::uint8_t>(p)} + key;
    // Frame "hello", six raw bytes, reset, an empty frame, a long frame with 300 bytes, reset,
    // frame "abc", then event 4: frame "abc" with our Send "x" inserted at position 19.
    s = s + Bytes{1, 5} + text("hello") + Bytes{0, 6, 0x00, 0x01, 0x02, 0x41, 0x42, 0x43} + Bytes{3} +
        Bytes{1, 0} + Bytes{2, 44} + Bytes(300, 0x33) + Bytes{3} + Bytes{1, 3} + text("abc") + Bytes{4, 3} +
        text("abc") + Bytes{19, 1} + text("x");
    write("terminal_frames", "protocol_" + std::to_string(p), s);
  }
  // A frame captured the way the device sends it, fed as raw bytes in two pieces.
  c_QD_protocol* sender = new QD_vmpc_prot;
  std::copy(key.begin(), key.end(), sender->key);
  ByteList frame = text("12 34 56");
  build_frame(PROTOCOL_VMPC_KSA, *sender, frame);
  delete sender;
  // The frame is split after 7 bytes into two raw events. Each length is one byte, so the second
  // part must be at most 255 bytes.
  Bytes s = Bytes{1} + key + Bytes{0, 7} + Bytes(frame.begin(), frame.begin() + 7) + Bytes{0, static_cast<std::uint8_t>(frame.size() - 7)} +
            Bytes(frame.begin() + 7, frame.end());
  write("terminal_frames", "split_ksa_frame", s);
}

void terminal_telnet() {
  // IAC is 0xFF and a doubled 0xFF is a literal data byte. The other seeds use WILL/WONT/DO/DONT
  // option requests, NOP, AYT and an SB ... SE block.
  write("terminal_telnet", "escaped_iac", {'a', 0xFF, 0xFF, 'b'});
  write("terminal_telnet", "will_echo", {0xFF, 0xFB, 0x01});
  write("terminal_telnet", "do_sga", {0xFF, 0xFD, 0x03});
  write("terminal_telnet", "negotiation", {0xFF, 0xFB, 0x03, 0xFF, 0xFC, 0x01, 0xFF, 0xFE, 0x18, 0xFF, 0xFD, 0x1F,
                                           'l', 'o', 'g', 'i', 'n', ':', ' '});
  write("terminal_telnet", "nop_and_ayt", {0xFF, 0xF1, 'x', 0xFF, 0xF6, 'y'});
  write("terminal_telnet", "subnegotiation", {0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0, '\r', '\n'});
}

void terminal_entry() {
  // First byte: protocol (bits 0-2), format (bits 3-4: 0 ASCII, 1 HEX, 2 DEC), +LF (bit 7).
  const auto seed = [](const std::string& name, int protocol, int format, bool lf, const std::string& t) {
    write("terminal_entry", name,
          Bytes{static_cast<std::uint8_t>(protocol | format << 3 | (lf ? 0x80 : 0))} + text(t));
  };
  seed("hex_default", 0, 1, false, "12 34 56 78 90");
  seed("hex_blanks", 1, 1, false, "  0a0B  ");
  seed("hex_ff_telnet", 0, 1, false, "FF");
  seed("hex_bad", 1, 1, false, "1 2");
  seed("hex_tab", 1, 1, false, "12\t34");
  seed("dec_default", 0, 2, false, "002 255 123 044");
  // Digits with no separators, and groups such as 299 above 255.
  seed("dec_wrap", 1, 2, false, "299002255");
  seed("dec_bad", 1, 2, false, "25a");
  seed("ascii_lf", 2, 0, true, "AB");
  // Format value 3 is none of ASCII, HEX or DEC.
  seed("no_format", 1, 3, false, "12");
}

void terminal_page() {
  // Events: 0 Connect (protocol, key text, port text), 1 receive (protocol, format, bytes),
  // 2 Send (format, protocol, +LF, text). Texts: a count, then one byte per character.
  const auto t = [](const std::string& s) { return Bytes{static_cast<std::uint8_t>(s.size())} + text(s); };
  const Bytes key = text("7391046285173940");
  QD_vmpc_prot device;
  std::copy(key.begin(), key.end(), device.key);
  ByteList frame = text("OK");
  build_frame(PROTOCOL_VMPC_KSA, device, frame);
  // Also sized by one byte, so the built frame must stay within 255 bytes.
  const Bytes received = Bytes{static_cast<std::uint8_t>(frame.size())} + Bytes(frame.begin(), frame.end());
  // A frame arrives before Connect, then Connect with key and port, the same frame in HEX, a HEX
  // send without LF, and an ASCII send with LF on the NIV protocol.
  write("terminal_page", "ksa_session",
        Bytes{2, PROTOCOL_VMPC_KSA} + received + Bytes{0, PROTOCOL_VMPC_KSA} + t("7391046285173940") + t("23") +
            Bytes{1, PROTOCOL_VMPC_KSA, FORMAT_HEX} + received + Bytes{2, FORMAT_HEX, PROTOCOL_VMPC_KSA, 0} +
            t("12 34") + Bytes{2, FORMAT_ASCII, PROTOCOL_VMPC_NIV, 1} + t("AT"));
  write("terminal_page", "telnet_session",
        Bytes{0, PROTOCOL_TELNET} + t("") + t(" 23abc") + Bytes{1, PROTOCOL_TELNET, FORMAT_ASCII, 8, 'a', 0xFF, 0xFB,
                                                              0x01, 0xFF, 0xFF, 0, '\n'} +
            Bytes{2, FORMAT_DEC, PROTOCOL_TELNET, 0} + t("002 255"));
  // The key is one character short of the 16 used elsewhere, and the port 65559 is above 65535.
  write("terminal_page", "short_key", Bytes{0, PROTOCOL_VMPC_NIV} + t("123456789012345") + t("65559") +
                                          Bytes{1, PROTOCOL_VMPC_NIV, FORMAT_DEC, 3, 0, 1, 'x'});
}

// ---- Firmware runner

void firmware_output() {
  // Events: 0 piece (length, bytes), 1 run (byte, count/2 as 2 bytes), 2 end.
  const auto piece = [](const std::string& s) { return Bytes{0, static_cast<std::uint8_t>(s.size())} + text(s); };
  write("firmware_output", "run",
        piece("QD-ETH Flash Utility Version: 100\nComplete: 0\n") + piece("Complete: 5") + piece("1\nComplete: 100\n") +
            Bytes{2});
  write("firmware_output", "crlf", piece("Complete: 12.5\r\nComplete: .\r") + piece("\nComplete: 99999\r\n") + Bytes{2});
  write("firmware_output", "errors", piece("Error Processing IP 3\n") + piece("File x.qdf not found\nComplete: 0/1") +
                                         Bytes{2});
  // A long run of 'x' sits inside one unfinished "Complete:" line before the newline.
  write("firmware_output", "long_line", piece("Complete: 7") + Bytes{1, 'x', 0x80, 0x10} + piece("\n") + Bytes{2});
}

// ---- The simulated device's TCP readers

void sim_readers() {
  // First byte: 0 HTTP, 1 echo, 2 Telnet, 3 NIV, 4 KSA, 5 KSA3, 6 flood; then pieces (length, bytes).
  const auto pieces = [](std::uint8_t reader, const std::vector<Bytes>& list) {
    Bytes s = {reader};
    // Each piece gets a one-byte length, so pieces longer than 255 bytes cannot be encoded.
    for (const auto& p : list) s = s + Bytes{static_cast<std::uint8_t>(p.size())} + p;
    return s;
  };
  write("sim_readers", "http_get", pieces(0, {text("GET / HTTP/1.1\r\nHost: 10.9.0.2\r\n"), text("\r\n")}));
  write("sim_readers", "http_head_absolute", pieces(0, {text("HEAD http://10.9.0.2/index.html?x HTTP/1.0\n\n")}));
  write("sim_readers", "http_post", pieces(0, {text("POST /config HTTP/1.1\r\n\r\nGET /x HTTP/1.1\r\n\r\n")}));
  write("sim_readers", "http_bad", pieces(0, {text("GET  / HTTP/1.1\r\n\r\n")}));
  write("sim_readers", "echo", pieces(1, {text("hello\r\n"), Bytes{0, 0xFF}}));
  write("sim_readers", "telnet", pieces(2, {Bytes{0xFF, 0xFE, 0x01, 0xFF, 0xFB, 0x03}, text("\r\n[Ye"), text("s]\r\nok"),
                                           Bytes{0xFF, 0xFF, 0xFF, 0xF1}}));
  set_iv_clock(fixed_clock);
  const Bytes key = text("7391046285173940");
  // For each VMPC protocol, two frames are built with the matching protocol object and
  // concatenated. The stream is cut at its midpoint so the reader gets them across a piece
  // boundary.
  for (int p : {PROTOCOL_VMPC_NIV, PROTOCOL_VMPC_KSA, PROTOCOL_VMPC_KSA3}) {
    QD_vmpc_noiv_prot niv;
    QD_vmpc_prot ksa;
    QD_vmpc_ksa3_prot ksa3;
    // All three objects exist each round, and only the one chosen by p is keyed and used.
    c_QD_protocol& o = p == PROTOCOL_VMPC_NIV ? static_cast<c_QD_protocol&>(niv)
                       : p == PROTOCOL_VMPC_KSA ? static_cast<c_QD_protocol&>(ksa)
                                                : static_cast<c_QD_protocol&>(ksa3);
    std::copy(key.begin(), key.end(), o.key);
    ByteList a = text("12 34"), b = text("AT");
    build_frame(p, o, a);
    build_frame(p, o, b);
    const Bytes stream = Bytes(a.begin(), a.end()) + Bytes(b.begin(), b.end());
    const std::size_t cut = stream.size() / 2;
    write("sim_readers", "vmpc_" + std::to_string(p),
          pieces(static_cast<std::uint8_t>(1 + p), {Bytes(stream.begin(), stream.begin() + cut),
                                                     Bytes(stream.begin() + cut, stream.end())}));
  }
  write("sim_readers", "flood", pieces(6, {text("anything")}));
}

}  // namespace

// Exactly one argument, the corpus folder; otherwise the tool prints usage and exits with 2. Each
// generator writes only its own target folders.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  flash_bootp();
  flash_tftp();
  flash_address();
  flash_engine();
  discovery_reply();
  discovery_ssdp();
  terminal_frames();
  terminal_telnet();
  terminal_entry();
  terminal_page();
  firmware_output();
  sim_readers();
  return 0;
}
