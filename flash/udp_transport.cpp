#include "flash/udp_transport.h"

namespace qde::flash {

using platform::UdpSocket;

UdpSocket& UdpTransport::socket_of(Channel channel) {
  switch (channel) {
    case Channel::Bootp: return sockets_[kBootp];
    case Channel::Tftp: return sockets_[kTftp];
    case Channel::Magic: return sockets_[kMagic];
    case Channel::Data: break;
  }
  return sockets_[kData];
}

bool UdpTransport::open(Channel channel, std::uint16_t port) {
  UdpSocket& s = socket_of(channel);
  s.close();
  error_.clear();
  switch (channel) {
    // The boot loader's request is a broadcast, and the reply and the magic
    // packet are too: they live on local_ip's interface, so a host with
    // several interfaces talks to the device only where local_ip is.
    case Channel::Bootp: s = UdpSocket::on_interface(local_ip_, port, true, &error_); break;
    case Channel::Magic: s = UdpSocket::on_interface(local_ip_, port, false, &error_); break;
    case Channel::Tftp:
    case Channel::Data: s = UdpSocket::bound(local_ip_, port, {}, &error_); break;
  }
  return s.is_open();
}

void UdpTransport::close(Channel channel) { socket_of(channel).close(); }

WaitResult UdpTransport::wait(int timeout_ms, Readiness* ready) {
  bool flags[3] = {};
  const std::size_t count = sockets_[kData].is_open() ? 3 : 2;
  const int n = platform::wait_readable(sockets_, flags, count, timeout_ms);
  if (n < 0) return WaitResult::Failed;
  if (n == 0) return WaitResult::Timeout;
  *ready = Readiness{flags[0], flags[1], flags[2]};
  return WaitResult::Ready;
}

long UdpTransport::receive(Channel channel, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) {
  return socket_of(channel).receive(buffer, capacity, from);
}

void UdpTransport::send(Channel channel, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) {
  socket_of(channel).send(data, size, to);
}

}  // namespace qde::flash
