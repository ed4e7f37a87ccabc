// qdesim's configuration page over real TCP, inside network namespaces of the
// test's own: the page after a real flash by qdeflash, and a server that stays
// usable with idle, oversized and many clients.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace qde::testing {
namespace {

using namespace std::chrono_literals;

// Runs fn on a thread that has joined namespace ns, so its sockets live there.
template <typename Fn>
void InNamespace(const std::string& ns, Fn fn) {
  // Capturing by reference works because t.join() waits for the thread before ns and fn leave
  // scope. setns moves only the calling thread, so the test's main thread stays in its own
  // namespace and only sockets made inside fn live in ns.
  std::thread t([&] {
    const int target = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    // If the namespace file cannot be opened or setns fails, fn is never run, so callers such as
    // Fetch get back whatever their result held before, an empty string.
    const bool joined = target >= 0 && setns(target, CLONE_NEWNET) == 0;
    // The descriptor is only needed for the setns call; the thread stays in the namespace after it
    // is closed.
    if (target >= 0) close(target);
    if (joined) fn();
  });
  t.join();
}

// Returns a connected TCP socket for the caller to close, or -1 when connect fails, for example
// when nothing listens on the port.
int Connect(const char* ip, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes (at most 5 s).
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The 5000 ms limit applies to each wait for the next chunk, not to the whole read. A time-out
    // appends the marker so a hung server shows in the failure message, while recv returning 0
    // (server closed) or an error ends the read with what was collected.
    if (poll(&p, 1, 5000) <= 0) return text + "<time-out>";
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

std::string Request(const char* ip, uint16_t port, const std::string& request) {
  const int fd = Connect(ip, port);
  if (fd < 0) return "<refused>";
  // The write side is never shut down, so the response ends only when the server closes the
  // connection or ReadToEnd times out. MSG_NOSIGNAL turns a send on a connection the server
  // already dropped into an error instead of SIGPIPE, which would end the test process.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response = ReadToEnd(fd);
  close(fd);
  return response;
}

std::string Fetch(const std::string& ns, const char* ip) {
  std::string response;
  // Run from the given namespace so that the target address is reached over that namespace's
  // links.
  InNamespace(ns, [&] { response = Request(ip, 80, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"); });
  return response;
}

// A check passes only when label and value appear in this exact markup, with no spacing or
// attributes between the tags.
std::string Row(const std::string& label, const std::string& value) {
  return "<tr><th>" + label + "</th><td>" + value + "</td></tr>";
}

TEST(HttpRole, PageShowsTheImageQdeflashDelivered) {
  QDE_REQUIRE_NETNS();
  NetNs host("httph"), dev("httpd");
  ASSERT_TRUE(link_veth(host, "eth0", "10.9.0.1/24", dev, "eth0", "10.9.0.2/24"));

  char dir_template[] = "/tmp/qde-http-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  std::vector<char> image(5000);
  // A fixed seed makes the 5000 bytes, and so the expected CRC, the same on every run.
  std::mt19937 random(7);
  for (auto& b : image) b = static_cast<char>(random());
  std::ofstream(dir + "/image.qdf", std::ios::binary).write(image.data(), image.size());
  // "0x" plus eight hex digits plus the terminating NUL takes 11 of the 16 bytes. The page must
  // print the CRC-32 of the whole image in this same lowercase, zero-padded form for the row check
  // below to match.
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08lx",
                crc32(0L, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size())));

  // The name holds '<' and '>' so the escaped form can be checked in the Name row. --keep-running
  // keeps the page served after the image is written, which the second Fetch needs.
  Child sim({QDESIM_PATH, "--role", "bootloader,http", "--mac", "00:1a:b6:00:00:07", "--name", "Bench <1>",
             "--fw-version", "2.0.3", "--output", dir + "/received.bin", "--keep-running", "--timeout", "60"},
            dev.name());
  // Fetching only after this log line keeps the first request from racing the server's start.
  ASSERT_TRUE(sim.wait_for_output("http: configuration page on TCP port 80", 5s)) << sim.err();

  const std::string before = Fetch(host.name(), "10.9.0.2");
  // rfind with position 0 only looks for a match starting at index 0, so it tests that the
  // response starts with the status line.
  EXPECT_EQ(before.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << before;
  EXPECT_NE(before.find(Row("Name", "Bench &lt;1&gt;")), std::string::npos) << before;
  EXPECT_NE(before.find(Row("IP address", "10.9.0.2")), std::string::npos) << before;
  EXPECT_NE(before.find(Row("MAC address", "00:1a:b6:00:00:07")), std::string::npos) << before;
  EXPECT_NE(before.find(Row("Firmware version", "2.0.3")), std::string::npos) << before;
  EXPECT_NE(before.find("No image received"), std::string::npos) << before;

  // qdeflash runs in the host namespace and is given the simulator's IP and MAC, and the test
  // stops unless it exits with 0.
  const RunResult flash =
      run_to_end({QDEFLASH_PATH, "-i", "10.9.0.2", "-m", "00:1a:b6:00:00:07", dir + "/image.qdf"}, 30s, host.name());
  ASSERT_EQ(flash.exit_code, 0) << flash.out << flash.err;
  // Waiting for the simulator's own log line makes the second page reflect a finished write rather
  // than just qdeflash's exit.
  ASSERT_TRUE(sim.wait_for_output("image written to", 5s)) << sim.out() << sim.err();

  const std::string after = Fetch(host.name(), "10.9.0.2");
  EXPECT_NE(after.find(Row("Image size", "5000 bytes")), std::string::npos) << after;
  EXPECT_NE(after.find(Row("CRC-32", crc)), std::string::npos) << after;
  EXPECT_NE(after.find(Row("File requested", "firmware.bin")), std::string::npos) << after;
  // Only the prefix is checked because the sender's source port is chosen by the host's network
  // stack.
  EXPECT_NE(after.find("<tr><th>Sent by</th><td>10.9.0.1:"), std::string::npos) << after;
  EXPECT_TRUE(sim.started() && !sim.exited());  // --keep-running: still serving

  std::remove((dir + "/image.qdf").c_str());
  std::remove((dir + "/received.bin").c_str());
  rmdir(dir.c_str());
}

TEST(HttpRole, IdleOversizedAndSurplusClientsDoNotStopService) {
  QDE_REQUIRE_NETNS();
  NetNs dev("httpc");
  Child sim({QDESIM_PATH, "--role", "http", "--mac", "00:1a:b6:00:00:08", "--timeout", "60"}, dev.name());
  ASSERT_TRUE(sim.wait_for_output("configuration page on TCP port 80", 5s)) << sim.err();

  InNamespace(dev.name(), [&] {
    // Clients that connect and say nothing, more than the server keeps open.
    std::vector<int> idle;
    // Forty sockets that never send anything; any that fail to connect are kept as -1.
    for (int i = 0; i < 40; ++i) idle.push_back(Connect("127.0.0.1", 80));
    // The request line alone is over 9000 bytes, and the expected reply is 431 rather than a
    // closed connection.
    const std::string oversized = Request("127.0.0.1", 80, "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(oversized.rfind("HTTP/1.1 431 ", 0), 0u) << oversized.substr(0, 80);
    // An HTTP/1.0 request with no Host header must still get the page while the idle and oversized
    // clients are pending.
    const std::string page = Request("127.0.0.1", 80, "GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find(Row("IP address", "127.0.0.1")), std::string::npos);
    // The idle sockets are closed only after both checks, so the server had to serve while all of
    // them were still open.
    for (int fd : idle) close(fd);
  });
  // exited() is true only for an ended-by-exit child, so this checks that the simulator did not
  // exit on its own during the flood.
  EXPECT_FALSE(sim.exited());
}

}  // namespace
}  // namespace qde::testing
