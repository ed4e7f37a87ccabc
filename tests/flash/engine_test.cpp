// The download engine driven through a scripted transport: what goes on the
// wire, when, and to whom.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <numeric>
#include <optional>

#include "core/flash/bootp.h"
#include "core/flash/engine.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "tests/flash/fake_transport.h"

namespace qde::flash {
namespace {

using testing::Bytes;
using testing::Datagram;
using testing::FakeTransport;

// kMac, kDeviceIp and kLocalIp are the one device's MAC, its IP and the host address the engine
// offers as server. Both are checked in the BOOTP reply (534-535).
const net::Mac kMac{0x00, 0x1a, 0xb6, 0x00, 0x00, 0x01};
const net::Ipv4 kDeviceIp{10, 9, 0, 2};
const net::Ipv4 kLocalIp{10, 9, 0, 1};
// kClient is the port the device's TFTP client asks from. Every DATA of a good transfer must go
// back to this exact endpoint.
const net::Endpoint kClient{{10, 9, 0, 2}, 2000};
const net::Endpoint kBootClient{{0, 0, 0, 0}, 68};

// "firmware.bin" is the same file name the engine puts in its BOOTP reply (536).
Bytes rrq() { return build_request(kRrq, "firmware.bin"); }
// A TFTP ACK is opcode 4 followed by the block number, big-endian. For example, block 258 gives
// {0, 4, 1, 2}.
Bytes ack(std::uint16_t block) { return {0, 4, std::uint8_t(block >> 8), std::uint8_t(block)}; }
// The transaction id 0x01020304 is the one parse_boot_reply checks at 537. Tests vary the MAC or
// sname to get requests the engine must not answer.
Bytes boot_request(const net::Mac& mac = kMac, const char* sname = "stellaris") {
  const auto m = build_boot_request(mac, 0x01020304, sname);
  return Bytes(m.begin(), m.end());
}
// Counts only a magic packet for kMac that is sent to the broadcast address on port 9.
bool is_magic(const Datagram& d) {
  return d.channel == Channel::Magic && is_magic_packet_for(d.bytes.data(), d.bytes.size(), kMac) &&
         d.peer.ip == net::kBroadcastAddress && d.peer.port == 9;
}
// Reads the block number big-endian from bytes 2 and 3. For example, {0, 3, 1, 2, ...} gives 258.
int block_of(const Datagram& d) { return d.bytes[2] << 8 | d.bytes[3]; }

std::string text(const net::Endpoint& e) { return net::to_string(e.ip) + ":" + std::to_string(e.port); }

// Everything the engine reports, in order; progress (of every device) and
// magic packets apart. Each line about a device starts with "#" and its place.
struct Recorder : EngineEvents {
  // progress points into the fixture, so the percents outlive each Recorder that run() puts in
  // place.
  explicit Recorder(std::vector<int>* percents) : progress(percents) {}
  void magic_sent(std::size_t) override { ++magic; }
  void bootp_answered(std::size_t d, const net::Endpoint& requester) override {
    log.push_back(at(d) + "bootp " + text(requester));
  }
  void transfer_started(std::size_t d, const net::Endpoint& client, std::uint16_t port) override {
    log.push_back(at(d) + "transfer " + text(client) + " on " + std::to_string(port));
  }
  void acknowledged(std::size_t d, int percent, std::uint64_t bytes) override {
    progress->push_back(percent);
    log.push_back(at(d) + "acknowledged " + std::to_string(bytes));
  }
  void delivered(std::size_t d) override { log.push_back(at(d) + "delivered"); }
  void verified(std::size_t d, std::int32_t version, const std::string& title) override {
    log.push_back(at(d) + "verified " + std::to_string(version) + " " + title);
  }
  void device_failed(std::size_t d, int status, const std::string& message, const std::string& detail) override {
    log.push_back(at(d) + "failed " + std::to_string(status) + ": " + message + (detail.empty() ? "" : " / " + detail));
  }
  void failed(int status, const std::string& message, const std::string& detail) override {
    log.push_back("failed " + std::to_string(status) + ": " + message + (detail.empty() ? "" : " / " + detail));
  }
  // Prefix for lines about one device, e.g. "#0 " for the first in the list.
  static std::string at(std::size_t d) { return "#" + std::to_string(d) + " "; }

  std::vector<int>* progress;
  int magic = 0;
  std::vector<std::string> log;
};

// The run of one device with its image.
EngineSettings one_device(const Bytes& image, const net::Mac& mac = kMac, const net::Ipv4& ip = kDeviceIp) {
  // DeviceTarget holds a pointer to the image's bytes, so the image must outlive the run. The size
  // is narrowed to 32 bits.
  EngineSettings s;
  s.devices.push_back(DeviceTarget{mac, ip, image.data(), static_cast<std::uint32_t>(image.size())});
  s.local_ip = kLocalIp;
  return s;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { stop = 0; }

  int run(const Bytes& image) { return run(one_device(image)); }
  int run(const EngineSettings& settings) {
    // Data ports are handed out from 0x8000 (32768) upward, one per transfer, so tests can name
    // them (671, 708).
    std::uint16_t next_port = 0x8000;
    // A fresh Recorder per run makes events.log hold only this run's lines. progress is not
    // cleared here, so tests that loop clear it themselves.
    events = Recorder(&progress);
    return serve_devices(settings, net, events, &stop, [&next_port] { return next_port++; });
  }

  // A counting fill starting at 7, so a misplaced or missing byte shows up when images are
  // compared.
  static Bytes image_of(std::size_t n) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), 7);
    return b;
  }

  // The stop flag is shared by the engine and the fake transport. Its type is the one a signal
  // handler may set; scripted waits set it (682) to stand for an interrupt.
  volatile std::sig_atomic_t stop = 0;
  FakeTransport net{&stop};
  std::vector<int> progress;
  Recorder events{&progress};
};

struct TransferCase {
  std::size_t size;
  // Progress is truncated, not rounded. For example, 1000 bytes acknowledge 512 first: 512 * 100 /
  // 1000 = 51.2 gives 51; 513 bytes give 99.8, so 99.
  std::vector<int> progress;  // after the 0 that main prints
};

// A size that is a multiple of 512 ends with an extra empty block. That is why 512 bytes give two
// 100s and 1024 gives 50, 100, 100.
TEST_F(EngineTest, ServesEveryImageSizeBlockByBlock) {
  const TransferCase cases[] = {
      {0, {100}},
      {1, {100}},
      {511, {100}},
      {512, {100, 100}},
      {513, {99, 100}},
      {1000, {51, 100}},
      {1024, {50, 100, 100}},
      {5000, {10, 20, 30, 40, 51, 61, 71, 81, 92, 100}},
  };
  for (const auto& c : cases) {
    stop = 0;
    net = FakeTransport(&stop);
    progress.clear();
    // The fake answers each DATA with its ACK, so only the RRQ needs scripting.
    net.auto_ack = true;
    net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
    const Bytes image = image_of(c.size);
    ASSERT_EQ(run(image), 0) << c.size;
    EXPECT_EQ(progress, c.progress) << c.size;
    // The DATA packets, reassembled, are the image; only the last is short.
    Bytes received;
    const auto data = net.sent_on(Channel::Data);
    ASSERT_EQ(data.size(), tftp_block_count(c.size)) << c.size;
    for (std::size_t i = 0; i < data.size(); ++i) {
      EXPECT_EQ(block_of(data[i]), static_cast<int>(i + 1));
      // A full DATA is 4 header bytes plus 512. Only the last may be shorter, and for 512 or 1024
      // bytes it is the bare 4-byte header.
      EXPECT_EQ(data[i].bytes.size() < 516, i + 1 == data.size()) << c.size << " block " << i + 1;
      EXPECT_EQ(data[i].peer.port, kClient.port);
      received.insert(received.end(), data[i].bytes.begin() + 4, data[i].bytes.end());
    }
    EXPECT_EQ(received, image) << c.size;
    EXPECT_TRUE(net.all_closed());
    // The magic socket is the last one closed.
    EXPECT_EQ(net.log.back(), "close Magic");
  }
}

// Each timeout() stands for half a second. Three of them give magic packets at 0, 500, 1000 and
// 1500. The request with sname "other" and the one with another MAC go unanswered. "STELLARIS" is
// answered, so the server name is matched without regard to case. The last request is the device's
// retry.
TEST_F(EngineTest, MagicRepeatsEveryHalfSecondUntilBootpIsAnswered) {
  net.timeout(3);
  net.deliver(Datagram{Channel::Bootp, boot_request(kMac, "other"), kBootClient});
  net.timeout();
  net::Mac other = kMac;
  other[5] = 0x99;
  net.deliver(Datagram{Channel::Bootp, boot_request(other), kBootClient});
  net.timeout();
  net.deliver(Datagram{Channel::Bootp, boot_request(kMac, "STELLARIS"), kBootClient});
  net.timeout(4);
  net.deliver(Datagram{Channel::Bootp, boot_request(), kBootClient});  // the device's retry: answered again
  ASSERT_EQ(run(image_of(10)), 0);

  // One magic packet at the start, one every 0.5 s before the reply, none after.
  std::vector<long> magic;
  std::size_t replies = 0;
  for (const auto& d : net.sent) {
    if (is_magic(d)) magic.push_back(static_cast<long>(d.at.count()));
    if (d.channel == Channel::Bootp) {
      ++replies;
      // Checked at each reply: exactly six magic packets precede it, which proves none went out
      // after the first reply.
      EXPECT_EQ(magic.size(), 6u) << "a magic packet after the BOOTP reply";
    }
  }
  EXPECT_EQ(magic, (std::vector<long>{0, 500, 1000, 1500, 2000, 2500}));
  EXPECT_EQ(replies, 2u);
}

// The reply is broadcast, but to the port the request came from (1068 here, not 68), and it is 300
// bytes long.
TEST_F(EngineTest, BootReplyIsBroadcastToTheRequestersPort) {
  net.deliver(Datagram{Channel::Bootp, boot_request(), net::Endpoint{{0, 0, 0, 0}, 1068}});
  ASSERT_EQ(run(image_of(10)), 0);
  const auto replies = net.sent_on(Channel::Bootp);
  ASSERT_EQ(replies.size(), 1u);
  const Datagram& r = replies[0];
  EXPECT_EQ(r.peer.ip, net::kBroadcastAddress);
  EXPECT_EQ(r.peer.port, 1068);
  ASSERT_EQ(r.bytes.size(), 300u);
  BootReply parsed;
  ASSERT_TRUE(parse_boot_reply(r.bytes.data(), r.bytes.size(), 0x01020304, kMac, &parsed));
  EXPECT_EQ(parsed.your_ip, kDeviceIp);
  EXPECT_EQ(parsed.server_ip, kLocalIp);
  EXPECT_EQ(parsed.file, "firmware.bin");
  // The reply carries the server name, zero-terminated, at the sname offset.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + bootp::kSname)), "stellaris");
}

// The 700 bytes of 0xEE are a datagram too large for a request. The short request stops where the
// file field begins.
TEST_F(EngineTest, ShortBootRequestIsAnsweredWithZerosNotLeftovers) {
  // A full datagram of 0xEE first fills the buffer; the short request after it must not inherit its bytes.
  Bytes noise(700, 0xEE);
  Bytes short_request = boot_request();
  short_request.resize(bootp::kFile);  // up to sname, nothing after
  net.deliver(Datagram{Channel::Bootp, noise, kBootClient});
  net.deliver(Datagram{Channel::Bootp, short_request, kBootClient});
  ASSERT_EQ(run(image_of(10)), 0);
  const auto replies = net.sent_on(Channel::Bootp);
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& r = replies[0].bytes;
  ASSERT_EQ(r.size(), 300u);
  // The file field holds "firmware.bin", 12 characters and its terminator, hence kFile + 13. Every
  // byte from there to 300 must be zero.
  for (std::size_t i = bootp::kFile + 13; i < 300; ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
}

TEST_F(EngineTest, RetransmitsOneSecondAfterTheLastSendAndNeverOnStaleAcks) {
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});   // DATA 1 at 0
  net.timeout();                                           // 0.5 s: nothing
  net.deliver(Datagram{Channel::Data, ack(0), kClient});   // stale: dropped
  net.timeout();                                           // 1 s: DATA 1 again
  net.deliver(Datagram{Channel::Data, ack(1), kClient});   // DATA 2
  net.deliver(Datagram{Channel::Data, ack(1), kClient});   // duplicate: no send
  net.deliver(Datagram{Channel::Data, ack(1), kClient});
  net.timeout(3);                                          // DATA 2 again at 2 s only
  net.deliver(Datagram{Channel::Data, ack(2), kClient});   // DATA 3 (the last)
  net.deliver(Datagram{Channel::Data, ack(3), kClient});
  ASSERT_EQ(run(image_of(1100)), 0);
  std::vector<std::pair<int, long>> blocks;  // block, when
  for (const auto& d : net.sent_on(Channel::Data)) blocks.emplace_back(block_of(d), static_cast<long>(d.at.count()));
  // Duplicate ACKs of block 1 send nothing and do not restart the timer. DATA 2, sent at 1000, is
  // repeated at 2000, one second after its last send. ACK 2 arrives at 2500, after three more half
  // seconds, and brings DATA 3 at once.
  EXPECT_EQ(blocks, (std::vector<std::pair<int, long>>{{1, 0}, {1, 1000}, {2, 1000}, {2, 2000}, {3, 2500}}));
  // 512 / 1100 = 46.5 gives 46, and 1024 / 1100 = 93.1 gives 93.
  EXPECT_EQ(progress, (std::vector<int>{46, 93, 100}));
}

TEST_F(EngineTest, RepeatsKeepTheirTimeUnderSteadyForeignTraffic) {
  // Block 1 is lost, and for 3 s a datagram arrives every 0.1 s on one port
  // or another: a DHCP client elsewhere, a stray write request, junk on the
  // transfer's port. None of it may hold up the magic packet or the retransmission.
  net::Mac other = kMac;
  other[0] = 0x02;
  const net::Endpoint stranger{{10, 9, 0, 99}, 68};
  const Datagram traffic[] = {
      {Channel::Bootp, boot_request(other), stranger},
      {Channel::Tftp, build_request(kWrq, "x"), stranger},
      {Channel::Data, Bytes{0, 4, 0, 1}, stranger},
  };
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  // Thirty datagrams at 100 ms intervals cover three seconds, cycling the three kinds in traffic.
  for (int i = 0; i < 30; ++i) net.deliver(traffic[i % 3], std::chrono::milliseconds(100));
  net.deliver(Datagram{Channel::Data, ack(1), kClient});
  ASSERT_EQ(run(image_of(10)), 0);

  std::vector<long> magic, data;
  for (const auto& d : net.sent) {
    if (is_magic(d)) magic.push_back(static_cast<long>(d.at.count()));
    // Only DATA opcodes are collected. The error answers to the stranger's junk (600) also go out
    // on the Data channel.
    if (d.channel == Channel::Data && d.bytes[1] == kData) data.push_back(static_cast<long>(d.at.count()));
  }
  // kMac's BOOTP request is never answered, so its magic packet runs on every 0.5 s through the 3
  // s of traffic.
  EXPECT_EQ(magic, (std::vector<long>{0, 500, 1000, 1500, 2000, 2500, 3000}));
  // The single lost block is repeated at 1000, 2000 and 3000, each a second after the last send,
  // whatever arrived between.
  EXPECT_EQ(data, (std::vector<long>{0, 1000, 2000, 3000}));
  EXPECT_EQ(progress, (std::vector<int>{100}));
}

// The stranger's datagram comes in before the client's ACK 1. Two timeouts make a full second, so
// block 1 is repeated once.
TEST_F(EngineTest, DatagramsFromAnyoneButTheClientGetUnknownTransferIdAndChangeNothing) {
  const auto tid_error = build_unknown_tid_error();
  struct {
    const char* what;
    Bytes bytes;
    net::Endpoint from;
    bool answered;
  } cases[] = {
      {"the ACK of the block in flight from another host", ack(1), {{10, 9, 0, 77}, kClient.port}, true},
      {"the same from the client's host but another port", ack(1), {kClient.ip, 2001}, true},
      {"junk", Bytes{9, 9}, {{10, 9, 0, 77}, 5}, true},
      {"an ERROR: not answered, or two peers could trade them for ever", build_error(5, "x"),
       {{10, 9, 0, 77}, 5}, false},
  };
  for (const auto& c : cases) {
    net = FakeTransport(&stop);
    progress.clear();
    net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
    net.deliver(Datagram{Channel::Data, c.bytes, c.from});
    net.timeout(2);  // block 1 again, to the client
    net.deliver(Datagram{Channel::Data, ack(1), kClient});
    net.deliver(Datagram{Channel::Data, ack(2), kClient});
    ASSERT_EQ(run(image_of(600)), 0) << c.what;

    std::vector<std::pair<int, int>> to_client;  // opcode, block
    std::vector<Datagram> to_stranger;
    for (const auto& d : net.sent_on(Channel::Data)) {
      if (d.peer.ip == kClient.ip && d.peer.port == kClient.port) {
        to_client.emplace_back(d.bytes[1], block_of(d));
      } else {
        to_stranger.push_back(d);
      }
    }
    // The client sees DATA 1, the same again and DATA 2, and nothing caused by the stranger.
    EXPECT_EQ(to_client, (std::vector<std::pair<int, int>>{{kData, 1}, {kData, 1}, {kData, 2}})) << c.what;
    // 512 / 600 = 85.3 gives 85.
    EXPECT_EQ(progress, (std::vector<int>{85, 100})) << c.what;
    ASSERT_EQ(to_stranger.size(), c.answered ? 1u : 0u) << c.what;
    if (c.answered) {
      EXPECT_EQ(to_stranger[0].bytes, Bytes(tid_error.begin(), tid_error.end())) << c.what;
      // The "Unknown transfer ID" error goes back to the port the stray datagram came from.
      EXPECT_EQ(to_stranger[0].peer.port, c.from.port) << c.what;
    }
  }
}

// A WRQ and a one-byte datagram each get the "Only RRQ" error on the Tftp channel, sent to their
// sender's port. Meanwhile the 600-byte transfer sends its two blocks unchanged.
TEST_F(EngineTest, WriteRequestGetsTheErrorAndTheTransferGoesOn) {
  const net::Endpoint stranger{{10, 9, 0, 2}, 3333};
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.deliver(Datagram{Channel::Tftp, build_request(kWrq, "x"), stranger});
  net.deliver(Datagram{Channel::Tftp, Bytes{0}, stranger});  // one byte: not an RRQ either
  net.auto_ack = true;
  ASSERT_EQ(run(image_of(600)), 0);
  const auto errors = net.sent_on(Channel::Tftp);
  ASSERT_EQ(errors.size(), 2u);
  const auto expected = build_only_rrq_error();
  for (const auto& e : errors) {
    EXPECT_EQ(e.bytes, Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(e.peer.port, stranger.port);
  }
  EXPECT_EQ(net.sent_on(Channel::Data).size(), 2u);
  EXPECT_EQ(progress, (std::vector<int>{85, 100}));
}

TEST_F(EngineTest, ReadRequestMidTransferRestartsOnANewPort) {
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.deliver(Datagram{Channel::Data, ack(1), kClient});
  const net::Endpoint again{{10, 9, 0, 2}, 2001};
  // The new request and an ACK for the old transfer in the same pass: the
  // ACK belonged to the closed socket and is not read from the new one.
  net.deliver({Datagram{Channel::Tftp, rrq(), again}, Datagram{Channel::Data, ack(2), kClient}});
  net.auto_ack = true;
  net.auto_ack_from = again;
  ASSERT_EQ(run(image_of(1100)), 0);
  // A second RRQ opens a second data port (0x8001) rather than reusing the first.
  EXPECT_EQ(net.data_ports, (std::vector<std::uint16_t>{0x8000, 0x8001}));
  std::vector<int> blocks;
  for (const auto& d : net.sent_on(Channel::Data)) blocks.push_back(block_of(d));
  EXPECT_EQ(blocks, (std::vector<int>{1, 2, 1, 2, 3}));
  // The first transfer's ACK 1 gives 46. The new transfer then reports 46, 93 and 100 afresh,
  // because its blocks start again at 1.
  EXPECT_EQ(progress, (std::vector<int>{46, 46, 93, 100}));
  EXPECT_EQ(net.sent_on(Channel::Data).back().peer.port, again.port);
}

TEST_F(EngineTest, FailedWaitReadsNothingAndHonoursTheStopFlag) {
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.failed_wait();
  // The callback runs during the wait and sets stop, as a signal would. The engine then returns 0
  // without reading.
  net.failed_wait([this] { stop = 1; });  // an interrupt during the wait
  net.timeout(5);                          // never reached
  EXPECT_EQ(run(image_of(2000)), 0);
  // Three waits: the one that delivered the RRQ and the two failed ones. The timeout after them is
  // never consumed.
  EXPECT_EQ(net.waits, 3u);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(std::count(net.log.begin(), net.log.end(), "receive Tftp"), 1);
  EXPECT_TRUE(net.all_closed());
  const std::vector<std::string> tail(net.log.end() - 4, net.log.end());
  // Sockets close in reverse of their opening: the data socket first, the magic socket last.
  EXPECT_EQ(tail, (std::vector<std::string>{"close Data", "close Tftp", "close Bootp", "close Magic"}));
}

// With stop already set, the engine never waits and still opens and closes its sockets.
TEST_F(EngineTest, StopRequestedBeforeServingIsKept) {
  stop = 1;  // an interrupt while the image was loading
  net.timeout(2);
  EXPECT_EQ(run(image_of(10)), 0);
  EXPECT_EQ(net.waits, 0u);
  EXPECT_TRUE(net.all_closed());
}

TEST_F(EngineTest, ReportsEachStepOfARun) {
  net.timeout();
  net.deliver(Datagram{Channel::Bootp, boot_request(), kBootClient});
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.auto_ack = true;
  ASSERT_EQ(run(image_of(1100)), 0);
  // Two magic packets: one at 0 and one after the first half second, before the BOOTP request is
  // answered.
  EXPECT_EQ(events.magic, 2);
  // acknowledged reports bytes delivered so far, not blocks: 512, 1024, then the short end at
  // 1100.
  EXPECT_EQ(events.log, (std::vector<std::string>{"#0 bootp 0.0.0.0:68", "#0 transfer 10.9.0.2:2000 on 32768",
                                                  "#0 acknowledged 512", "#0 acknowledged 1024",
                                                  "#0 acknowledged 1100", "#0 delivered"}));
}

// The 2 s limit counts from the device's last step. A request answered at 1200 (two half seconds
// plus 200 ms) gives up at 3200. In the stalled case ACK 1 comes at 600, and the repeated ACK 1 at
// 1200 is no step, so the limit ends at 2600.
TEST_F(EngineTest, TimeLimitCountsFromTheLastStepTheDeviceTook) {
  struct {
    const char* what;
    std::function<void(FakeTransport&)> script;  // then silence
    long gives_up_at;                             // ms
    std::string message;
  } cases[] = {
      {"a silent device", [](FakeTransport&) {}, 2000,
       "No answer from the device 00:1a:b6:00:00:01 after 2 s"},
      {"a device that never asks for its image",
       [](FakeTransport& n) {
         n.timeout(2);
         n.deliver(Datagram{Channel::Bootp, boot_request(), kBootClient}, std::chrono::milliseconds(200));
       },
       3200,
       "No read request from the device 10.9.0.2 2 s after its BOOTP request was answered (with 10.9.0.1 as "
       "the server)"},
      {"a transfer that stops acknowledging",
       [](FakeTransport& n) {
         n.deliver(Datagram{Channel::Tftp, rrq(), kClient});
         n.timeout();
         n.deliver(Datagram{Channel::Data, ack(1), kClient}, std::chrono::milliseconds(100));
         n.timeout();
         n.deliver(Datagram{Channel::Data, ack(1), kClient}, std::chrono::milliseconds(100));  // no step forward
       },
       2600, "The transfer to 10.9.0.2 stalled at block 2 for 2 s"},
  };
  const Bytes image = image_of(2000);
  EngineSettings limited = one_device(image);
  limited.time_limit = std::chrono::seconds(2);
  for (const auto& c : cases) {
    net = FakeTransport(&stop);
    c.script(net);
    net.timeout(20);  // far beyond the limit: the engine must end on its own
    // kGaveUp is the status logged as "failed 5".
    EXPECT_EQ(run(limited), kGaveUp) << c.what;
    EXPECT_EQ(events.log.back(), "#0 failed 5: " + c.message) << c.what;
    EXPECT_EQ(net.elapsed.count(), c.gives_up_at) << c.what;
    // Nothing goes out once the time is up, and everything is closed.
    for (const auto& d : net.sent) EXPECT_LT(d.at.count(), c.gives_up_at) << c.what;
    EXPECT_TRUE(net.all_closed()) << c.what;
  }

  // A device that keeps moving, however slowly, is never given up.
  net = FakeTransport(&stop);
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  // A 2000-byte image is four blocks (3 * 512 + 464). Each ACK comes 1.5 s after the last step,
  // inside the 2 s limit, though the whole run takes 6 s.
  for (int block = 1; block <= 4; ++block) {
    net.timeout(3);  // 1.5 s
    net.deliver(Datagram{Channel::Data, ack(static_cast<std::uint16_t>(block)), kClient});
  }
  EXPECT_EQ(run(limited), 0);
  EXPECT_EQ(events.log.back(), "#0 delivered");
}

TEST_F(EngineTest, SocketFailuresGiveTheirStatusAndCloseWhatWasOpen) {
  struct {
    Channel failing;
    int status;
    std::vector<std::string> log;
  } cases[] = {
      {Channel::Bootp, 2, {"open Bootp 67"}},
      {Channel::Tftp, 3, {"open Bootp 67", "open Tftp 69", "close Bootp"}},
      {Channel::Magic, 4, {"open Bootp 67", "open Tftp 69", "open Magic 9", "close Tftp", "close Bootp"}},
      // With verification the query socket opens before anything is sent.
      {Channel::Query, 4,
       {"open Bootp 67", "open Tftp 69", "open Magic 9", "open Query 23", "close Magic", "close Tftp",
        "close Bootp"}},
  };
  const Bytes image = image_of(10);
  EngineSettings settings = one_device(image);
  settings.verify.enabled = true;
  for (const auto& c : cases) {
    net = FakeTransport(&stop);
    net.fail_open = {c.failing};
    // Sockets open in the order Bootp, Tftp, Magic, then Query. The first that fails sets the
    // status (2, 3 or 4), and only those already open are closed, in reverse.
    EXPECT_EQ(run(settings), c.status);
    EXPECT_EQ(events.log, (std::vector<std::string>{"failed " + std::to_string(c.status) +
                                                    ": Cannot allocate socket / fake reason"}));
    EXPECT_EQ(net.log, c.log);
    EXPECT_TRUE(net.sent.empty());
    EXPECT_TRUE(net.all_closed());
  }
}

TEST_F(EngineTest, DataPortIsRetriedThenGivenUp) {
  // Three failed opens, then a fourth port that works, so four ports are tried.
  net.data_open_failures = 3;
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.auto_ack = true;
  ASSERT_EQ(run(image_of(10)), 0);
  EXPECT_EQ(net.data_ports.size(), 4u);

  net = FakeTransport(&stop);
  net.data_open_failures = 1 << 20;
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  EXPECT_EQ(run(image_of(10)), 3);
  EXPECT_EQ(events.log.back(), "#0 failed 3: Cannot allocate socket / fake reason");
  // 0x2000 is 8192 ports, as many as 32768 to 40959 (990), before status 3.
  EXPECT_EQ(net.data_ports.size(), 0x2000u);
  EXPECT_TRUE(net.all_closed());
}

// ---- Several devices in one run

const net::Mac kMacB{0x00, 0x1a, 0xb6, 0x00, 0x00, 0x02};
const net::Mac kMacC{0x00, 0x1a, 0xb6, 0x00, 0x00, 0x03};
const net::Endpoint kClientB{{10, 9, 0, 3}, 2000};
const net::Endpoint kClientC{{10, 9, 0, 4}, 2000};

void add_device(EngineSettings& s, const net::Mac& mac, const net::Ipv4& ip, const Bytes& image) {
  // As in one_device, the target keeps only a pointer to image, which must outlive the run.
  s.devices.push_back(DeviceTarget{mac, ip, image.data(), static_cast<std::uint32_t>(image.size())});
}

Datagram ack_from(std::size_t device, std::uint16_t block, const net::Endpoint& client) {
  // The last field is the device's index, the same index sent_on_data uses to select that device's
  // DATA packets.
  return Datagram{Channel::Data, ack(block), client, {}, device};
}

// The image as the device put it together from the DATA packets sent to it.
Bytes reassembled(const std::vector<Datagram>& data) {
  Bytes image;
  for (const auto& d : data) {
    // Non-DATA packets and repeats are skipped. A block n is already in once the image is n * 512
    // bytes or longer; for example, with blocks 1 and 2 in (1024 bytes), a repeat of block 2 is
    // skipped.
    if (d.bytes[1] != kData || static_cast<std::size_t>(block_of(d)) * 512 <= image.size()) continue;
    image.insert(image.end(), d.bytes.begin() + 4, d.bytes.end());
  }
  return image;
}

std::vector<long> magic_times(const std::vector<Datagram>& sent, const net::Mac& mac) {
  std::vector<long> times;
  for (const auto& d : sent)
    if (d.channel == Channel::Magic && is_magic_packet_for(d.bytes.data(), d.bytes.size(), mac))
      times.push_back(static_cast<long>(d.at.count()));
  return times;
}

// B is answered at 600 and stops getting magic packets. kMac's packet goes on until its own
// request.
TEST_F(EngineTest, EachDeviceGetsItsOwnAddressPortAndImage) {
  const Bytes a = image_of(600), b = image_of(1000);
  EngineSettings settings = one_device(a);
  add_device(settings, kMacB, kClientB.ip, b);
  net.timeout();
  net.deliver(Datagram{Channel::Bootp, boot_request(kMacB), kBootClient}, std::chrono::milliseconds(100));
  net.timeout();  // the first device is still asleep: its magic packet alone goes on
  net.deliver(Datagram{Channel::Bootp, boot_request(kMac), kBootClient});
  net.deliver(Datagram{Channel::Tftp, rrq(), kClientB});
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.deliver(Datagram{Channel::Tftp, rrq(), net::Endpoint{{10, 9, 0, 9}, 2000}});  // no image for it
  net.deliver({ack_from(0, 1, kClient), ack_from(1, 1, kClientB)});
  net.deliver({ack_from(1, 2, kClientB), ack_from(0, 2, kClient)});
  ASSERT_EQ(run(settings), 0);

  EXPECT_EQ(magic_times(net.sent, kMac), (std::vector<long>{0, 500, 1000}));
  EXPECT_EQ(magic_times(net.sent, kMacB), (std::vector<long>{0, 500}));
  std::vector<net::Ipv4> told;
  for (const auto& r : net.sent_on(Channel::Bootp)) {
    ASSERT_EQ(r.bytes.size(), 300u);
    told.push_back(net::Ipv4{r.bytes[bootp::kYiaddr], r.bytes[bootp::kYiaddr + 1], r.bytes[bootp::kYiaddr + 2],
                             r.bytes[bootp::kYiaddr + 3]});
  }
  // Each BOOTP reply's yiaddr is the IP listed for the requesting MAC, in the order the requests
  // came.
  EXPECT_EQ(told, (std::vector<net::Ipv4>{kClientB.ip, kDeviceIp}));
  EXPECT_EQ(reassembled(net.sent_on_data(0)), a);
  EXPECT_EQ(reassembled(net.sent_on_data(1)), b);
  for (const auto& d : net.sent_on_data(1)) EXPECT_EQ(d.peer.ip, kClientB.ip);
  const auto refusal = net.sent_on(Channel::Tftp);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_EQ(refusal[0].bytes, build_error(2, "No image for 10.9.0.9"));
  EXPECT_EQ(refusal[0].peer.ip, (net::Ipv4{10, 9, 0, 9}));
  EXPECT_EQ(events.log, (std::vector<std::string>{
                            "#1 bootp 0.0.0.0:68", "#0 bootp 0.0.0.0:68", "#1 transfer 10.9.0.3:2000 on 32768",
                            "#0 transfer 10.9.0.2:2000 on 32769", "#0 acknowledged 512", "#1 acknowledged 512",
                            "#0 acknowledged 600", "#0 delivered", "#1 acknowledged 1000", "#1 delivered"}));
  EXPECT_TRUE(net.all_closed());
}

// An answer to the device query: the full form, as the device search reads it.
Bytes query_reply(const net::Mac& mac, std::int32_t version, const std::string& title, bool good_sum = true) {
  // Layout as filled here: 84 bytes, the MAC at offset 9, the version at 15, the title at 19 and a
  // check byte last.
  Bytes r(84, 0);
  r[0] = 0xFE;
  r[1] = 84;
  r[2] = 0x02;
  std::copy(mac.begin(), mac.end(), r.begin() + 9);
  // The version is stored least significant byte first. For example, 300 = 0x012C gives 2C 01 00
  // 00.
  for (int i = 0; i < 4; ++i) r[15 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(version) >> (8 * i));
  std::copy(title.begin(), title.end(), r.begin() + 19);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < r.size(); ++i) sum = static_cast<std::uint8_t>(sum + r[i]);
  // The last byte makes all 84 bytes sum to 0 mod 256. With good_sum false the sum is 1, which the
  // engine must reject.
  r[83] = static_cast<std::uint8_t>(-sum + (good_sum ? 0 : 1));
  return r;
}

TEST_F(EngineTest, VerificationAsksUntilTheDeviceAnswersFromItsAddress) {
  const net::Endpoint device{kDeviceIp, 23};
  const std::string not_back =
      "00:1a:b6:00:00:01 did not answer after the update (no answer to the device query from 10.9.0.2 within 3 s)";
  struct {
    const char* what;
    std::optional<std::int32_t> expect;
    std::vector<Datagram> answers;  // half a second apart, the first half a second after the delivery
    int status;
    std::string last;  // of the log
    long ends_at;      // ms after the delivery
  } cases[] = {
      {"the expected version", 300, {{Channel::Query, query_reply(kMac, 300, "Boiler room"), device}}, 0,
       "#0 verified 300 Boiler room", 500},
      {"any version when none is expected", std::nullopt,
       {{Channel::Query, query_reply(kMac, 258, "Boiler room"), device}}, 0, "#0 verified 258 Boiler room", 500},
      {"another version", 300, {{Channel::Query, query_reply(kMac, 258, "x"), device}}, kOtherVersion,
       "#0 failed 7: 00:1a:b6:00:00:01 answered after the update with firmware version 258, not 300", 500},
      {"silence", 300, {}, kNotBack, "#0 failed 6: " + not_back, 3000},
      {"answers that are not its own are passed over",
       300,
       {{Channel::Query, query_reply(kMacB, 300, "another device at its address"), device},
        {Channel::Query, query_reply(kMac, 300, "x"), net::Endpoint{{10, 9, 0, 3}, 23}},
        {Channel::Query, query_reply(kMac, 300, "x", false), device}},
       kNotBack, "#0 failed 6: " + not_back, 3000},
  };
  const Bytes image = image_of(10);
  EngineSettings settings = one_device(image);
  // Verification is on, with no expected version and a 3 s wait; each case sets the expected
  // version.
  settings.verify = Verification{true, std::nullopt, std::chrono::seconds(3)};
  for (const auto& c : cases) {
    net = FakeTransport(&stop);
    settings.verify.expect_version = c.expect;
    net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
    net.deliver(Datagram{Channel::Data, ack(1), kClient});  // delivered at 0
    for (const auto& answer : c.answers) {
      net.timeout();
      net.deliver(answer);
    }
    net.timeout(20);  // beyond the wait: the engine must end on its own
    EXPECT_EQ(run(settings), c.status) << c.what;
    EXPECT_EQ(events.log.back(), c.last) << c.what;
    EXPECT_EQ(net.elapsed.count(), c.ends_at) << c.what;
    // The query goes out at once and again every second, broadcast to port 23, until the end.
    std::vector<long> asked;
    for (const auto& q : net.sent_on(Channel::Query)) {
      EXPECT_EQ(q.bytes, (Bytes{0xFF, 0x04, 0x02, 0xFB}));
      EXPECT_EQ(q.peer.ip, net::kBroadcastAddress);
      EXPECT_EQ(q.peer.port, 23);
      asked.push_back(static_cast<long>(q.at.count()));
    }
    std::vector<long> expected;
    // For example, an end at 500 means one query at 0. An end at 3000 means queries at 0, 1000 and
    // 2000.
    for (long t = 0; t < c.ends_at; t += 1000) expected.push_back(t);
    EXPECT_EQ(asked, expected) << c.what;
    EXPECT_TRUE(net.all_closed()) << c.what;
  }
}

TEST_F(EngineTest, ADeviceThatFailsHoldsUpNoOtherAndTheFirstInTheListNamesTheStatus) {
  // The first device never answers after its update (status 6, at 2.5 s);
  // the second never wakes (status 5, earlier, at 2 s); the third is
  // delivered and answers. The run waits for all three and reports the first.
  const Bytes a = image_of(10), b = image_of(10), c = image_of(700);
  EngineSettings settings = one_device(a);
  add_device(settings, kMacB, kClientB.ip, b);
  add_device(settings, kMacC, kClientC.ip, c);
  settings.time_limit = std::chrono::seconds(2);
  settings.verify = Verification{true, 5, std::chrono::seconds(2)};
  net.deliver(Datagram{Channel::Bootp, boot_request(kMacC), kBootClient});
  net.deliver(Datagram{Channel::Tftp, rrq(), kClientC});
  net.deliver(Datagram{Channel::Tftp, rrq(), kClient});
  net.deliver({ack_from(2, 1, kClientC), ack_from(0, 1, kClient)}, std::chrono::milliseconds(500));
  net.deliver(ack_from(2, 2, kClientC), std::chrono::milliseconds(100));
  net.deliver(Datagram{Channel::Query, query_reply(kMacC, 5, "C"), {kClientC.ip, 23}}, std::chrono::milliseconds(100));
  net.timeout(20);
  // Device #1 fails first (at 2000, the time limit from the start). Device #0 fails at 2500, two
  // seconds after its delivery at 500. The run returns #0's status because it comes first in the
  // list.
  EXPECT_EQ(run(settings), kNotBack);
  EXPECT_EQ(net.elapsed.count(), 2500);
  const std::vector<std::string> ends{
      "#0 delivered", "#2 delivered", "#2 verified 5 C",
      "#1 failed 5: No answer from the device 00:1a:b6:00:00:02 after 2 s",
      "#0 failed 6: 00:1a:b6:00:00:01 did not answer after the update (no answer to the device query from "
      "10.9.0.2 within 2 s)"};
  std::vector<std::string> seen;
  for (const auto& line : events.log)
    if (line.find("delivered") != std::string::npos || line.find("verified") != std::string::npos ||
        line.find("failed") != std::string::npos)
      seen.push_back(line);
  EXPECT_EQ(seen, ends);
  EXPECT_EQ(reassembled(net.sent_on_data(2)), c);
  // The silent device's magic packet went on to its end, and not after.
  EXPECT_EQ(magic_times(net.sent, kMacB), (std::vector<long>{0, 500, 1000, 1500}));
  EXPECT_TRUE(net.all_closed());
}

// 20000 draws must all fall in 32768 to 40959, the 8192-port range the DATA port retries run
// through (807).
TEST(RandomDataPort, StaysInItsRange) {
  for (int i = 0; i < 20000; ++i) {
    const std::uint16_t p = random_data_port();
    ASSERT_GE(p, 32768);
    ASSERT_LE(p, 40959);
  }
}

}  // namespace
}  // namespace qde::flash
