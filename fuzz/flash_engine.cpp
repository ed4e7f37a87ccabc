// The whole download engine of qdeflash serving one device, driven through
// its transport seam by a script of datagrams, time-outs, failed waits and
// reads, failing sockets and interrupts (engine_script.h). A model of what the engine may do checks
// every send, every read and the result:
// - nothing is read from a socket that has nothing to read (it would block);
// - port 69 sends only the 27-byte ERROR, in answer to a request that is not
//   an RRQ, and never DATA;
// - DATA goes out only from the transfer's port, carries exactly the image's
//   bytes, and only the block that was asked for: block 1 after a read
//   request, block n + 1 after the client's ACK of block n, the block in
//   flight again once 1 s has passed since its last send, whatever arrived
//   meanwhile, and never sooner;
// - the client never changes except by a new read request: DATA goes only to
//   the source of the last read request, and a datagram on the transfer's
//   port from anyone else is answered with ERROR 5 (unless it is an ERROR
//   itself) and changes nothing;
// - a BOOTP reply answers only an accepted request, 300 bytes, to the
//   broadcast address; the magic packet goes out every 0.5 s, whatever
//   arrives, and stops once a reply went out;
// - no wait outlasts the next repeat that falls due, nor 0.5 s;
// - with a time limit, the run gives up (status 5, with the line for its
//   phase) once the limit has passed since the start, the first BOOTP
//   reply, or the transfer's last step (its read request or a new ACK), and
//   never sooner; no wait outlasts that moment;
// - every event reported matches what went on the wire;
// - status 0 only after the last block's ACK or a stop; every socket closed.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/flash/bootp.h"
#include "core/flash/engine.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "fuzz/check.h"
#include "fuzz/engine_script.h"
#include "fuzz/input.h"

namespace {

using namespace qde::flash;
using namespace engine_script;

const qde::net::Endpoint kSources[] = {
    {{10, 77, 0, 9}, 68}, {{10, 77, 0, 9}, 2001}, {{10, 77, 0, 50}, 68}, {{10, 77, 0, 50}, 3002}};

bool same(const qde::net::Endpoint& a, const qde::net::Endpoint& b) { return a.ip == b.ip && a.port == b.port; }

int index_of(Channel c) { return static_cast<int>(c); }

struct Datagram {
  std::vector<std::uint8_t> bytes;
  qde::net::Endpoint from;
  bool read_fails = false;
};

// What the engine read last on one socket, and whether it has been answered.
struct LastRead {
  bool valid = false;
  bool answered = false;
  std::vector<std::uint8_t> bytes;
  qde::net::Endpoint from;
};

qde::net::Mac device_mac() {
  qde::net::Mac mac;
  std::memcpy(mac.data(), kDeviceMac, 6);
  return mac;
}

// The boot request acceptance rule, written out on its own.
bool acceptable_request(const std::vector<std::uint8_t>& datagram) {
  std::uint8_t m[kBootpSize] = {};
  std::copy_n(datagram.begin(), std::min(datagram.size(), kBootpSize), m);
  if (m[0] != 1 || m[1] != 1 || m[2] != 6 || std::memcmp(m + 28, kDeviceMac, 6) != 0) return false;
  static const char kName[] = "stellaris";
  for (int i = 0; i < 9; ++i) {
    std::uint8_t c = m[44 + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return m[44 + 9] == 0;
}

bool is_rrq(const std::vector<std::uint8_t>& d) { return d.size() >= 2 && d[0] == 0 && d[1] == kRrq; }

class ScriptedTransport : public Transport, public EngineEvents {
 public:
  ScriptedTransport(FuzzInput& in, std::uint8_t fail_open, std::uint32_t image_size, std::uint8_t seed,
                    volatile std::sig_atomic_t* stop, bool limited)
      : in_(in), fail_open_(fail_open), image_size_(image_size), seed_(seed), stop_(stop), stopped_(*stop != 0),
        stopped_before_(*stop != 0), limited_(limited) {}

  bool open(SocketId socket, std::uint16_t) override {
    const Channel c = socket.channel;
    FUZZ_CHECK(c != Channel::Query);  // asked for only when the devices are to be verified
    if (c == Channel::Data) {
      FUZZ_CHECK(socket.device == 0);  // the run's only device
      FUZZ_CHECK(rrq_pending_);  // a transfer port exists only for a read request
      FUZZ_CHECK(!open_[index_of(Channel::Data)]);  // the old transfer's port is closed first
      if (data_open_failures_ > 0) {
        --data_open_failures_;
        ++data_open_failures_in_row_;
        return false;
      }
      data_open_failures_in_row_ = 0;
    } else if (fail_open_ == 1 + index_of(c)) {
      failed_open_ = true;
      return false;
    }
    open_[index_of(c)] = true;
    return true;
  }

  void close(SocketId socket) override {
    const Channel c = socket.channel;
    open_[index_of(c)] = false;
    queue(c).clear();  // datagrams waiting on a closed socket are gone
  }

  std::string error_text() const override { return "scripted failure"; }

  Clock::time_point now() const override { return kStart + now_; }

  WaitResult wait(int timeout_ms, Readiness* ready) override {
    FUZZ_CHECK(!stopped_before_);  // an interrupt before the start ends the engine before any wait
    FUZZ_CHECK(!final_acked_);  // after the last ACK the engine ends at once
    FUZZ_CHECK(magic_sent_ >= 1);  // the magic packet went out before the first wait
    end_pass(true);
    // Whatever fell due has gone out before the wait, and the wait ends when the next repeat falls due.
    const bool repeating_block = transfer_ && open_[index_of(Channel::Data)];
    if (repeating_block) FUZZ_CHECK(now_ - data_sent_at_ < kRetransmitAfter);
    if (!bootp_replied_) FUZZ_CHECK(now_ - magic_sent_at_ < kMagicInterval);
    const std::chrono::milliseconds timeout(timeout_ms);
    FUZZ_CHECK(timeout.count() > 0 && timeout <= kLongestWait);
    if (limited_) FUZZ_CHECK(now_ < give_up_at() && now_ + timeout <= give_up_at());
    if (repeating_block) FUZZ_CHECK(now_ + timeout <= data_sent_at_ + kRetransmitAfter);
    if (!bootp_replied_) FUZZ_CHECK(now_ + timeout <= magic_sent_at_ + kMagicInterval);
    const std::chrono::milliseconds wait_ends = now_ + timeout;
    for (;;) {
      if (any_ready()) break;
      if (in_.empty()) return stop();
      const Op op = static_cast<Op>(in_.byte() % kOpCount);
      switch (op) {
        case kTimeout:
          now_ = wait_ends;
          return WaitResult::Timeout;
        case kElapse:
          now_ += std::chrono::milliseconds(10 * in_.byte());
          if (now_ >= wait_ends) {
            now_ = wait_ends;
            return WaitResult::Timeout;
          }
          break;
        case kWaitFails: return WaitResult::Failed;
        case kStop: return stop();
        case kBatch: {
          const int n = 1 + in_.byte() % 4;
          for (int i = 0; i < n; ++i) queue_event(static_cast<Op>(in_.byte() % kOpCount));
          break;
        }
        default: queue_event(op);
      }
    }
    *ready = Readiness{};
    ready->bootp = !bootp_.empty();
    ready->tftp = !tftp_.empty();
    if (!data_.empty()) ready->data.push_back(0);
    return WaitResult::Ready;
  }

  long receive(SocketId socket, std::uint8_t* buffer, std::size_t capacity, qde::net::Endpoint* from) override {
    const Channel c = socket.channel;
    FUZZ_CHECK(c != Channel::Magic && c != Channel::Query);
    FUZZ_CHECK(socket.device == 0);
    FUZZ_CHECK(open_[index_of(c)]);
    // A blocking read of an empty socket never returns.
    FUZZ_CHECK(!queue(c).empty());
    Datagram d = std::move(queue(c).front());
    queue(c).pop_front();
    if (d.read_fails) return -1;
    const std::size_t n = std::min(capacity, d.bytes.size());
    if (n > 0) std::memcpy(buffer, d.bytes.data(), n);
    *from = d.from;
    d.bytes.resize(n);
    LastRead& last = last_read(c);
    last = LastRead{true, false, d.bytes, d.from};
    if (c == Channel::Tftp && is_rrq(d.bytes)) {
      rrq_pending_ = true;
      rrq_from_ = d.from;
      ack_pending_ = false;
      transfer_ = false;
    }
    if (c == Channel::Data && transfer_ && !same(d.from, client_)) {
      foreign_pending_ = !(n >= 2 && d.bytes[0] == 0 && d.bytes[1] == kError);
      foreign_from_ = d.from;
    } else if (c == Channel::Data && transfer_ && n >= 4 && d.bytes[0] == 0 && d.bytes[1] == kAck &&
               static_cast<std::uint32_t>(d.bytes[2] << 8 | d.bytes[3]) == (in_flight_ & 0xFFFF)) {
      if (std::uint64_t{in_flight_} * kTftpBlockSize > image_size_) {
        final_acked_ = true;
      } else {
        ack_pending_ = true;
      }
    }
    return static_cast<long>(n);
  }

  void send(SocketId socket, const std::uint8_t* data, std::size_t size, const qde::net::Endpoint& to) override {
    const Channel c = socket.channel;
    FUZZ_CHECK(socket.device == 0);
    FUZZ_CHECK(open_[index_of(c)]);
    FUZZ_CHECK(!completed_);
    switch (c) {
      case Channel::Magic: check_magic(data, size, to); break;
      case Channel::Bootp: check_boot_reply(data, size, to); break;
      case Channel::Tftp: check_error_reply(data, size, to); break;
      case Channel::Data:
        if (size >= 2 && data[0] == 0 && data[1] == kError) {
          check_unknown_tid(data, size, to);
        } else {
          check_data(data, size, to);
        }
        break;
      case Channel::Query: FUZZ_CHECK(false); break;
    }
  }

  // ---- EngineEvents
  void magic_sent(std::size_t device) override {
    FUZZ_CHECK(device == 0);
    FUZZ_CHECK(magic_sent_ == magic_events_ + 1);
    ++magic_events_;
  }
  void bootp_answered(std::size_t, const qde::net::Endpoint& requester) override {
    FUZZ_CHECK(last_bootp_.answered && same(requester, last_bootp_.from));
  }
  void transfer_started(std::size_t, const qde::net::Endpoint& client, std::uint16_t) override {
    FUZZ_CHECK(rrq_pending_ && same(client, rrq_from_));  // just before its first block
  }
  void acknowledged(std::size_t, int percent, std::uint64_t bytes) override {
    FUZZ_CHECK(percent >= 0 && percent <= 100);
    FUZZ_CHECK(bytes == std::min<std::uint64_t>(std::uint64_t{in_flight_} * kTftpBlockSize, image_size_));
    moved_at_ = now_;
    if (final_acked_) {
      FUZZ_CHECK(percent == 100);
      acknowledged_last_ = true;
      return;
    }
    // Every other value reports a matching ACK of a block before the last.
    FUZZ_CHECK(ack_pending_);
    FUZZ_CHECK(percent >= last_percent_);
    last_percent_ = percent;
  }
  void delivered(std::size_t) override {
    FUZZ_CHECK(acknowledged_last_ && !completed_);
    completed_ = true;
  }
  void verified(std::size_t, std::int32_t, const std::string&) override { FUZZ_CHECK(false); }
  void device_failed(std::size_t device, int status, const std::string& message, const std::string& detail) override {
    FUZZ_CHECK(device == 0);
    failed(status, message, detail);
  }
  void failed(int status, const std::string& message, const std::string&) override {
    FUZZ_CHECK(failed_status_ == 0);
    failed_status_ = status;
    if (status != kGaveUp) {
      FUZZ_CHECK(message == "Cannot allocate socket");
      return;
    }
    // The line names the phase the run gave up in.
    const char* start = transfer_ ? "The transfer to 10.77.0." : replied_at_ ? "No read request from the device "
                                                                             : "No answer from the device ";
    FUZZ_CHECK(message.rfind(start, 0) == 0);
  }

  void check_result(int status) {
    for (bool open : open_) FUZZ_CHECK(!open);
    switch (status) {
      case 0: FUZZ_CHECK(completed_ || stopped_); break;
      case 2: case 4: FUZZ_CHECK(failed_open_ && fail_open_ == (status == 2 ? 1 : 3)); break;
      case 3: FUZZ_CHECK((failed_open_ && fail_open_ == 2) || data_open_failures_in_row_ > 0); break;
      case kGaveUp: FUZZ_CHECK(limited_ && now_ >= give_up_at()); break;
      default: FUZZ_CHECK(false && "unexpected status");
    }
    FUZZ_CHECK(failed_status_ == (status == 0 ? 0 : status));  // every failure is reported, and only failures
    if (final_acked_) FUZZ_CHECK(completed_);
    if (completed_) FUZZ_CHECK(status == 0);
    // A transfer port that never opened leaves its read request unanswered.
    end_pass(status != 3);
  }

 private:
  std::deque<Datagram>& queue(Channel c) {
    switch (c) {
      case Channel::Bootp: return bootp_;
      case Channel::Tftp: return tftp_;
      default: return data_;
    }
  }
  LastRead& last_read(Channel c) { return c == Channel::Bootp ? last_bootp_ : c == Channel::Tftp ? last_tftp_ : last_data_; }

  bool any_ready() const { return !bootp_.empty() || !tftp_.empty() || !data_.empty(); }

  std::chrono::milliseconds give_up_at() const {
    const std::chrono::milliseconds limit = std::chrono::seconds(kTimeLimitSeconds);
    if (transfer_) return moved_at_ + limit;
    if (replied_at_) return *replied_at_ + limit;
    return limit;
  }

  WaitResult stop() {
    *stop_ = 1;
    stopped_ = true;
    return WaitResult::Failed;
  }

  // The pass that began with the last wait is over: what it owed must have been done.
  void end_pass(bool transfer_port_opened) {
    // Every accepted boot request is answered, and every request on port 69
    // that is not an RRQ gets the ERROR; an RRQ gets block 1 and a matching
    // ACK the next block, in the same pass.
    if (last_bootp_.valid) FUZZ_CHECK(last_bootp_.answered == acceptable_request(last_bootp_.bytes));
    if (last_tftp_.valid && !is_rrq(last_tftp_.bytes)) FUZZ_CHECK(last_tftp_.answered);
    if (transfer_port_opened) FUZZ_CHECK(!rrq_pending_);
    FUZZ_CHECK(!ack_pending_);
    FUZZ_CHECK(!foreign_pending_);  // a stranger on the transfer's port is told at once
    last_bootp_.valid = last_tftp_.valid = last_data_.valid = false;
  }

  void push(Channel c, Datagram d) {
    if (!open_[index_of(c)]) return;  // no socket, nobody receives it
    queue(c).push_back(std::move(d));
  }

  qde::net::Endpoint source() { return kSources[in_.byte() % 4]; }

  void queue_event(Op op) {
    switch (op) {
      case kRawBootp:
      case kRawTftp:
      case kRawData: {
        const qde::net::Endpoint from = source();
        const std::size_t length = in_.u16() % (kMaxDatagram + 1);
        const Channel c = op == kRawBootp ? Channel::Bootp : op == kRawTftp ? Channel::Tftp : Channel::Data;
        push(c, Datagram{in_.take(length), from});
        break;
      }
      case kBootRequest: {
        const qde::net::Endpoint from = source();
        push(Channel::Bootp, Datagram{boot_request(static_cast<Variant>(in_.byte() % kVariantCount)), from});
        break;
      }
      case kReadRequest:
      case kWriteRequest: {
        const qde::net::Endpoint from = source();
        push(Channel::Tftp, Datagram{build_request(op == kReadRequest ? kRrq : kWrq, "firmware.bin"), from});
        break;
      }
      case kAckCurrent: {
        const qde::net::Endpoint from = source();
        const auto ack = build_ack(static_cast<std::uint16_t>(last_block_sent_));
        push(Channel::Data, Datagram{{ack.begin(), ack.end()}, from});
        break;
      }
      case kAckNumber: {
        const qde::net::Endpoint from = source();
        const auto ack = build_ack(in_.u16());
        push(Channel::Data, Datagram{{ack.begin(), ack.end()}, from});
        break;
      }
      case kReadFails: {
        const int which = in_.byte() % 3;
        const Channel c = which == 0 ? Channel::Bootp : which == 1 ? Channel::Tftp : Channel::Data;
        Datagram d;
        d.read_fails = true;
        push(c, std::move(d));
        break;
      }
      case kFailDataOpens: data_open_failures_ = in_.u16(); break;
      default: break;  // ops that decide a wait mean nothing inside a batch
    }
  }

  std::vector<std::uint8_t> boot_request(Variant variant) {
    qde::net::Mac mac = device_mac();
    if (variant == kOtherMac) mac[5] ^= 0x40;
    const char* name = variant == kUpperCaseName ? "STELLARIS"
                       : variant == kOtherName   ? "stellarix"
                       : variant == kNameNotEnded ? "stellarisX"
                                                  : "stellaris";
    const BootpMessage m = build_boot_request(mac, 0x1234abcd, name);
    std::vector<std::uint8_t> bytes(m.begin(), m.end());
    if (variant == kShort) bytes.resize(240);
    if (variant == kNotARequest) bytes[0] = 2;
    return bytes;
  }

  void check_magic(const std::uint8_t* data, std::size_t size, const qde::net::Endpoint& to) {
    FUZZ_CHECK(is_magic_packet_for(data, size, device_mac()));
    FUZZ_CHECK(same(to, qde::net::Endpoint{{255, 255, 255, 255}, 9}));
    FUZZ_CHECK(!bootp_replied_);  // the device is awake once its request was answered
    if (magic_sent_ > 0) FUZZ_CHECK(now_ - magic_sent_at_ >= kMagicInterval);  // never sooner
    magic_sent_at_ = now_;
    ++magic_sent_;
  }

  void check_boot_reply(const std::uint8_t* reply, std::size_t size, const qde::net::Endpoint& to) {
    FUZZ_CHECK(last_bootp_.valid && !last_bootp_.answered);
    FUZZ_CHECK(acceptable_request(last_bootp_.bytes));
    last_bootp_.answered = true;
    bootp_replied_ = true;
    if (!replied_at_) replied_at_ = now_;
    FUZZ_CHECK(size == kBootpSize);
    FUZZ_CHECK(same(to, qde::net::Endpoint{{255, 255, 255, 255}, last_bootp_.from.port}));
    std::uint8_t request[kBootpSize] = {};
    std::copy_n(last_bootp_.bytes.begin(), std::min(last_bootp_.bytes.size(), kBootpSize), request);
    FUZZ_CHECK(reply[0] == 2);
    FUZZ_CHECK(std::memcmp(reply + 16, kDeviceIp, 4) == 0);
    FUZZ_CHECK(std::memcmp(reply + 20, kLocalIp, 4) == 0);
    FUZZ_CHECK(std::memcmp(reply + 108, "firmware.bin", 13) == 0);
    // Everything else is the request's, and nothing of an earlier datagram.
    for (std::size_t i = 1; i < kBootpSize; ++i) {
      if ((i >= 16 && i < 24) || (i >= 108 && i < 121)) continue;
      FUZZ_CHECK(reply[i] == request[i]);
    }
  }

  void check_error_reply(const std::uint8_t* data, std::size_t size, const qde::net::Endpoint& to) {
    FUZZ_CHECK(!(size >= 2 && data[0] == 0 && data[1] == kData));  // never DATA from port 69
    FUZZ_CHECK(last_tftp_.valid && !last_tftp_.answered);
    const auto& request = last_tftp_.bytes;
    FUZZ_CHECK(!(request.size() >= 2 && request[0] == 0 && request[1] == kRrq));
    last_tftp_.answered = true;
    const auto error = build_only_rrq_error();
    FUZZ_CHECK(size == 27 && std::memcmp(data, error.data(), size) == 0);
    FUZZ_CHECK(data[1] == 5 && data[3] == 4 && std::memcmp(data + 4, "Only RRQ is supported!", 23) == 0);
    FUZZ_CHECK(same(to, last_tftp_.from));
  }

  void check_data(const std::uint8_t* data, std::size_t size, const qde::net::Endpoint& to) {
    FUZZ_CHECK(size >= 4 && data[0] == 0 && data[1] == kData);
    const std::uint16_t wire_block = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
    std::uint32_t block;
    if (rrq_pending_) {  // the first block of a new transfer
      block = 1;
      rrq_pending_ = false;
      transfer_ = true;
      client_ = rrq_from_;
      moved_at_ = now_;
      last_percent_ = 0;
    } else if (ack_pending_) {  // the block after the one just acknowledged
      block = in_flight_ + 1;
      ack_pending_ = false;
    } else {  // a retransmission: once its time is up, never sooner
      FUZZ_CHECK(transfer_ && now_ - data_sent_at_ >= kRetransmitAfter);
      block = in_flight_;
    }
    FUZZ_CHECK(wire_block == (block & 0xFFFF));
    FUZZ_CHECK(same(to, client_));
    const std::uint64_t offset = (std::uint64_t{block} - 1) * kTftpBlockSize;
    FUZZ_CHECK(offset <= image_size_);
    const std::size_t payload = static_cast<std::size_t>(std::min<std::uint64_t>(kTftpBlockSize, image_size_ - offset));
    FUZZ_CHECK(size == 4 + payload);
    for (std::size_t i = 0; i < payload; ++i) FUZZ_CHECK(data[4 + i] == image_byte(offset + i, seed_));
    in_flight_ = block;
    last_block_sent_ = block;
    data_sent_at_ = now_;
  }

  void check_unknown_tid(const std::uint8_t* data, std::size_t size, const qde::net::Endpoint& to) {
    FUZZ_CHECK(foreign_pending_);
    const auto error = build_unknown_tid_error();
    FUZZ_CHECK(size == error.size() && std::memcmp(data, error.data(), size) == 0);
    FUZZ_CHECK(same(to, foreign_from_) && !same(to, client_));
    foreign_pending_ = false;
  }

  FuzzInput& in_;
  const std::uint8_t fail_open_;
  const std::uint32_t image_size_;
  const std::uint8_t seed_;
  volatile std::sig_atomic_t* stop_;

  bool open_[5] = {};  // by channel
  std::deque<Datagram> bootp_, tftp_, data_;
  LastRead last_bootp_, last_tftp_, last_data_;
  unsigned data_open_failures_ = 0;
  unsigned data_open_failures_in_row_ = 0;
  bool failed_open_ = false;

  // The model of the engine's state.
  bool stopped_;
  const bool stopped_before_;
  bool completed_ = false;
  bool final_acked_ = false;
  bool bootp_replied_ = false;
  int magic_sent_ = 0;
  bool rrq_pending_ = false;
  qde::net::Endpoint rrq_from_;
  bool transfer_ = false;
  qde::net::Endpoint client_;
  std::uint32_t in_flight_ = 0;
  std::uint32_t last_block_sent_ = 0;
  bool ack_pending_ = false;
  bool foreign_pending_ = false;  // a datagram from a stranger on the transfer's port, owed its ERROR 5
  qde::net::Endpoint foreign_from_;
  int last_percent_ = 0;
  // Script time, and when the magic packet and the block in flight last went out.
  static inline const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);
  std::chrono::milliseconds now_{}, magic_sent_at_{}, data_sent_at_{};
  // The time limit's phases: the first BOOTP reply, the transfer's last step.
  const bool limited_;
  std::optional<std::chrono::milliseconds> replied_at_;
  std::chrono::milliseconds moved_at_{};
  // What the engine reported.
  int magic_events_ = 0;
  bool acknowledged_last_ = false;
  int failed_status_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t setup = in.byte();
  const std::uint8_t fail_open = (setup & kFailOpen) ? setup & 3 : 0;
  const std::uint32_t image_size = in.u16() % (kMaxImage + 1);
  const std::uint8_t seed = in.byte();

  // Exactly the image's size on the heap, so that a read past it is caught.
  std::vector<std::uint8_t> image(image_size);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = image_byte(i, seed);

  volatile std::sig_atomic_t stop = (setup & kStopBefore) ? 1 : 0;
  const bool limited = setup & kLimited;
  ScriptedTransport transport(in, fail_open, image_size, seed, &stop, limited);
  EngineSettings settings;
  if (limited) settings.time_limit = std::chrono::seconds(kTimeLimitSeconds);
  DeviceTarget device{device_mac(), {}, image.data(), image_size};
  std::memcpy(device.ip.data(), kDeviceIp, 4);
  settings.devices.push_back(device);
  std::memcpy(settings.local_ip.data(), kLocalIp, 4);
  std::uint16_t next_port = 0x8000;
  const int status = serve_devices(settings, transport, transport, &stop, [&] { return next_port++; });
  transport.check_result(status);
  return 0;
}
