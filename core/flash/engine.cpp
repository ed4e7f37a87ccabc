#include "core/flash/engine.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/flash/bootp.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "core/flash/trace.h"

namespace qde::flash {

std::uint16_t random_data_port() {
  return static_cast<std::uint16_t>(0x8000 + (std::rand() & 0x1FFF));
}

namespace {

// Enough draws to have tried every port of the data range: beyond that the
// address itself is unusable and retrying would only spin.
constexpr int kDataPortAttempts = 0x2000;

// One TFTP transfer, from its read request to its last ACK.
struct Transfer {
  net::Endpoint client;     // the read request's source: the data port's only peer
  std::uint32_t block = 0;  // in flight, counted from 1
  Clock::time_point sent_at;  // its last send
  Clock::time_point moved_at;  // its read request, or the last new ACK
};

bool same_peer(const net::Endpoint& a, const net::Endpoint& b) { return a.ip == b.ip && a.port == b.port; }

class Engine {
 public:
  Engine(const std::uint8_t* image, std::uint32_t image_size, const EngineSettings& settings,
         Transport& transport, EngineEvents& events, volatile std::sig_atomic_t* stop,
         const PortSource& next_data_port)
      : image_(image),
        image_size_(image_size),
        settings_(settings),
        net_(transport),
        events_(events),
        stop_(stop),
        next_data_port_(next_data_port) {}

  int run() {
    int status = open_sockets();
    if (status != 0) return status;
    // A stop requested before this point (an interrupt while the image
    // loaded) is kept: clearing it here would lose the user's interrupt.
    started_at_ = net_.now();
    trace("Sending \"Magic\" packet to initiate Ethernet Boot Loader\n");
    send_magic();
    trace("Starting BOOTP/TFTP Server\n");
    status = serve();
    close_all();
    return status;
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
    return 0;
  }

  int socket_failure(int status) {
    events_.failed(status, "Cannot allocate socket", net_.error_text());
    return status;
  }

  int serve() {
    for (;;) {
      if (*stop_) return 0;
      const Clock::time_point now = net_.now();
      if (settings_.time_limit.count() > 0 && now >= give_up_at()) return give_up();
      send_what_is_due(now);
      trace("Waiting for packet ...\n");
      Readiness ready;
      // A time-out leaves its repeats to the next pass; a failed wait (a
      // signal, most likely) goes round again so that the stop flag is read.
      // Nothing is read from sockets that are not ready.
      if (net_.wait(wait_milliseconds(now), &ready) != WaitResult::Ready) continue;
      if (ready.bootp) on_bootp();
      const unsigned transfer_before = transfer_generation_;
      if (ready.tftp) {
        const int status = on_tftp();
        if (status != 0) return status;
      }
      // A data socket opened in this pass by a new read request is not the one found ready.
      if (ready.data && transfer_ && transfer_generation_ == transfer_before && on_data()) return 0;
    }
  }

  // The block in flight and the magic packet go out again once their time
  // since the last send is up, however busy the sockets are meanwhile.
  void send_what_is_due(Clock::time_point now) {
    if (transfer_ && now - transfer_->sent_at >= kRetransmitAfter) {
      trace("... Rebuilding TFTP data packet (Block %d)\n", transfer_->block);
      trace("Resending TFTP data packet (Block %d)\n", transfer_->block);
      send_block();
    }
    if (!bootp_replied_ && now - magic_sent_at_ >= kMagicInterval) {
      trace("... Resending \"Magic\" packet.\n");
      send_magic();
    }
  }

  // When the run gives up if nothing moves before: the time limit counted
  // from the start, from the first BOOTP reply, or from the transfer's last step.
  Clock::time_point give_up_at() const {
    if (transfer_) return transfer_->moved_at + settings_.time_limit;
    if (first_reply_at_) return *first_reply_at_ + settings_.time_limit;
    return started_at_ + settings_.time_limit;
  }

  int give_up() {
    const std::string seconds = std::to_string(settings_.time_limit.count()) + " s";
    std::string message;
    if (transfer_) {
      message = "The transfer to " + net::to_string(transfer_->client.ip) + " stalled at block " +
                std::to_string(transfer_->block) + " for " + seconds;
    } else if (first_reply_at_) {
      message = "No read request from the device " + net::to_string(settings_.device_ip) + " " + seconds +
                " after its BOOTP request was answered (with " + net::to_string(settings_.local_ip) +
                " as the server)";
    } else {
      message = "No answer from the device " + net::to_string(settings_.device_mac) + " after " + seconds;
    }
    events_.failed(kGaveUp, message, "");
    return kGaveUp;
  }

  // Until the next repeat falls due, and never longer than kLongestWait.
  int wait_milliseconds(Clock::time_point now) const {
    Clock::time_point until = now + kLongestWait;
    if (settings_.time_limit.count() > 0) until = std::min(until, give_up_at());
    if (transfer_) until = std::min(until, transfer_->sent_at + kRetransmitAfter);
    if (!bootp_replied_) until = std::min(until, magic_sent_at_ + kMagicInterval);
    // Rounded up: a wait that ends just short of the time would only go round again.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
  }

  void on_bootp() {
    trace("... Reading BOOTP packet\n");
    net::Endpoint from;
    const long size = net_.receive(Channel::Bootp, buffer_, sizeof buffer_, &from);
    if (size < 0) return;
    trace("... Verifying BOOTP packet\n");
    // Bytes beyond a short request read as zero, never as leftovers of an earlier datagram.
    const BootpMessage request = bootp_from_datagram(buffer_, static_cast<std::size_t>(size));
    if (!is_boot_request_for(request, settings_.device_mac)) return;
    trace("... Generating BOOTP response\n");
    const BootpMessage reply = build_boot_reply(request, settings_.device_ip, settings_.local_ip);
    bootp_replied_ = true;
    if (!first_reply_at_) first_reply_at_ = net_.now();
    trace("... Sending BOOTP response\n");
    net_.send(Channel::Bootp, reply.data(), reply.size(), net::Endpoint{net::kBroadcastAddress, from.port});
    events_.bootp_answered(from);
  }

  int on_tftp() {
    trace("... Reading TFTP packet\n");
    net::Endpoint from;
    const long size = net_.receive(Channel::Tftp, buffer_, sizeof buffer_, &from);
    if (size < 0) return 0;
    trace("... Verifying TFTP RRQ request\n");
    if (!is_read_request(buffer_, static_cast<std::size_t>(size))) {
      trace("... Generate ERROR packet since RRQ\n");
      trace("... packet not received\n");
      const auto error = build_only_rrq_error();
      net_.send(Channel::Tftp, error.data(), error.size(), from);
      return 0;
    }
    if (transfer_) {
      trace("... Restarting TFTP session\n");
      net_.close(Channel::Data);
      transfer_.reset();
    }
    trace("... Create TFTP data socket\n");
    int attempts = 0;
    std::uint16_t port;
    while (!net_.open(Channel::Data, port = next_data_port_())) {
      if (++attempts == kDataPortAttempts) return socket_failure(3);
    }
    ++transfer_generation_;
    transfer_ = Transfer{from, 1, {}, net_.now()};
    events_.transfer_started(from, port);
    trace("... Building TFTP packet (Block %d)\n", transfer_->block);
    trace("... Sending TFTP data packet (Block %d)\n", transfer_->block);
    send_block();
    return 0;
  }

  // True once the last block is acknowledged.
  bool on_data() {
    trace("... Reading TFTP data packet\n");
    net::Endpoint from;
    const long size = net_.receive(Channel::Data, buffer_, sizeof buffer_, &from);
    if (size < 0) return false;
    const auto length = static_cast<std::size_t>(size);
    if (!same_peer(from, transfer_->client)) {
      // Only the read request names the client (RFC 1350): anyone else is
      // told so and changes nothing. An ERROR is not answered, so that two
      // confused peers cannot keep each other busy.
      if (!is_error_packet(buffer_, length)) {
        const auto error = build_unknown_tid_error();
        net_.send(Channel::Data, error.data(), error.size(), from);
      }
      return false;
    }
    trace("... Verify TFTP packet is ACK\n");
    // Stale and duplicate ACKs are dropped without a send (no Sorcerer's Apprentice).
    if (!is_ack_for(buffer_, length, transfer_->block)) return false;
    transfer_->moved_at = net_.now();
    if (is_last_block(transfer_->block, image_size_)) {
      events_.acknowledged(100, image_size_);
      events_.delivered();
      return true;
    }
    events_.acknowledged(progress_percent(transfer_->block, image_size_),
                         std::uint64_t{transfer_->block} * kTftpBlockSize);
    ++transfer_->block;
    trace("... Building TFTP packet (Block %d)\n", transfer_->block);
    trace("... Sending TFTP data packet (Block %d)\n", transfer_->block);
    send_block();
    return false;
  }

  void send_block() {
    const std::size_t size = build_data_packet(image_, image_size_, transfer_->block, buffer_);
    net_.send(Channel::Data, buffer_, size, transfer_->client);
    transfer_->sent_at = net_.now();
  }

  void send_magic() {
    const auto packet = build_magic_packet(settings_.device_mac);
    net_.send(Channel::Magic, packet.data(), packet.size(), net::Endpoint{net::kBroadcastAddress, kMagicPort});
    magic_sent_at_ = net_.now();
    events_.magic_sent();
  }

  void close_all() {
    trace("Closing network connections\n");
    if (transfer_) net_.close(Channel::Data);
    net_.close(Channel::Tftp);
    net_.close(Channel::Bootp);
    net_.close(Channel::Magic);
  }

  const std::uint8_t* image_;
  const std::uint32_t image_size_;
  const EngineSettings& settings_;
  Transport& net_;
  EngineEvents& events_;
  volatile std::sig_atomic_t* stop_;
  const PortSource& next_data_port_;

  std::uint8_t buffer_[kPacketBufferSize] = {};
  bool bootp_replied_ = false;
  Clock::time_point started_at_;
  std::optional<Clock::time_point> first_reply_at_;
  Clock::time_point magic_sent_at_;
  std::optional<Transfer> transfer_;  // set while a data socket is open
  unsigned transfer_generation_ = 0;
};

}  // namespace

int serve_image(const std::uint8_t* image, std::uint32_t image_size, const EngineSettings& settings,
                Transport& transport, EngineEvents& events, volatile std::sig_atomic_t* stop_requested,
                const PortSource& next_data_port) {
  return Engine(image, image_size, settings, transport, events, stop_requested, next_data_port).run();
}

}  // namespace qde::flash
