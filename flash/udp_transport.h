#pragma once
// The engine's sockets, made of real UDP sockets on the host's interface
// that holds local_ip.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/flash/transport.h"
#include "platform/udp_socket.h"

namespace qde::flash {

class UdpTransport : public Transport {
 public:
  // Room for the data sockets of `devices` devices.
  UdpTransport(const net::Ipv4& local_ip, std::size_t devices);

  bool open(SocketId socket, std::uint16_t port) override;
  void close(SocketId socket) override;
  std::string error_text() const override { return error_; }
  Clock::time_point now() const override { return Clock::now(); }
  WaitResult wait(int timeout_ms, Readiness* ready) override;
  long receive(SocketId socket, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) override;
  void send(SocketId socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) override;

 private:
  platform::UdpSocket& socket_of(SocketId socket);

  net::Ipv4 local_ip_;
  // In the order wait() watches them: BOOTP, TFTP, the query and each
  // device's data socket (those not open are passed over).
  enum { kBootp, kTftp, kQuery, kFirstData };
  std::vector<platform::UdpSocket> watched_;
  std::unique_ptr<bool[]> ready_;  // one flag per watched socket
  platform::UdpSocket magic_;  // only sends
  std::string error_;
};

}  // namespace qde::flash
