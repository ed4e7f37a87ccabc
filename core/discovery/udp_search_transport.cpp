/*
 * Implements the search transport on platform UDP sockets, with one socket group for each phase.
 * open fills a group, and send and wait act on every socket in it. receive reads one of the
 * sockets the last wait marked ready on each call, and close empties the group. The query group
 * also records the address each socket is bound to. Replies without a MAC address are resolved
 * through the injected lookup or the system ARP table.
 */
#include "core/discovery/udp_search_transport.h"

#include "platform/arp_table.h"
#include "platform/local_addresses.h"
#include "platform/socket_error.h"

namespace qde::discovery {
namespace {

bool lookup_in_arp_table(const net::Ipv4& ip, net::Mac* mac) { return platform::lookup_hardware_address(ip, *mac); }

}  // namespace

UdpSearchTransport::UdpSearchTransport() : UdpSearchTransport(platform::local_ipv4_addresses) {}

UdpSearchTransport::UdpSearchTransport(AddressSource addresses, MacLookup lookup)
    : addresses_(std::move(addresses)), lookup_(lookup ? std::move(lookup) : lookup_in_arp_table) {}

std::size_t UdpSearchTransport::open(Phase phase, std::vector<std::string>* failures) {
  // Reopening starts from an empty group, so sockets never pile up across searches.
  close(phase);
  Sockets& s = of(phase);
  std::string error;
  if (phase == Phase::kSsdp) {
    auto socket = platform::UdpSocket::bound(net::kAnyAddress, 0, platform::UdpOptions{}, &error);
    if (socket.is_open()) s.sockets.push_back(std::move(socket));
    else failures->push_back(error);
    return s.sockets.size();
  }
  std::vector<net::Ipv4> table;
  // A failed address listing is recorded and leaves the table empty, so open then returns 0.
  if (!addresses_ || !addresses_(table)) failures->push_back("cannot read the local interface list");
  for (const net::Ipv4& address : table) {
    if (address == net::kAnyAddress || address == net::Ipv4{127, 0, 0, 1}) continue;
    auto socket = platform::UdpSocket::bound(address, kQueryPort, platform::UdpOptions{true, false}, &error);
    if (!socket.is_open()) {
      failures->push_back(error);
      continue;
    }
    s.sockets.push_back(std::move(socket));
    query_addresses_.push_back(address);
    // The cap matches the size of the ready array that wait fills.
    if (s.sockets.size() == kMaxQuerySockets) break;
  }
  return s.sockets.size();
}

void UdpSearchTransport::close(Phase phase) {
  of(phase) = Sockets{};
  if (phase == Phase::kQuery) query_addresses_.clear();
}

bool UdpSearchTransport::send(Phase phase, const std::uint8_t* data, std::size_t size, const net::Endpoint& to,
                              std::string* error) {
  bool all_sent = true;
  for (const auto& socket : of(phase).sockets) {
    if (socket.send(data, size, to) == static_cast<long>(size)) continue;
    // Only the first failure's text is kept; later failures just make the result false.
    if (all_sent)
      *error = "cannot send to " + net::to_string(to.ip) + ":" + std::to_string(to.port) + ": " + platform::last_socket_error();
    all_sent = false;
  }
  return all_sent;
}

WaitResult UdpSearchTransport::wait(Phase phase, std::chrono::milliseconds timeout) {
  Sockets& s = of(phase);
  // With no socket there is nothing to wait on, so this reports a time-out, not a failure.
  if (s.sockets.empty()) return WaitResult::kTimeout;
  const int n = platform::wait_readable(s.sockets.data(), s.ready.data(), s.sockets.size(),
                                        static_cast<int>(timeout.count()));
  return n > 0 ? WaitResult::kReady : n == 0 ? WaitResult::kTimeout : WaitResult::kFailed;
}

long UdpSearchTransport::receive(Phase phase, std::uint8_t* buffer, std::size_t capacity, net::Ipv4* from) {
  Sockets& s = of(phase);
  for (std::size_t k = 0; k < s.sockets.size(); ++k) {
    // Scanning starts at next and wraps around. With three sockets, next at 2 and sockets 0 and 2
    // ready, this call reads socket 2 and the following call wraps to socket 0. Clearing the flag
    // means each ready socket is read once per wait.
    const std::size_t i = (s.next + k) % s.sockets.size();
    if (!s.ready[i]) continue;
    s.ready[i] = false;
    s.next = i + 1;
    net::Endpoint source;
    const long n = s.sockets[i].receive(buffer, capacity, &source);
    *from = source.ip;
    return n;
  }
  return -1;
}

bool UdpSearchTransport::lookup_mac(const net::Ipv4& ip, net::Mac* mac) { return lookup_(ip, mac); }

}  // namespace qde::discovery
