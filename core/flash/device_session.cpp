/*
 * Moves one device through magic packets, the BOOTP reply, the TFTP transfer and optional
 * verification, with phase_ as its state. On each pass the engine calls give_up_if_due,
 * send_what_is_due and next_pass for timing, and the on_ handlers when a datagram for this device
 * arrives. transfer_ is set exactly while the device's data socket is open; fail and delivered
 * both close it before changing phase. Packets are built and received in the engine's shared
 * buffer.
 */
#include "core/flash/device_session.h"

#include <algorithm>
#include <cstring>

#include "core/discovery/utf8.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "core/flash/trace.h"

namespace qde::flash {
namespace {

// Enough draws to have tried every port of the data range: beyond that the
// address itself is unusable and retrying would only spin.
constexpr int kDataPortAttempts = 0x2000;

bool same_peer(const net::Endpoint& a, const net::Endpoint& b) { return a.ip == b.ip && a.port == b.port; }

std::string seconds_text(std::chrono::seconds s) { return std::to_string(s.count()) + " s"; }

}  // namespace

DeviceSession::DeviceSession(std::size_t index, const DeviceTarget& target, const EngineSettings& settings,
                             Transport& net, EngineEvents& events, const PortSource& next_data_port,
                             std::uint8_t* buffer)
    : index_(index),
      target_(target),
      settings_(settings),
      net_(net),
      events_(events),
      next_data_port_(next_data_port),
      buffer_(buffer) {}

void DeviceSession::start() {
  // The first time limit counts from here until a BOOTP reply has been sent.
  started_at_ = net_.now();
  trace("Sending \"Magic\" packet to initiate Ethernet Boot Loader\n");
  send_magic();
}

// When the device fails if nothing moves before: while it is served, the time
// limit counted from the start, from the first BOOTP reply, or from the
// transfer's last step; while it is verified, the wait counted from the delivery.
Clock::time_point DeviceSession::give_up_at() const {
  if (phase_ == Phase::Verifying) return delivered_at_ + settings_.verify.wait;
  // Each new ACK moves moved_at, so with a 30 s limit a transfer fails only after 30 s without
  // progress, however long it runs in all.
  if (transfer_) return transfer_->moved_at + settings_.time_limit;
  if (first_reply_at_) return *first_reply_at_ + settings_.time_limit;
  return started_at_ + settings_.time_limit;
}

void DeviceSession::give_up_if_due(Clock::time_point now) {
  // A time limit of zero or less turns the serving deadline off; verification always has one.
  const bool limited = phase_ == Phase::Verifying || (phase_ == Phase::Serving && settings_.time_limit.count() > 0);
  if (limited && now >= give_up_at()) give_up();
}

void DeviceSession::give_up() {
  if (phase_ == Phase::Verifying) {
    fail(kNotBack, net::to_string(target_.mac) + " did not answer after the update (no answer to the device query from " +
                       net::to_string(target_.ip) + " within " + seconds_text(settings_.verify.wait) + ")");
    return;
  }
  const std::string seconds = seconds_text(settings_.time_limit);
  // The message names how far the device got: a stalled transfer, an answered request with no read
  // request, or no answer at all.
  if (transfer_) {
    fail(kGaveUp, "The transfer to " + net::to_string(transfer_->client.ip) + " stalled at block " +
                      std::to_string(transfer_->block) + " for " + seconds);
  } else if (first_reply_at_) {
    fail(kGaveUp, "No read request from the device " + net::to_string(target_.ip) + " " + seconds +
                      " after its BOOTP request was answered (with " + net::to_string(settings_.local_ip) +
                      " as the server)");
  } else {
    fail(kGaveUp, "No answer from the device " + net::to_string(target_.mac) + " after " + seconds);
  }
}

void DeviceSession::fail(int status, const std::string& message, const std::string& detail) {
  close();
  phase_ = Phase::Failed;
  status_ = status;
  events_.device_failed(index_, status, message, detail);
}

void DeviceSession::send_what_is_due(Clock::time_point now) {
  if (phase_ != Phase::Serving) return;
  // Repeats follow the time since the last send, not socket readiness, so a lost block goes out
  // again every kRetransmitAfter until its ACK.
  if (transfer_ && now - transfer_->sent_at >= kRetransmitAfter) {
    trace("... Rebuilding TFTP data packet (Block %d)\n", transfer_->block);
    trace("Resending TFTP data packet (Block %d)\n", transfer_->block);
    send_block();
  }
  // Magic packets stop for good once one BOOTP reply has gone out; later requests are still
  // answered while serving.
  if (!bootp_replied_ && now - magic_sent_at_ >= kMagicInterval) {
    trace("... Resending \"Magic\" packet.\n");
    send_magic();
  }
}

Clock::time_point DeviceSession::next_pass(Clock::time_point until) const {
  switch (phase_) {
    case Phase::Serving:
      if (settings_.time_limit.count() > 0) until = std::min(until, give_up_at());
      if (transfer_) until = std::min(until, transfer_->sent_at + kRetransmitAfter);
      if (!bootp_replied_) until = std::min(until, magic_sent_at_ + kMagicInterval);
      return until;
    case Phase::Verifying: return std::min(until, give_up_at());
    case Phase::Succeeded:
    case Phase::Failed: break;
  }
  return until;
}

void DeviceSession::on_boot_request(const BootpMessage& request, const net::Endpoint& from) {
  trace("... Generating BOOTP response\n");
  // The device's address becomes yiaddr and this host's address siaddr, which points the boot
  // loader's read request here.
  const BootpMessage reply = build_boot_reply(request, target_.ip, settings_.local_ip);
  bootp_replied_ = true;
  // Only the first reply sets this time, so repeated requests do not restart the limit.
  if (!first_reply_at_) first_reply_at_ = net_.now();
  trace("... Sending BOOTP response\n");
  net_.send(Channel::Bootp, reply.data(), reply.size(), net::Endpoint{net::kBroadcastAddress, from.port});
  events_.bootp_answered(index_, from);
}

void DeviceSession::on_read_request(const net::Endpoint& from) {
  const SocketId data{Channel::Data, index_};
  // A repeated read request restarts from block 1 on a fresh data socket.
  if (transfer_) {
    trace("... Restarting TFTP session\n");
    net_.close(data);
    transfer_.reset();
  }
  trace("... Create TFTP data socket\n");
  int attempts = 0;
  std::uint16_t port;
  // Each try draws a new port; after kDataPortAttempts failures the device fails with status 3 and
  // the socket's error text.
  while (!net_.open(data, port = next_data_port_())) {
    if (++attempts == kDataPortAttempts) {
      fail(3, "Cannot allocate socket", net_.error_text());
      return;
    }
  }
  // moved_at starts at the read request, so the stall limit runs from here until the first ACK;
  // send_block sets sent_at.
  transfer_ = Transfer{from, 1, {}, net_.now()};
  events_.transfer_started(index_, from, port);
  trace("... Building TFTP packet (Block %d)\n", transfer_->block);
  trace("... Sending TFTP data packet (Block %d)\n", transfer_->block);
  send_block();
}

void DeviceSession::on_data() {
  if (!transfer_) return;  // its data socket is closed, and what waited on it gone
  trace("... Reading TFTP data packet\n");
  const SocketId data{Channel::Data, index_};
  net::Endpoint from;
  const long size = net_.receive(data, buffer_, kPacketBufferSize, &from);
  if (size < 0) return;
  const auto length = static_cast<std::size_t>(size);
  if (!same_peer(from, transfer_->client)) {
    // Only the read request names the client (RFC 1350): anyone else is
    // told so and changes nothing. An ERROR is not answered, so that two
    // confused peers cannot keep each other busy.
    if (!is_error_packet(buffer_, length)) {
      const auto error = build_unknown_tid_error();
      net_.send(data, error.data(), error.size(), from);
    }
    return;
  }
  trace("... Verify TFTP packet is ACK\n");
  // Stale and duplicate ACKs are dropped without a send (no Sorcerer's Apprentice).
  if (!is_ack_for(buffer_, length, transfer_->block)) return;
  transfer_->moved_at = net_.now();
  if (is_last_block(transfer_->block, target_.image_size)) {
    events_.acknowledged(index_, 100, target_.image_size);
    delivered();
    return;
  }
  events_.acknowledged(index_, progress_percent(transfer_->block, target_.image_size),
                       std::uint64_t{transfer_->block} * kTftpBlockSize);
  ++transfer_->block;
  trace("... Building TFTP packet (Block %d)\n", transfer_->block);
  trace("... Sending TFTP data packet (Block %d)\n", transfer_->block);
  send_block();
}

void DeviceSession::delivered() {
  // delivered_at_ below starts the verification wait once the data socket is closed.
  close();
  events_.delivered(index_);
  if (!settings_.verify.enabled) {
    phase_ = Phase::Succeeded;
    return;
  }
  phase_ = Phase::Verifying;
  delivered_at_ = net_.now();
}

void DeviceSession::on_query_reply(const discovery::QueryReply& reply) {
  // A reply long enough to carry a MAC names the device that sent it: another
  // device that took this address is not the one updated.
  constexpr std::size_t kCarriesMac = 15;
  // Example: a 100-byte reply carrying another MAC is ignored and the wait goes on; a reply of 15
  // bytes or fewer counts on its address alone.
  if (reply.length > kCarriesMac && reply.macAddress != target_.mac) return;
  const std::string mac = net::to_string(target_.mac);
  const std::string version = std::to_string(reply.version);
  const auto& expected = settings_.verify.expect_version;
  if (expected && reply.version != *expected) {
    fail(kOtherVersion,
         mac + " answered after the update with firmware version " + version + ", not " + std::to_string(*expected));
    return;
  }
  phase_ = Phase::Succeeded;
  // The title is taken up to its first NUL and passed through utf8_or_empty before it is reported.
  events_.verified(index_, reply.version, discovery::utf8_or_empty(reply.title.data(), std::strlen(reply.title.data())));
}

void DeviceSession::close() {
  // Does nothing without a transfer, so fail, delivered and the engine's final close may each call
  // it.
  if (!transfer_) return;
  net_.close({Channel::Data, index_});
  transfer_.reset();
}

void DeviceSession::send_block() {
  // The current block's packet is rebuilt from the image on every send, so a retransmission
  // repeats the same bytes.
  const std::size_t size = build_data_packet(target_.image, target_.image_size, transfer_->block, buffer_);
  net_.send({Channel::Data, index_}, buffer_, size, transfer_->client);
  transfer_->sent_at = net_.now();
}

void DeviceSession::send_magic() {
  const auto packet = build_magic_packet(target_.mac);
  net_.send(Channel::Magic, packet.data(), packet.size(), net::Endpoint{net::kBroadcastAddress, kMagicPort});
  magic_sent_at_ = net_.now();
  events_.magic_sent(index_);
}

}  // namespace qde::flash
