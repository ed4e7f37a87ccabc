#pragma once
// The device search's view of the network: the query sockets (one per local
// interface address, port 23) and the SSDP socket, a wait with a time-out,
// reads and sends, the ARP lookup and the clock. The real one is made of UDP
// sockets (udp_search_transport.h); tests drive the search through a scripted
// one with a clock of its own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::discovery {

enum class Phase { kQuery, kSsdp };
enum class WaitResult { kTimeout, kReady, kFailed };

class SearchTransport {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~SearchTransport() = default;

  // Opens the phase's sockets and returns how many are open. Query: one per
  // usable local address (not 0.0.0.0, not 127.0.0.1), bound to it and port
  // 23, broadcast allowed, at most 16; an address whose socket cannot be set
  // up is skipped and its reason (one line naming address and port) added to
  // *failures. SSDP: one socket on any address and a port the system picks.
  virtual std::size_t open(Phase phase, std::vector<std::string>* failures) = 0;
  virtual void close(Phase phase) = 0;
  // Sends from every socket of the phase; false, with *error, when a send failed.
  virtual bool send(Phase phase, const std::uint8_t* data, std::size_t size, const net::Endpoint& to,
                    std::string* error) = 0;
  // Waits at most timeout for a datagram on any socket of the phase.
  virtual WaitResult wait(Phase phase, std::chrono::milliseconds timeout) = 0;
  // One waiting datagram (truncated to capacity) and its source; -1 when none
  // is waiting or the read failed.
  virtual long receive(Phase phase, std::uint8_t* buffer, std::size_t capacity, net::Ipv4* from) = 0;
  // The hardware address of a device whose reply carries none.
  virtual bool lookup_mac(const net::Ipv4& ip, net::Mac* mac) = 0;
  virtual Clock::time_point now() = 0;
};

}  // namespace qde::discovery
