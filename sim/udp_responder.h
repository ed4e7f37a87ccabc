#pragma once
// The receive-and-answer loop of the roles that answer a search: wait for a
// datagram on one UDP port, let the role's answer function decide on the
// reply, send it back to the asker (as many times as asked) and say so.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/net/address.h"
#include "platform/udp_socket.h"
#include "sim/event_loop.h"

namespace qde::sim {

class UdpResponder {
 public:
  // The reply to one datagram, or nothing to stay silent.
  using Answer = std::function<std::optional<std::vector<std::uint8_t>>(
      const std::uint8_t* data, std::size_t size, const net::Endpoint& from)>;

  struct Setup {
    const char* role;                // the prefix of its lines
    std::uint16_t port;
    std::optional<net::Ipv4> group;  // a multicast group to join
    net::Ipv4 source{};              // the replies' source address; any: the kernel's choice
    int copies = 1;                  // how many times each reply is sent
    std::string asked;               // what a datagram asks, for "answered <asked> from <ip>"
  };

  UdpResponder(Setup setup, Answer answer) : setup_(std::move(setup)), answer_(std::move(answer)) {}
  ~UdpResponder();
  UdpResponder(const UdpResponder&) = delete;
  UdpResponder& operator=(const UdpResponder&) = delete;

  // Binds the port (shared with other simulated devices on this host) and
  // joins the group; false with *error set when either fails.
  bool start(EventLoop& loop, std::string* error);

 private:
  void on_datagram();

  Setup setup_;
  Answer answer_;
  EventLoop* loop_ = nullptr;
  platform::UdpSocket socket_;
};

}  // namespace qde::sim
