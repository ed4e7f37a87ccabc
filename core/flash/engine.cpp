#include "core/flash/engine.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/discovery/query_reply.h"
#include "core/flash/bootp.h"
#include "core/flash/device_session.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "core/flash/trace.h"

namespace qde::flash {

std::uint16_t random_data_port() {
  return static_cast<std::uint16_t>(0x8000 + (std::rand() & 0x1FFF));
}

namespace {

// TFTP error 2: the answer to a read request from an address that has no
// image in this run.
constexpr std::uint16_t kAccessViolation = 2;

class Engine {
 public:
  Engine(const EngineSettings& settings, Transport& transport, EngineEvents& events, volatile std::sig_atomic_t* stop,
         const PortSource& next_data_port)
      : settings_(settings), net_(transport), events_(events), stop_(stop) {
    sessions_.reserve(settings.devices.size());
    for (std::size_t i = 0; i < settings.devices.size(); ++i)
      sessions_.emplace_back(i, settings.devices[i], settings, transport, events, next_data_port, buffer_);
  }

  int run() {
    int status = open_sockets();
    if (status != 0) return status;
    // A stop requested before this point (an interrupt while the images
    // loaded) is kept: clearing it here would lose the user's interrupt.
    for (DeviceSession& s : sessions_) s.start();
    trace("Starting BOOTP/TFTP Server\n");
    serve();
    close_all();
    if (*stop_) return 0;
    for (const DeviceSession& s : sessions_)
      if (s.status() != 0) return s.status();
    return 0;
  }

 private:
  int open_sockets() {
    trace("Setting up network connections\n");
    trace("... Creating sockete for BOOTP server\n");
    if (!net_.open(Channel::Bootp, kBootpServerPort)) return socket_failure(2);
    trace("... Creating sockete for TFTP server\n");
    if (!net_.open(Channel::Tftp, kTftpPort)) {
      net_.close(Channel::Bootp);
      return socket_failure(3);
    }
    trace("... Creating sockete for MAGIG packet transmission\n");
    if (!net_.open(Channel::Magic, kMagicPort)) {
      net_.close(Channel::Tftp);
      net_.close(Channel::Bootp);
      return socket_failure(4);
    }
    // Opened before anything is sent: a run that could not ask the devices
    // who they are afterwards must not update them first.
    if (settings_.verify.enabled && !net_.open(Channel::Query, discovery::kQueryPort)) {
      net_.close(Channel::Magic);
      net_.close(Channel::Tftp);
      net_.close(Channel::Bootp);
      return socket_failure(4);
    }
    return 0;
  }

  int socket_failure(int status) {
    events_.failed(status, "Cannot allocate socket", net_.error_text());
    return status;
  }

  // Until every device is done or a stop is requested.
  void serve() {
    for (;;) {
      if (*stop_) return;
      const Clock::time_point now = net_.now();
      for (DeviceSession& s : sessions_) s.give_up_if_due(now);
      if (std::all_of(sessions_.begin(), sessions_.end(), [](const DeviceSession& s) { return s.done(); })) return;
      for (DeviceSession& s : sessions_) s.send_what_is_due(now);
      send_query_if_due(now);
      trace("Waiting for packet ...\n");
      // A time-out leaves its repeats to the next pass; a failed wait (a
      // signal, most likely) goes round again so that the stop flag is read.
      // Nothing is read from sockets that are not ready.
      if (net_.wait(wait_milliseconds(now), &ready_) != WaitResult::Ready) continue;
      if (ready_.bootp) on_bootp();
      // A data socket opened in this pass by a new read request is not the one found ready.
      const std::optional<std::size_t> restarted = ready_.tftp ? on_tftp() : std::nullopt;
      if (ready_.query) on_query();
      for (std::size_t device : ready_.data)
        if (device != restarted && device < sessions_.size()) sessions_[device].on_data();
    }
  }

  bool verifying() const {
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [](const DeviceSession& s) { return s.phase() == DeviceSession::Phase::Verifying; });
  }

  // One broadcast query asks every device that is being verified.
  void send_query_if_due(Clock::time_point now) {
    if (!verifying() || (query_sent_at_ && now - *query_sent_at_ < kQueryInterval)) return;
    net_.send(Channel::Query, discovery::kQueryPacket.data(), discovery::kQueryPacket.size(),
              net::Endpoint{net::kBroadcastAddress, discovery::kQueryPort});
    query_sent_at_ = now;
  }

  // Until the next repeat or time limit falls due, and never longer than kLongestWait.
  int wait_milliseconds(Clock::time_point now) const {
    Clock::time_point until = now + kLongestWait;
    for (const DeviceSession& s : sessions_) until = s.next_pass(until);
    if (verifying() && query_sent_at_) until = std::min(until, *query_sent_at_ + kQueryInterval);
    // Rounded up: a wait that ends just short of the time would only go round again.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
  }

  DeviceSession* serving(const net::Mac& mac) {
    for (DeviceSession& s : sessions_)
      if (s.phase() == DeviceSession::Phase::Serving && s.target().mac == mac) return &s;
    return nullptr;
  }

  void on_bootp() {
    trace("... Reading BOOTP packet\n");
    net::Endpoint from;
    const long size = net_.receive(Channel::Bootp, buffer_, sizeof buffer_, &from);
    if (size < 0) return;
    trace("... Verifying BOOTP packet\n");
    // Bytes beyond a short request read as zero, never as leftovers of an earlier datagram.
    const BootpMessage request = bootp_from_datagram(buffer_, static_cast<std::size_t>(size));
    for (DeviceSession& s : sessions_) {
      if (s.phase() != DeviceSession::Phase::Serving || !is_boot_request_for(request, s.target().mac)) continue;
      s.on_boot_request(request, from);
      return;
    }
  }

  // The device whose transfer a read request (re)starts, if any.
  std::optional<std::size_t> on_tftp() {
    trace("... Reading TFTP packet\n");
    net::Endpoint from;
    const long size = net_.receive(Channel::Tftp, buffer_, sizeof buffer_, &from);
    if (size < 0) return std::nullopt;
    trace("... Verifying TFTP RRQ request\n");
    if (!is_read_request(buffer_, static_cast<std::size_t>(size))) {
      trace("... Generate ERROR packet since RRQ\n");
      trace("... packet not received\n");
      const auto error = build_only_rrq_error();
      net_.send(Channel::Tftp, error.data(), error.size(), from);
      return std::nullopt;
    }
    const std::optional<std::size_t> device = requester(from.ip);
    if (!device) {
      const auto error = build_error(kAccessViolation, "No image for " + net::to_string(from.ip));
      net_.send(Channel::Tftp, error.data(), error.size(), from);
      return std::nullopt;
    }
    sessions_[*device].on_read_request(from);
    return device;
  }

  // Each device asks from the address its BOOTP reply gave it. A run for
  // one device serves whoever asks, as a single TFTP server would.
  std::optional<std::size_t> requester(const net::Ipv4& ip) const {
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
      const DeviceSession& s = sessions_[i];
      if (s.phase() == DeviceSession::Phase::Serving && (sessions_.size() == 1 || s.target().ip == ip)) return i;
    }
    return std::nullopt;
  }

  void on_query() {
    net::Endpoint from;
    const long size = net_.receive(Channel::Query, buffer_, sizeof buffer_, &from);
    if (size < 0) return;
    const auto reply = discovery::parse_query_reply(buffer_, static_cast<std::size_t>(size), from.ip, {});
    if (!reply) return;
    for (DeviceSession& s : sessions_) {
      if (s.phase() != DeviceSession::Phase::Verifying || s.target().ip != from.ip) continue;
      s.on_query_reply(*reply);
      return;
    }
  }

  void close_all() {
    trace("Closing network connections\n");
    for (DeviceSession& s : sessions_) s.close();
    net_.close(Channel::Tftp);
    net_.close(Channel::Bootp);
    net_.close(Channel::Magic);
    if (settings_.verify.enabled) net_.close(Channel::Query);
  }

  const EngineSettings& settings_;
  Transport& net_;
  EngineEvents& events_;
  volatile std::sig_atomic_t* stop_;

  std::uint8_t buffer_[kPacketBufferSize] = {};
  std::vector<DeviceSession> sessions_;
  Readiness ready_;
  std::optional<Clock::time_point> query_sent_at_;
};

}  // namespace

int serve_devices(const EngineSettings& settings, Transport& transport, EngineEvents& events,
                  volatile std::sig_atomic_t* stop_requested, const PortSource& next_data_port) {
  return Engine(settings, transport, events, stop_requested, next_data_port).run();
}

}  // namespace qde::flash
