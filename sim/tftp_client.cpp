/*
 * Runs one TFTP read transfer as a client on the event loop, with switches that inject faults.
 * start() sends the read request from a fresh socket; on_readable filters datagrams, learns the
 * server's transfer port from its first DATA or ERROR and answers strangers with an
 * unknown-transfer-ID error, and on_data accepts blocks in order and ACKs each one. One timer
 * resends whatever was last sent until max_tries is used up. The write-request and intruder probes
 * use sockets of their own and only record in stats_ how they were answered. finish runs the done
 * callback at most once and closes the transfer socket.
 */
#include "sim/tftp_client.h"

#include <thread>

#include "core/flash/tftp.h"

namespace qde::sim {

using namespace flash;

namespace {
constexpr std::size_t kReceiveBuffer = 2048;

// A TFTP peer is identified by address and port together.
bool same(const net::Endpoint& a, const net::Endpoint& b) { return a.ip == b.ip && a.port == b.port; }
std::string text(const net::Endpoint& e) { return net::to_string(e.ip) + ":" + std::to_string(e.port); }
}  // namespace

TftpClient::TftpClient(EventLoop& loop, const net::Endpoint& server, std::string file, TftpFaults faults,
                       int timeout_ms, int max_tries, Log log, Done done)
    : loop_(loop),
      server_(server),
      file_(std::move(file)),
      faults_(std::move(faults)),
      timeout_ms_(timeout_ms),
      max_tries_(max_tries),
      log_(std::move(log)),
      done_(std::move(done)) {}

TftpClient::~TftpClient() {
  close_socket();
  close_intruder();
  if (wrq_socket_.is_open()) loop_.unwatch(static_cast<int>(wrq_socket_.handle()));
}

bool TftpClient::start(std::string* error) {
  // wrq_at 0 sends the write request before the first read request; a positive value waits for
  // that block in on_data, and -1 never equals a block count.
  if (faults_.wrq_at == 0) send_wrq();
  return open_and_request(error);
}

// Every request comes from a fresh port: the client's transfer identifier.
bool TftpClient::open_and_request(std::string* error) {
  // Also cancels any pending timer, so a restart leaves no time-out from the old request behind.
  close_socket();
  socket_ = platform::UdpSocket::bound(net::kAnyAddress, 0, {}, error);
  if (!socket_.is_open()) return false;
  loop_.watch_readable(static_cast<int>(socket_.handle()), [this] { on_readable(); });
  // Everything tied to the old transfer starts again: the server port is learned anew and the
  // image is rebuilt from block 1. acks_ is not reset, so ACK fault numbers keep counting across a
  // restart.
  server_known_ = false;
  expected_ = 1;
  image_.clear();
  stats_.blocks = 0;
  // Kept in last_sent_ so that time-outs resend the request until the first DATA arrives.
  last_sent_ = build_request(kRrq, file_);
  tries_ = 1;
  requested_at_ = EventLoop::Clock::now();
  log_("TFTP read request for " + file_ + " to " + text(server_));
  send_last();
  return true;
}

void TftpClient::close_socket() {
  if (timer_) loop_.cancel(timer_);
  timer_ = 0;
  if (!socket_.is_open()) return;
  loop_.unwatch(static_cast<int>(socket_.handle()));
  socket_.close();
}

void TftpClient::send_last() {
  // A stalled client repeats nothing either: the server hears no more from it.
  const bool stalled = faults_.drop_acks_from > 0 && acks_ >= faults_.drop_acks_from;
  // Until the server's port is known, packets go to the configured endpoint; after that, to the
  // port learned from its first answer.
  if (!stalled) socket_.send(last_sent_.data(), last_sent_.size(), server_known_ ? stats_.server : server_);
  // The timer is armed even when stalled, so time-outs keep counting and the transfer ends after
  // max_tries.
  arm_timer();
}

void TftpClient::arm_timer() {
  if (timer_) loop_.cancel(timer_);
  timer_ = loop_.after(std::chrono::milliseconds(timeout_ms_), [this] {
    timer_ = 0;
    on_timeout();
  });
}

void TftpClient::on_timeout() {
  // Example: max_tries 3 allows the first send and two resends; the third time-out finishes with
  // failure.
  if (tries_ >= max_tries_) {
    finish(false, "no answer from the TFTP server after " + std::to_string(tries_) + " tries");
    return;
  }
  ++tries_;
  send_last();
}

void TftpClient::on_readable() {
  std::uint8_t buffer[kReceiveBuffer];
  net::Endpoint from;
  const long size = socket_.receive(buffer, sizeof buffer, &from);
  // Receive errors and unparsable datagrams are ignored, and the timer keeps running.
  if (size < 0) return;
  TftpPacket packet;
  if (!parse_tftp_packet(buffer, static_cast<std::size_t>(size), &packet)) return;
  if (!server_known_) {
    // The first answer names the server's transfer port; it must come from the server's host.
    if (from.ip != server_.ip || (packet.opcode != kData && packet.opcode != kError)) return;
    server_known_ = true;
    stats_.server = from;
  } else if (!same(from, stats_.server)) {
    // Once the transfer port is known, datagrams from any other address or port get an error back,
    // and the transfer carries on.
    const auto error = build_error(kUnknownTransferId, "Unknown transfer ID");
    socket_.send(error.data(), error.size(), from);
    return;
  }
  if (packet.opcode == kError) {
    finish(false, "TFTP error " + std::to_string(packet.error_code) + " from " + text(from) + ": " +
                      packet.error_message);
    return;
  }
  if (packet.opcode != kData) return;
  ++stats_.data_packets;
  // The count covers every DATA datagram, repeats included, so drop_data 3 drops the third DATA
  // received whatever its block number.
  if (faults_.drop_data.count(static_cast<long>(stats_.data_packets))) {
    log_("dropping DATA packet " + std::to_string(stats_.data_packets) + " (block " +
         std::to_string(packet.block) + ")");
    return;
  }
  on_data(packet.payload, packet.payload_size, packet.block);
}

void TftpClient::on_data(const std::uint8_t* payload, std::size_t size, std::uint16_t block) {
  // The previous block arriving again means our ACK was lost; the blocks > 0 test keeps this from
  // matching before any block of the current request has been accepted.
  if (block == static_cast<std::uint16_t>(expected_ - 1) && stats_.blocks > 0) {
    ++stats_.repeated;
    send_ack(block);  // our ACK was lost: say it again
    return;
  }
  // Any other out-of-order block is dropped without an answer.
  if (block != expected_) return;
  image_.insert(image_.end(), payload, payload + size);
  ++stats_.blocks;
  ++expected_;
  // Progress resets the retry count, so max_tries limits time-outs per block, not per transfer.
  tries_ = 1;
  const long number = static_cast<long>(stats_.blocks);
  // restart_at fires once: restarted_ keeps the new transfer from restarting again when it reaches
  // the same block count.
  if (!restarted_ && faults_.restart_at == number) {
    restarted_ = true;
    log_("restarting the transfer with a new read request after block " + std::to_string(number));
    std::string error;
    // This block gets no ACK; the new request takes its place.
    if (!open_and_request(&error)) finish(false, error);
    return;
  }
  if (!wrq_sent_ && faults_.wrq_at == number) send_wrq();
  if (faults_.intruder_ack_at == number) send_intruder_ack(block);
  // sleep_for blocks the thread that runs the event loop, so nothing else on the loop runs during
  // the delay.
  if (write_delay_.count() > 0) std::this_thread::sleep_for(write_delay_);
  send_ack(block);
  // A DATA payload shorter than kTftpBlockSize, an empty one included, ends the transfer once its
  // ACK is sent.
  if (size < kTftpBlockSize) finish(true, "");
}

void TftpClient::send_ack(std::uint16_t block) {
  const auto ack = build_ack(block);
  // Stored even when the ACK is dropped, so a dropped ACK goes out on the next time-out unless the
  // transfer has stalled.
  last_sent_.assign(ack.begin(), ack.end());
  ++acks_;
  // ACKs are numbered from 1 across the whole client, restarts included.
  if (faults_.drop_ack.count(acks_) || (faults_.drop_acks_from > 0 && acks_ >= faults_.drop_acks_from)) {
    log_("dropping ACK " + std::to_string(acks_) + " (block " + std::to_string(block) + ")");
    arm_timer();
    return;
  }
  send_last();
  // The duplicate goes out directly, without touching last_sent_ or the timer.
  if (faults_.duplicate_acks) socket_.send(ack.data(), ack.size(), stats_.server);
}

// A write request from a port of its own: the server must refuse it with
// ERROR 4 from port 69, and the transfer must go on undisturbed.
void TftpClient::send_wrq() {
  wrq_sent_ = true;
  std::string error;
  // A port of its own keeps the answer apart from the transfer's datagrams.
  wrq_socket_ = platform::UdpSocket::bound(net::kAnyAddress, 0, {}, &error);
  if (!wrq_socket_.is_open()) {
    log_("cannot open a socket for the write request: " + error);
    return;
  }
  loop_.watch_readable(static_cast<int>(wrq_socket_.handle()), [this] { on_wrq_answer(); });
  const auto wrq = build_request(kWrq, file_);
  wrq_socket_.send(wrq.data(), wrq.size(), net::Endpoint{server_.ip, kTftpPort});
  log_("sent a TFTP write request to " + net::to_string(server_.ip) + ":69");
}

void TftpClient::on_wrq_answer() {
  std::uint8_t buffer[kReceiveBuffer];
  net::Endpoint from;
  const long size = wrq_socket_.receive(buffer, sizeof buffer, &from);
  if (size < 0) return;
  TftpPacket packet;
  const bool parsed = parse_tftp_packet(buffer, static_cast<std::size_t>(size), &packet);
  // Passes only for an ERROR with the illegal-operation code, from port 69, of exactly
  // kOnlyRrqErrorSize bytes.
  stats_.wrq_answer_ok = parsed && packet.opcode == kError && packet.error_code == kIllegalOperation &&
                         from.port == kTftpPort && size == static_cast<long>(kOnlyRrqErrorSize);
  stats_.wrq_answer = std::to_string(size) + " bytes from port " + std::to_string(from.port) +
                      (parsed && packet.opcode == kError
                           ? ": ERROR " + std::to_string(packet.error_code) + " \"" + packet.error_message + "\""
                           : ": not an ERROR packet");
  log_("write request answered with " + stats_.wrq_answer);
  loop_.unwatch(static_cast<int>(wrq_socket_.handle()));
  // One answer is enough; closing the socket makes wrq_pending() turn false.
  wrq_socket_.close();
}

// The same ACK as ours, a moment before it, from a port of another program:
// a server that took it as the client's would send the next block there.
void TftpClient::send_intruder_ack(std::uint16_t block) {
  std::string error;
  intruder_socket_ = platform::UdpSocket::bound(net::kAnyAddress, 0, {}, &error);
  if (!intruder_socket_.is_open()) {
    log_("cannot open a socket for the intruder: " + error);
    return;
  }
  loop_.watch_readable(static_cast<int>(intruder_socket_.handle()), [this] { on_intruder_answer(); });
  const auto ack = build_ack(block);
  // Sent to the server's transfer port from a different port, before our own ACK of the same
  // block.
  intruder_socket_.send(ack.data(), ack.size(), stats_.server);
  stats_.intruder_sent = true;
  log_("sent an intruder's ACK of block " + std::to_string(block) + " to " + text(stats_.server));
}

void TftpClient::on_intruder_answer() {
  std::uint8_t buffer[kReceiveBuffer];
  net::Endpoint from;
  const long size = intruder_socket_.receive(buffer, sizeof buffer, &from);
  if (size < 0) return;
  TftpPacket packet;
  const bool parsed = parse_tftp_packet(buffer, static_cast<std::size_t>(size), &packet);
  // DATA reaching the intruder means the server took a foreign ACK as the client's, so the
  // transfer fails at once.
  if (parsed && packet.opcode == kData) {
    finish(false, "the server sent block " + std::to_string(packet.block) + " to the intruder");
    return;
  }
  stats_.intruder_answer_ok = parsed && packet.opcode == kError && packet.error_code == kUnknownTransferId &&
                              same(from, stats_.server);
  stats_.intruder_answer = std::to_string(size) + " bytes from " + text(from) +
                           (parsed && packet.opcode == kError
                                ? ": ERROR " + std::to_string(packet.error_code) + " \"" + packet.error_message + "\""
                                : ": not an ERROR packet");
  log_("intruder's ACK answered with " + stats_.intruder_answer);
  close_intruder();
}

void TftpClient::close_intruder() {
  if (!intruder_socket_.is_open()) return;
  loop_.unwatch(static_cast<int>(intruder_socket_.handle()));
  intruder_socket_.close();
}

void TftpClient::finish(bool ok, const std::string& error) {
  // Only the first outcome counts; later calls do nothing.
  if (finished_) return;
  finished_ = true;
  // Measured from the most recent read request, so after a restart the time before it is not
  // counted.
  stats_.seconds = std::chrono::duration<double>(EventLoop::Clock::now() - requested_at_).count();
  // The write-request and intruder sockets stay open, so their answers can still be recorded after
  // the transfer ends.
  close_socket();
  done_(ok, error);
}

}  // namespace qde::sim
