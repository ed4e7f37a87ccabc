#pragma once
// The device search on real UDP sockets: one query socket per local interface
// address (bound to it and port 23), one SSDP socket on a port the system
// picks, and the kernel's neighbour table for replies that carry no MAC.
#include <array>
#include <functional>
#include <vector>

#include "core/discovery/query_reply.h"
#include "core/discovery/search_transport.h"
#include "platform/udp_socket.h"

namespace qde::discovery {

class UdpSearchTransport : public SearchTransport {
 public:
  // Lists the local IPv4 addresses to query from, in the kernel's order.
  using AddressSource = std::function<bool(std::vector<net::Ipv4>&)>;
  using MacLookup = std::function<bool(const net::Ipv4&, net::Mac*)>;

  UdpSearchTransport();  // every interface address; the kernel's neighbour table
  explicit UdpSearchTransport(AddressSource addresses, MacLookup lookup = {});

  std::size_t open(Phase phase, std::vector<std::string>* failures) override;
  void close(Phase phase) override;
  bool send(Phase phase, const std::uint8_t* data, std::size_t size, const net::Endpoint& to,
            std::string* error) override;
  WaitResult wait(Phase phase, std::chrono::milliseconds timeout) override;
  long receive(Phase phase, std::uint8_t* buffer, std::size_t capacity, net::Ipv4* from) override;
  bool lookup_mac(const net::Ipv4& ip, net::Mac* mac) override;
  Clock::time_point now() override { return Clock::now(); }

  // The address each query socket is bound to, in list order.
  const std::vector<net::Ipv4>& query_addresses() const { return query_addresses_; }

 private:
  struct Sockets {
    std::vector<platform::UdpSocket> sockets;
    std::array<bool, kMaxQuerySockets> ready{};  // as the last wait left them
    std::size_t next = 0;     // where the next read starts looking, so no socket starves the others
  };
  Sockets& of(Phase phase) { return phase == Phase::kQuery ? query_ : ssdp_; }

  AddressSource addresses_;
  MacLookup lookup_;
  Sockets query_, ssdp_;
  std::vector<net::Ipv4> query_addresses_;
};

}  // namespace qde::discovery
