#pragma once
// One device's way through a run, as the engine drives it: woken by its
// magic packet until its BOOTP request is answered, served its image block by
// block over its own data socket, then (when asked) waited for until its new
// firmware answers the device query. The engine owns the shared sockets and
// hands each session the datagrams that are its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/discovery/query_reply.h"
#include "core/flash/bootp.h"
#include "core/flash/engine.h"

namespace qde::flash {

class DeviceSession {
 public:
  DeviceSession(std::size_t index, const DeviceTarget& target, const EngineSettings& settings, Transport& net,
                EngineEvents& events, const PortSource& next_data_port, std::uint8_t* buffer);

  enum class Phase {
    Serving,    // magic packets until its BOOTP request is answered; the image to its read request
    Verifying,  // delivered; waiting for its answer to the device query
    Succeeded,
    Failed,
  };
  Phase phase() const { return phase_; }
  bool done() const { return phase_ == Phase::Succeeded || phase_ == Phase::Failed; }
  int status() const { return status_; }  // of a failure, else 0
  const DeviceTarget& target() const { return target_; }

  // Sends the first magic packet.
  void start();
  // Gives up when the time limit of its phase has passed.
  void give_up_if_due(Clock::time_point now);
  // The block in flight and the magic packet go out again once their time
  // since the last send is up, however busy the sockets are meanwhile.
  void send_what_is_due(Clock::time_point now);
  // The earlier of `until` and the next moment this session needs a pass.
  Clock::time_point next_pass(Clock::time_point until) const;

  // A boot request carrying this device's MAC (still being served).
  void on_boot_request(const BootpMessage& request, const net::Endpoint& from);
  // A read request routed to this device. False when no data port could be opened.
  void on_read_request(const net::Endpoint& from);
  // Its data socket has a datagram.
  void on_data();
  // An answer to the device query from this device's address.
  void on_query_reply(const discovery::QueryReply& reply);
  // The run ends: its data socket, if open, is closed.
  void close();

 private:
  // One TFTP transfer, from its read request to its last ACK.
  struct Transfer {
    net::Endpoint client;        // the read request's source: the data port's only peer
    std::uint32_t block = 0;     // in flight, counted from 1
    Clock::time_point sent_at;   // its last send
    Clock::time_point moved_at;  // its read request, or the last new ACK
  };

  Clock::time_point give_up_at() const;
  void fail(int status, const std::string& message, const std::string& detail = "");
  void give_up();
  void delivered();
  void send_block();
  void send_magic();

  const std::size_t index_;
  const DeviceTarget& target_;
  const EngineSettings& settings_;
  Transport& net_;
  EngineEvents& events_;
  const PortSource& next_data_port_;
  std::uint8_t* const buffer_;  // the engine's, kPacketBufferSize bytes

  Phase phase_ = Phase::Serving;
  int status_ = 0;
  bool bootp_replied_ = false;
  Clock::time_point started_at_;
  std::optional<Clock::time_point> first_reply_at_;
  Clock::time_point magic_sent_at_;
  std::optional<Transfer> transfer_;  // set while its data socket is open
  Clock::time_point delivered_at_;
};

}  // namespace qde::flash
