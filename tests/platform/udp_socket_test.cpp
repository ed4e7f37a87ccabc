// UdpSocket on the loopback interface (unicast only): who owns the handle,
// what a receive reports, and how the waits and failures read.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "platform/udp_socket.h"

namespace qde::platform {
namespace {

const net::Ipv4 kLoopback{127, 0, 0, 1};

// fcntl with F_GETFD fails with -1 on a descriptor number that is not open, so this tells whether
// the handle is still an open descriptor without changing it.
bool handle_is_open(Socket s) { return fcntl(static_cast<int>(s), F_GETFD) != -1; }

// Reads the port the kernel actually bound through getsockname; the address part is always
// reported as kLoopback, so for sockets bound to net::kAnyAddress only the port is meaningful.
net::Endpoint local_endpoint(const UdpSocket& s) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(static_cast<int>(s.handle()), reinterpret_cast<sockaddr*>(&sa), &len);
  return {kLoopback, ntohs(sa.sin_port)};
}

// Port 0 lets the kernel pick a free port, so these sockets never collide with each other or with
// other tests.
TEST(UdpSocket, OwnsItsHandleAcrossMovesAndClosesIt) {
  UdpSocket a = UdpSocket::bound(kLoopback, 0, {});
  ASSERT_TRUE(a.is_open());
  const Socket handle = a.handle();

  UdpSocket b(std::move(a));
  EXPECT_FALSE(a.is_open());  // the moved-from socket holds nothing and closes nothing
  EXPECT_EQ(b.handle(), handle);

  UdpSocket c = UdpSocket::bound(kLoopback, 0, {});
  const Socket replaced = c.handle();
  // Move-assignment must close the descriptor c already held before taking b's.
  c = std::move(b);  // the socket c held is closed, not leaked
  EXPECT_FALSE(handle_is_open(replaced));
  EXPECT_EQ(c.handle(), handle);
  EXPECT_TRUE(handle_is_open(handle));

  { UdpSocket d(std::move(c)); }
  // The block above ends d's lifetime, and its destructor closes the one handle that has passed
  // from a to b to c to d.
  EXPECT_FALSE(handle_is_open(handle));
}

TEST(UdpSocket, ReceiveNamesTheSenderEvenWhenTheDatagramIsCutShort) {
  UdpSocket receiver = UdpSocket::bound(kLoopback, 0, {});
  UdpSocket sender = UdpSocket::bound(kLoopback, 0, {});
  ASSERT_TRUE(receiver.is_open() && sender.is_open());
  const net::Endpoint to = local_endpoint(receiver);
  const net::Endpoint sender_at = local_endpoint(sender);

  // Each byte holds its index modulo 256, so the comparison of the first 100 bytes checks both
  // content and order.
  std::vector<std::uint8_t> big(600);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(sender.send(big.data(), big.size(), to), 600);
  // A second, short datagram follows the oversized one, to show that cutting the first short does
  // not also consume the next.
  ASSERT_EQ(sender.send(big.data(), 3, to), 3);

  bool ready = false;
  // With one socket and a 5000 timeout, the result is the number of ready sockets, here 1, and
  // ready is set for it.
  ASSERT_EQ(wait_readable(&receiver, &ready, 1, 5000), 1);
  EXPECT_TRUE(ready);
  std::uint8_t buffer[100];
  net::Endpoint from;
  EXPECT_EQ(receiver.receive(buffer, sizeof buffer, &from), 100);  // the first 100 bytes, the rest dropped
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 100), std::vector<std::uint8_t>(big.begin(), big.begin() + 100));
  EXPECT_EQ(from.ip, sender_at.ip);
  EXPECT_EQ(from.port, sender_at.port);

  // from is reset so the port check below proves this receive filled it in again.
  from = {};
  ASSERT_EQ(wait_readable(&receiver, &ready, 1, 5000), 1);
  EXPECT_EQ(receiver.receive(buffer, sizeof buffer, &from), 3);  // the next datagram, whole
  EXPECT_EQ(from.port, sender_at.port);
}

TEST(UdpSocket, WaitReportsOnlyTheReadySocketsAndTimesOut) {
  UdpSocket sockets[2] = {UdpSocket::bound(kLoopback, 0, {}), UdpSocket::bound(kLoopback, 0, {})};
  // Both flags start true, so the timeout case proves wait_readable clears the flag of every
  // socket that is not ready.
  bool ready[2] = {true, true};
  EXPECT_EQ(wait_readable(sockets, ready, 2, 20), 0);
  EXPECT_FALSE(ready[0]);
  EXPECT_FALSE(ready[1]);

  const std::uint8_t byte = 7;
  // The byte goes from sockets[0] to sockets[1], so only the second slot may be reported ready.
  ASSERT_EQ(sockets[0].send(&byte, 1, local_endpoint(sockets[1])), 1);
  EXPECT_EQ(wait_readable(sockets, ready, 2, 5000), 1);
  EXPECT_FALSE(ready[0]);
  EXPECT_TRUE(ready[1]);
}

TEST(UdpSocket, APortInUseIsAClearErrorAndNoSocket) {
  UdpSocket holder = UdpSocket::bound(kLoopback, 0, {});
  const std::uint16_t port = local_endpoint(holder).port;
  std::string error;
  // The last argument receives the failure text; the returned socket is not open.
  UdpSocket second = UdpSocket::bound(kLoopback, port, {}, &error);
  EXPECT_FALSE(second.is_open());
  EXPECT_NE(error.find("cannot bind UDP port " + std::to_string(port) + " on 127.0.0.1"), std::string::npos) << error;
  EXPECT_NE(error.find("holds the port"), std::string::npos) << error;

  // Sockets that ask to share the port may, as several simulated devices do.
  UdpSocket shared_a = UdpSocket::bound(net::kAnyAddress, 0, UdpOptions{false, true});
  const std::uint16_t shared = local_endpoint(shared_a).port;
  EXPECT_TRUE(UdpSocket::bound(net::kAnyAddress, shared, UdpOptions{false, true}).is_open());
}

}  // namespace
}  // namespace qde::platform
