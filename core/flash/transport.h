#pragma once
// The engine's view of the network: its sockets, a wait with time-out, reads
// and sends, and the clock that times its repeats. The real one is made of UDP
// sockets and the steady clock (udp_transport.h); tests and fuzzers drive the
// engine through a scripted one.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::flash {

enum class Channel {
  Bootp,  // port 67, receives the boot loaders' broadcast requests, sends broadcast replies
  Tftp,   // port 69, receives read requests
  Magic,  // sends the magic packets, never read
  Query,  // port 23, asks the updated devices who they are and hears their answers
  Data,   // one transfer's own port: each device has its own
};

// One of the engine's sockets: a channel and, for Data, the device (its
// place in the run's list) whose transfer it carries. A channel alone names
// the shared socket, or the first device's data socket.
struct SocketId {
  SocketId(Channel c, std::size_t d = 0) : channel(c), device(d) {}
  Channel channel;
  std::size_t device;
};

struct Readiness {
  bool bootp = false, tftp = false, query = false;
  std::vector<std::size_t> data;  // the devices whose data socket has a datagram, in list order
};

enum class WaitResult { Timeout, Ready, Failed };

using Clock = std::chrono::steady_clock;

class Transport {
 public:
  virtual ~Transport() = default;

  // Monotonic: the repeats are timed by it, never by the wall clock.
  virtual Clock::time_point now() const = 0;

  // Opens the socket; `port` matters for Data only (host order).
  // On failure error_text() explains why.
  virtual bool open(SocketId socket, std::uint16_t port) = 0;
  virtual void close(SocketId socket) = 0;
  virtual std::string error_text() const = 0;

  // Waits for a datagram on Bootp, Tftp, and Query and Data where open.
  // On Ready it has replaced *ready with the sockets that have one.
  virtual WaitResult wait(int timeout_ms, Readiness* ready) = 0;
  // One datagram, truncated to capacity; -1 when the read failed.
  virtual long receive(SocketId socket, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) = 0;
  virtual void send(SocketId socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) = 0;
};

}  // namespace qde::flash
