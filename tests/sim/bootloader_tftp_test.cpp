// qdesim's TFTP client against a scripted server in this test, over loopback
// unicast (nothing is broadcast: --tftp-server skips magic packet and BOOTP).
// The server misbehaves in the ways a real network or a foreign server can.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child.h"

namespace {

using namespace std::chrono_literals;
using qde::testing::Child;
using Bytes = std::vector<std::uint8_t>;

// One datagram as received: the bytes, trimmed to the length actually read, and the sender's
// address, which a test replies to or compares.
struct Datagram {
  Bytes bytes;
  sockaddr_in from{};
};

// A UDP socket on 127.0.0.1 at a port of the kernel's choice.
class Udp {
 public:
  Udp() {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Udp() { close(fd_); }
  std::uint16_t port() const { return port_; }

  // Waits up to timeout with poll and returns nothing on a timeout or a failed read; 2048 bytes
  // covers every packet these tests exchange, so none arrives cut short.
  std::optional<Datagram> receive(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    Datagram d;
    d.bytes.resize(2048);
    socklen_t len = sizeof d.from;
    const ssize_t n = recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&d.from), &len);
    if (n < 0) return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    return d;
  }
  void send(const Bytes& bytes, const sockaddr_in& to) {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A TFTP DATA packet: opcode 3 as a big-endian 16-bit value in bytes 0 and 1 (byte 0 stays zero
// from the vector's initialisation), the block number big-endian in bytes 2 and 3, then the
// payload; block 258, for example, gives bytes 0x01 0x02.
Bytes data(std::uint16_t block, const Bytes& payload) {
  Bytes b(4 + payload.size());
  b[1] = 3;
  b[2] = std::uint8_t(block >> 8);
  b[3] = std::uint8_t(block);
  std::copy(payload.begin(), payload.end(), b.begin() + 4);
  return b;
}
// An ACK is opcode 4 followed by the big-endian block number, four bytes in all.
Bytes ack(std::uint16_t block) { return {0, 4, std::uint8_t(block >> 8), std::uint8_t(block)}; }
// An ERROR packet is opcode 5, the big-endian error code, the message text and a terminating zero
// byte.
Bytes error(std::uint16_t code, const std::string& text) {
  Bytes b{0, 5, std::uint8_t(code >> 8), std::uint8_t(code)};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

// Each test gets a fresh output directory and two server sockets: server_ receives the read
// request, as a TFTP server's well-known port does, and transfer_ carries the data from a
// different port, as a TFTP server's transfer does.
class SimTftp : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array rather than a
    // string literal.
    char dir[] = "/tmp/qdesim-tftp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Options in extra are appended after the fixed ones; the client is told to use server_'s port
  // and to write into the test's directory.
  std::unique_ptr<Child> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{QDESIM_PATH,   "--role",      "bootloader",
                                  "--tftp-server", "127.0.0.1:" + std::to_string(server_.port()),
                                  "--output",      dir_ + "/out.bin", "--timeout", "20"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<Child>(argv);
  }
  Bytes received() const {
    std::ifstream in(dir_ + "/out.bin", std::ios::binary);
    // A missing output file reads as an empty byte list.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // The read request on the listening port: its source is the client's transfer port.
  sockaddr_in expect_rrq(const std::string& file = "firmware.bin") {
    auto rrq = server_.receive(5s);
    EXPECT_TRUE(rrq.has_value());
    if (!rrq) return {};
    Bytes expected{0, 1};
    // The request is opcode 1, the file name, a zero byte, the mode "octet" and another zero byte;
    // std::string(1, '\0') is needed because a '\0' inside a literal would end it.
    const std::string rest = file + std::string(1, '\0') + "octet" + std::string(1, '\0');
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(rrq->bytes, expected);
    // When no request arrived, a zeroed address is returned and the test's later expectations fail
    // instead of the helper aborting it.
    return rrq->from;
  }
  // Sends block n from `from` and checks the client's ACK.
  void block(Udp& from, const sockaddr_in& client, std::uint16_t n, const Bytes& payload) {
    // The ACK must come back to the same socket that sent the block, that is, from the client's
    // transfer port to the server's.
    from.send(data(n, payload), client);
    auto reply = from.receive(5s);
    ASSERT_TRUE(reply.has_value()) << "no ACK for block " << n;
    EXPECT_EQ(reply->bytes, ack(n));
  }

  Udp server_;    // the server's port 69
  Udp transfer_;  // the server's transfer port
  std::string dir_;
};

// 1000 bytes travel as a full 512-byte block and a 488-byte block; the short second block ends the
// transfer, and the summary naming transfer_'s port shows the client followed the server's new
// port.
TEST_F(SimTftp, FetchesFromTheServersTransferPort) {
  auto sim = start({"--tftp-file", "boot/image.qdf"});
  const sockaddr_in client = expect_rrq("boot/image.qdf");
  Bytes image;
  // i * 7 wraps modulo 256 in the cast, giving a varied byte pattern.
  for (int i = 0; i < 1000; ++i) image.push_back(static_cast<std::uint8_t>(i * 7));
  block(transfer_, client, 1, Bytes(image.begin(), image.begin() + 512));
  block(transfer_, client, 2, Bytes(image.begin() + 512, image.end()));
  ASSERT_TRUE(sim->wait(5s));
  EXPECT_EQ(sim->exit_code(), 0) << sim->err();
  EXPECT_EQ(received(), image);
  EXPECT_NE(sim->out().find("received 1000 bytes in 2 blocks from 127.0.0.1:" + std::to_string(transfer_.port())),
            std::string::npos)
      << sim->out();
}

TEST_F(SimTftp, EmptyFinalBlockAndRepeatedBlocks) {
  auto sim = start();
  const sockaddr_in client = expect_rrq();
  const Bytes full(512, 0x5A);
  block(transfer_, client, 1, full);
  block(transfer_, client, 1, full);  // our DATA again (the ACK was lost): ACKed again, not stored twice
  // A full 512-byte block cannot end a transfer, so an empty block 2 is needed; with the repeat
  // that makes three DATA packets.
  block(transfer_, client, 2, {});
  ASSERT_TRUE(sim->wait(5s));
  EXPECT_EQ(sim->exit_code(), 0) << sim->err();
  EXPECT_EQ(received(), full);
  EXPECT_NE(sim->out().find("(3 DATA packets, 1 repeated)"), std::string::npos) << sim->out();
}

TEST_F(SimTftp, StrangersAndJunkAreIgnored) {
  auto sim = start();
  const sockaddr_in client = expect_rrq();
  block(transfer_, client, 1, Bytes(512, 1));
  Udp stranger;
  // The stranger's own socket must get ERROR 5, while the real transfer carries on untouched.
  stranger.send(data(2, {9, 9, 9}), client);  // another port: not this transfer
  auto reply = stranger.receive(5s);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->bytes, error(5, "Unknown transfer ID"));
  // Short, unknown, oversized, out-of-order: none of them is answered or stored.
  const Bytes junk[] = {{}, {0}, {0, 3, 0}, {0, 9, 0, 2}, data(2, Bytes(513, 7)), data(7, {1}), {0, 4, 0, 1}};
  for (const auto& j : junk) transfer_.send(j, client);
  // 200 ms of silence on transfer_ shows that no junk packet was answered.
  EXPECT_FALSE(transfer_.receive(200ms).has_value());
  block(transfer_, client, 2, {3});
  ASSERT_TRUE(sim->wait(5s));
  EXPECT_EQ(sim->exit_code(), 0) << sim->err();
  Bytes expected(512, 1);
  expected.push_back(3);
  EXPECT_EQ(received(), expected);
}

TEST_F(SimTftp, ServerErrorEndsTheRunWithItsText) {
  auto sim = start();
  const sockaddr_in client = expect_rrq();
  transfer_.send(error(1, "File not found"), client);
  ASSERT_TRUE(sim->wait(5s));
  // A server error ends the run with exit code 1 and leaves no output file behind.
  EXPECT_EQ(sim->exit_code(), 1);
  EXPECT_NE(sim->err().find("TFTP error 1 from 127.0.0.1:" + std::to_string(transfer_.port()) + ": File not found"),
            std::string::npos)
      << sim->err();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.bin"));
}

TEST_F(SimTftp, SilentServerIsAskedAgainThenGivenUp) {
  // With a 50 ms time-out and 3 tries, three identical read requests arrive before the client
  // gives up.
  auto sim = start({"--tftp-timeout", "50", "--tftp-tries", "3"});
  for (int i = 0; i < 3; ++i) expect_rrq();
  ASSERT_TRUE(sim->wait(5s));
  EXPECT_EQ(sim->exit_code(), 1);
  EXPECT_NE(sim->err().find("no answer from the TFTP server after 3 tries"), std::string::npos) << sim->err();
  // No fourth request follows the last try.
  EXPECT_FALSE(server_.receive(200ms).has_value());
}

TEST_F(SimTftp, LostAckIsSentAgainOnTimeout) {
  // The 100 ms time-out lets the resent ACK arrive well inside the 5 s wait.
  auto sim = start({"--tftp-timeout", "100", "--drop-ack", "1"});
  const sockaddr_in client = expect_rrq();
  transfer_.send(data(1, Bytes(512, 4)), client);
  auto again = transfer_.receive(5s);  // the first ACK was not sent; the time-out sends it
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->bytes, ack(1));
  block(transfer_, client, 2, {2});
  ASSERT_TRUE(sim->wait(5s));
  EXPECT_EQ(sim->exit_code(), 0) << sim->err();
}

TEST_F(SimTftp, WriteDelayHoldsBackEachNewBlocksAck) {
  auto sim = start({"--write-delay", "40000"});
  const sockaddr_in client = expect_rrq();
  const auto sent = std::chrono::steady_clock::now();
  block(transfer_, client, 1, Bytes(512, 6));
  // The ACK of a new block is held back for at least the write delay, so at least 40 ms pass
  // between sending block 1 and receiving its ACK.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 40ms);
  block(transfer_, client, 2, {6});
  ASSERT_TRUE(sim->wait(5s));
  EXPECT_EQ(sim->exit_code(), 0) << sim->err();
  // 512 bytes from block 1 plus the 1-byte final block make 513.
  EXPECT_EQ(received().size(), 513u);
}

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* err;  // a part of standard error
};

// Each case runs qdesim to its end within 10 s and checks exit code 2 and a fragment of its
// standard error; --help instead exits 0 with the boot-loader section on standard output.
TEST(SimCommandLine, UsageErrors) {
  const UsageCase cases[] = {
      {"no role", {"--mac", "1:2:3:4:5:6"}, 2, "no role given"},
      {"unknown role", {"--role", "toaster"}, 2, "unknown role: toaster"},
      {"boot loader without output", {"--role", "bootloader", "--mac", "1:2:3:4:5:6"}, 2, "--output FILE is required"},
      {"boot loader without MAC", {"--role", "bootloader", "--output", "/dev/null"}, 2, "--mac is required"},
      {"short MAC", {"--role", "bootloader", "--mac", "1:2:3"}, 2, "bad MAC address: 1:2:3"},
      {"bad count", {"-r", "bootloader", "-m", "1:2:3:4:5:6", "--output", "x", "--drop-data", "two"}, 2,
       "--drop-data wants an integer"},
      {"bad server", {"-r", "bootloader", "--output", "x", "--tftp-server", "10.1.1"}, 2, "--tftp-server wants"},
      {"reboot into nothing", {"-r", "bootloader", "-m", "1:2:3:4:5:6", "--output", "x", "--reboot", "soon"}, 2,
       "--reboot wants a version number, keep or silent, not 'soon'"},
      {"negative write delay", {"-r", "bootloader", "-m", "1:2:3:4:5:6", "--output", "x", "--write-delay", "-1"}, 2,
       "--write-delay"},
      {"unknown option", {"--frobnicate"}, 2, "unrecognized option"},
      {"stray operand", {"--role", "bootloader", "extra"}, 2, "unexpected argument: extra"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{QDESIM_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = qde::testing::run_to_end(argv, 10s);
    EXPECT_EQ(r.exit_code, c.status) << c.what;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
  }
  const auto help = qde::testing::run_to_end({QDESIM_PATH, "--help"}, 10s);
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Role bootloader:"), std::string::npos);
}

}  // namespace
