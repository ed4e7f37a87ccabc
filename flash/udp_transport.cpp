#include "flash/udp_transport.h"

namespace qde::flash {

using platform::UdpSocket;

UdpTransport::UdpTransport(const net::Ipv4& local_ip, std::size_t devices)
    : local_ip_(local_ip), watched_(kFirstData + devices), ready_(new bool[kFirstData + devices]()) {}

UdpSocket& UdpTransport::socket_of(SocketId socket) {
  switch (socket.channel) {
    case Channel::Bootp: return watched_[kBootp];
    case Channel::Tftp: return watched_[kTftp];
    case Channel::Query: return watched_[kQuery];
    case Channel::Magic: return magic_;
    case Channel::Data: break;
  }
  return watched_[kFirstData + socket.device];
}

bool UdpTransport::open(SocketId socket, std::uint16_t port) {
  UdpSocket& s = socket_of(socket);
  s.close();
  error_.clear();
  switch (socket.channel) {
    // The boot loader's request is a broadcast, and the reply and the magic
    // packet are too: they live on local_ip's interface, so a host with
    // several interfaces talks to the device only where local_ip is.
    case Channel::Bootp: s = UdpSocket::on_interface(local_ip_, port, true, &error_); break;
    case Channel::Magic: s = UdpSocket::on_interface(local_ip_, port, false, &error_); break;
    // The query is broadcast too; the answers come to local_ip, as the device search's do.
    case Channel::Query: s = UdpSocket::bound(local_ip_, port, {true, false}, &error_); break;
    case Channel::Tftp:
    case Channel::Data: s = UdpSocket::bound(local_ip_, port, {}, &error_); break;
  }
  return s.is_open();
}

void UdpTransport::close(SocketId socket) { socket_of(socket).close(); }

WaitResult UdpTransport::wait(int timeout_ms, Readiness* ready) {
  const int n = platform::wait_readable(watched_.data(), ready_.get(), watched_.size(), timeout_ms);
  if (n < 0) return WaitResult::Failed;
  if (n == 0) return WaitResult::Timeout;
  ready->bootp = ready_[kBootp];
  ready->tftp = ready_[kTftp];
  ready->query = ready_[kQuery];
  ready->data.clear();
  for (std::size_t i = kFirstData; i < watched_.size(); ++i)
    if (ready_[i]) ready->data.push_back(i - kFirstData);
  return WaitResult::Ready;
}

long UdpTransport::receive(SocketId socket, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) {
  return socket_of(socket).receive(buffer, capacity, from);
}

void UdpTransport::send(SocketId socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) {
  socket_of(socket).send(data, size, to);
}

}  // namespace qde::flash
