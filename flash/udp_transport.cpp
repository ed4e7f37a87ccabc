#include "flash/udp_transport.h"

namespace qde::flash {

using namespace platform;

UdpTransport::~UdpTransport() {
  for (Channel c : {Channel::Data, Channel::Tftp, Channel::Bootp, Channel::Magic}) close(c);
}

Socket& UdpTransport::socket_of(Channel channel) {
  switch (channel) {
    case Channel::Bootp: return bootp_;
    case Channel::Tftp: return tftp_;
    case Channel::Magic: return magic_;
    case Channel::Data: break;
  }
  return data_;
}

bool UdpTransport::open(Channel channel, std::uint16_t port) {
  Socket& s = socket_of(channel);
  close(channel);
  error_.clear();
  switch (channel) {
    // The boot loader's request is a broadcast, and the reply and the magic
    // packet are too: they live on local_ip's interface, so a host with
    // several interfaces talks to the device only where local_ip is.
    case Channel::Bootp: s = udp_open_on_interface(local_ip_, port, true, &error_); break;
    case Channel::Magic: s = udp_open_on_interface(local_ip_, port, false, &error_); break;
    case Channel::Tftp:
    case Channel::Data: s = udp_open(local_ip_, port, false, true, &error_); break;
  }
  return s != kNoSocket;
}

void UdpTransport::close(Channel channel) {
  Socket& s = socket_of(channel);
  udp_close(s);
  s = kNoSocket;
}

WaitResult UdpTransport::wait(int timeout_ms, Readiness* ready) {
  Socket sockets[3] = {bootp_, tftp_, data_};
  bool flags[3] = {};
  const std::size_t count = data_ != kNoSocket ? 3 : 2;
  const int n = wait_readable(sockets, flags, count, timeout_ms);
  if (n < 0) return WaitResult::Failed;
  if (n == 0) return WaitResult::Timeout;
  *ready = Readiness{flags[0], flags[1], flags[2]};
  return WaitResult::Ready;
}

long UdpTransport::receive(Channel channel, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) {
  return udp_receive(socket_of(channel), buffer, capacity, from);
}

void UdpTransport::send(Channel channel, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) {
  udp_send(socket_of(channel), data, size, to);
}

}  // namespace qde::flash
