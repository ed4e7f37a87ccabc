#pragma once
// The engine's sockets, made of real UDP sockets on the host's interface
// that holds local_ip.
#include <string>

#include "core/flash/transport.h"
#include "platform/udp_socket.h"

namespace qde::flash {

class UdpTransport : public Transport {
 public:
  explicit UdpTransport(const net::Ipv4& local_ip) : local_ip_(local_ip) {}

  bool open(Channel channel, std::uint16_t port) override;
  void close(Channel channel) override;
  std::string error_text() const override { return error_; }
  Clock::time_point now() const override { return Clock::now(); }
  WaitResult wait(int timeout_ms, Readiness* ready) override;
  long receive(Channel channel, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) override;
  void send(Channel channel, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) override;

 private:
  platform::UdpSocket& socket_of(Channel channel);

  net::Ipv4 local_ip_;
  // In the order wait() watches them: BOOTP, TFTP and, while a transfer
  // runs, its data port; the magic packet's socket only sends.
  enum { kBootp, kTftp, kData, kMagic, kChannels };
  platform::UdpSocket sockets_[kChannels];
  std::string error_;
};

}  // namespace qde::flash
