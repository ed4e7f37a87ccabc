#pragma once
// The engine's view of the network: its sockets, a wait with time-out, reads
// and sends, and the clock that times its repeats. The real one is made of UDP
// sockets and the steady clock (udp_transport.h); tests and fuzzers drive the
// engine through a scripted one.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net/address.h"

namespace qde::flash {

enum class Channel {
  Bootp,  // port 67, receives the boot loader's broadcast requests, sends broadcast replies
  Tftp,   // port 69, receives read requests
  Magic,  // sends the magic packet, never read
  Data,   // the running transfer's own port
};

struct Readiness {
  bool bootp = false, tftp = false, data = false;
};

enum class WaitResult { Timeout, Ready, Failed };

using Clock = std::chrono::steady_clock;

class Transport {
 public:
  virtual ~Transport() = default;

  // Monotonic: the repeats are timed by it, never by the wall clock.
  virtual Clock::time_point now() const = 0;

  // Opens the channel's socket; `port` matters for Data only (host order).
  // On failure error_text() explains why.
  virtual bool open(Channel channel, std::uint16_t port) = 0;
  virtual void close(Channel channel) = 0;
  virtual std::string error_text() const = 0;

  // Waits for a datagram on Bootp, Tftp or (if open) Data.
  virtual WaitResult wait(int timeout_ms, Readiness* ready) = 0;
  // One datagram, truncated to capacity; -1 when the read failed.
  virtual long receive(Channel channel, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) = 0;
  virtual void send(Channel channel, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) = 0;
};

}  // namespace qde::flash
