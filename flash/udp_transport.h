#pragma once
// The engine's sockets, made of real UDP sockets on the host's interface
// that holds local_ip.
#include <string>

#include "core/flash/transport.h"

namespace qde::flash {

class UdpTransport : public Transport {
 public:
  explicit UdpTransport(const net::Ipv4& local_ip) : local_ip_(local_ip) {}
  ~UdpTransport() override;
  UdpTransport(const UdpTransport&) = delete;
  UdpTransport& operator=(const UdpTransport&) = delete;

  bool open(Channel channel, std::uint16_t port) override;
  void close(Channel channel) override;
  std::string error_text() const override { return error_; }
  WaitResult wait(int timeout_ms, Readiness* ready) override;
  long receive(Channel channel, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) override;
  void send(Channel channel, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) override;

 private:
  platform::Socket& socket_of(Channel channel);

  net::Ipv4 local_ip_;
  platform::Socket bootp_ = platform::kNoSocket, tftp_ = platform::kNoSocket,
                   magic_ = platform::kNoSocket, data_ = platform::kNoSocket;
  std::string error_;
};

}  // namespace qde::flash
