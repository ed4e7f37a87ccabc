// Windows helper for the Wine tests: a datagram longer than the receive
// buffer, which Winsock reports as WSAEMSGSIZE, must still arrive cut to the
// buffer and name its sender, as on POSIX. Loopback unicast only. Exits 0
// when it does; otherwise 1, with what was wrong on standard error.
#include <winsock2.h>

#include <algorithm>
#include <cstdio>

#include "platform/udp_socket.h"

using qde::platform::UdpSocket;

namespace {

const qde::net::Ipv4 kLoopback{127, 0, 0, 1};

std::uint16_t port_of(const UdpSocket& s) {
  sockaddr_in sa{};
  int len = sizeof sa;
  getsockname(static_cast<SOCKET>(s.handle()), reinterpret_cast<sockaddr*>(&sa), &len);
  return ntohs(sa.sin_port);
}

}  // namespace

int main() {
  if (!qde::platform::net_start()) return 1;
  std::string error;
  const UdpSocket receiver = UdpSocket::bound(kLoopback, 0, {}, &error);
  const UdpSocket sender = UdpSocket::bound(kLoopback, 0, {}, &error);
  if (!receiver.is_open() || !sender.is_open()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::uint8_t big[600];
  for (unsigned i = 0; i < sizeof big; ++i) big[i] = static_cast<std::uint8_t>(i);
  sender.send(big, sizeof big, qde::net::Endpoint{kLoopback, port_of(receiver)});

  bool ready = false;
  std::uint8_t buffer[100] = {};
  qde::net::Endpoint from;
  if (qde::platform::wait_readable(&receiver, &ready, 1, 5000) != 1) {
    std::fprintf(stderr, "nothing arrived\n");
    return 1;
  }
  const long n = receiver.receive(buffer, sizeof buffer, &from);
  const bool bytes_ok = n == 100 && std::equal(buffer, buffer + 100, big);
  if (!bytes_ok || from.ip != kLoopback || from.port != port_of(sender)) {
    std::fprintf(stderr, "received %ld bytes (%s) from %s:%u; sent 600 from 127.0.0.1:%u\n", n,
                 bytes_ok ? "the first 100" : "not the first 100", qde::net::to_string(from.ip).c_str(),
                 static_cast<unsigned>(from.port), static_cast<unsigned>(port_of(sender)));
    return 1;
  }
  qde::platform::net_stop();
  return 0;
}
