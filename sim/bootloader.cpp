// The boot-loader role: the device's Ethernet boot loader. It waits for the
// magic packet for its MAC on UDP port 9, asks for an address by BOOTP, fetches
// the image the reply names by TFTP and stores it in the output file. With
// --reboot it then plays the device starting the new image: its firmware
// answers the broadcast query again, with the version the switch names.
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <random>

#include "core/flash/bootp.h"
#include "core/flash/magic_packet.h"
#include "core/flash/tftp.h"
#include "platform/udp_socket.h"
#include "sim/query_responder.h"
#include "sim/role.h"
#include "sim/tftp_client.h"

namespace qde::sim {
namespace {

using namespace std::chrono_literals;

constexpr int kViolation = 3;  // exit status when the server broke the protocol
constexpr platform::UdpOptions kBroadcast{true, false};

// What the device does once an image has been written, chosen with --reboot.
enum class Reboot {
  kNone,    // the run ends when the image has arrived (or, with --keep-running, waits for the next)
  kAnswer,  // the new firmware answers the broadcast query
  kSilent,  // the new firmware never answers: a device that did not come back
};

// Filled by create, which range-checks every count and interval, so BootLoader uses them as they
// are.
struct Settings {
  std::string output;
  bool direct = false;  // --tftp-server: no magic packet, no BOOTP
  net::Endpoint tftp_server;
  std::string tftp_file;
  std::string server_name;
  long bootp_interval_ms = 2000;
  long bootp_tries = 15;
  long tftp_timeout_ms = 2000;
  long tftp_tries = 10;
  bool keep_running = false;
  bool foreign_bootp = false;
  // How many magic packets for this MAC are dropped before one is acted on.
  long ignore_magic = 0;
  TftpFaults faults;
  std::chrono::microseconds write_delay{0};
  Reboot reboot = Reboot::kNone;
  QuerySettings rebooted;  // how the new firmware answers the query (Reboot::kAnswer)
};

// Runs the flashing sequence as a chain of loop callbacks: magic packet, BOOTP requests with
// retries, a TftpClient, then writing the image and possibly rebooting. Each stage opens its
// socket or timer, and a later stage closes it.
class BootLoader : public Role {
 public:
  BootLoader(Device& device, Settings settings) : device_(device), settings_(std::move(settings)) {}
  // Closing unwatches the sockets and cancels the BOOTP timer, so the loop holds no callback into
  // a destroyed role.
  ~BootLoader() override { close_sockets(); }

  // With --tftp-server the magic packet and BOOTP stages are skipped; a false return leaves error
  // as set by the socket or the client.
  bool start(EventLoop& loop, std::string* error) override {
    loop_ = &loop;
    if (settings_.direct) return start_tftp(settings_.tftp_server, settings_.tftp_file, error);
    return wait_for_magic(error);
  }

 private:
  static void say(const std::string& line) { sim::say("bootloader", line); }

  // stop keeps only the first status it is given, so a later failure in the same run does not
  // change the exit code.
  void fail(int status, const std::string& message) {
    std::fprintf(stderr, "qdesim: bootloader: %s\n", message.c_str());
    loop_->stop(status);
  }

  // Called at start and again with --keep-running after each image; a bind failure returns false
  // with error set.
  bool wait_for_magic(std::string* error) {
    magic_ = platform::UdpSocket::bound(net::kAnyAddress, flash::kMagicPort, kBroadcast, error);
    if (!magic_.is_open()) return false;
    loop_->watch_readable(static_cast<int>(magic_.handle()), [this] { on_magic(); });
    say("waiting for the magic packet for " + net::to_string(device_.mac) + " on UDP port 9");
    return true;
  }

  void on_magic() {
    std::uint8_t buffer[1500];
    net::Endpoint from;
    const long size = magic_.receive(buffer, sizeof buffer, &from);
    // Receive errors and packets that are not a magic packet for this device's MAC are dropped
    // without counting.
    if (size < 0 || !flash::is_magic_packet_for(buffer, static_cast<std::size_t>(size), device_.mac)) return;
    // Only matching packets count: with --ignore-magic 2 the first two are dropped and the third
    // starts BOOTP.
    if (magic_ignored_ < settings_.ignore_magic) {
      ++magic_ignored_;
      say("magic packet " + std::to_string(magic_ignored_) + " ignored");
      return;
    }
    say("magic packet received from " + net::to_string(from.ip));
    // Closing the magic socket keeps further magic packets unread while the transfer runs.
    close_socket(magic_);
    firmware_.reset();  // the boot loader has taken over from the running firmware
    std::string error;
    // A BOOTP socket that cannot be bound ends the run with status 1.
    if (!start_bootp(&error)) fail(1, error);
  }

  bool start_bootp(std::string* error) {
    bootp_ = platform::UdpSocket::bound(net::kAnyAddress, flash::kBootpClientPort, kBroadcast, error);
    if (!bootp_.is_open()) return false;
    loop_->watch_readable(static_cast<int>(bootp_.handle()), [this] { on_bootp_reply(); });
    std::random_device random;
    // A fresh random transaction id for each session, so only replies to this session's requests
    // are taken.
    xid_ = random();
    bootp_sent_ = 0;
    if (settings_.foreign_bootp) {
      // Requests the server must ignore: another device's MAC, and our MAC
      // with a server name other than the boot loader's.
      foreign_mac_ = device_.mac;
      // Flipping every bit of the last byte gives a MAC that always differs from the device's.
      foreign_mac_[5] ^= 0xFF;
      // The decoys use xid_ + 1 and xid_ + 2, so a reply to them is told apart by its xid and MAC.
      foreign_xid_ = xid_ + 1;
      other_name_xid_ = xid_ + 2;
      send_bootp(flash::build_boot_request(foreign_mac_, foreign_xid_, settings_.server_name), "another MAC");
      send_bootp(flash::build_boot_request(device_.mac, other_name_xid_, "someserver"), "server name someserver");
      // The device's own requests start 300 ms after the decoys, leaving the server time to answer
      // them wrongly first.
      bootp_timer_ = loop_->after(300ms, [this] { send_own_bootp(); });
    } else {
      send_own_bootp();
    }
    return true;
  }

  void send_bootp(const flash::BootpMessage& request, const std::string& what) {
    bootp_.send(request.data(), request.size(), net::Endpoint{net::kBroadcastAddress, flash::kBootpServerPort});
    say("BOOTP request sent (" + what + ")");
  }

  // Sends one request and rearms itself every bootp_interval_ms; the timer after the last try
  // reports the failure, so with the defaults (15 tries, 2000 ms) the run gives up 30 s after the
  // first request.
  void send_own_bootp() {
    // The timer that called this has already fired and been removed, so its id is cleared.
    bootp_timer_ = 0;
    if (bootp_sent_ >= settings_.bootp_tries) {
      fail(1, "no BOOTP reply after " + std::to_string(bootp_sent_) + " requests");
      return;
    }
    ++bootp_sent_;
    send_bootp(flash::build_boot_request(device_.mac, xid_, settings_.server_name),
               "try " + std::to_string(bootp_sent_));
    bootp_timer_ = loop_->after(std::chrono::milliseconds(settings_.bootp_interval_ms), [this] { send_own_bootp(); });
  }

  void on_bootp_reply() {
    std::uint8_t buffer[1500];
    net::Endpoint from;
    const long size = bootp_.receive(buffer, sizeof buffer, &from);
    if (size < 0) return;
    const auto n = static_cast<std::size_t>(size);
    flash::BootReply reply;
    // A reply that matches either decoy's xid and MAC breaks the protocol; this is checked even
    // after the device's own reply has arrived.
    if (settings_.foreign_bootp && (flash::parse_boot_reply(buffer, n, foreign_xid_, foreign_mac_, &reply) ||
                                    flash::parse_boot_reply(buffer, n, other_name_xid_, device_.mac, &reply))) {
      fail(kViolation, "the server answered a BOOTP request it should have ignored");
      return;
    }
    // Replies after the first, and replies with another xid or MAC, are ignored.
    if (got_reply_ || !flash::parse_boot_reply(buffer, n, xid_, device_.mac, &reply)) return;
    got_reply_ = true;
    // Cancelling the timer stops further BOOTP requests.
    if (bootp_timer_) loop_->cancel(bootp_timer_);
    bootp_timer_ = 0;
    say("BOOTP reply (" + std::to_string(size) + " bytes) from " + net::to_string(from.ip) + ": address " +
        net::to_string(reply.your_ip) + ", server " + net::to_string(reply.server_ip) + ", file " +
        reply.file);
    if (reply.file.empty()) {
      fail(1, "the BOOTP reply names no file");
      return;
    }
    std::string error;
    // The server address comes from the reply, and the port is always the standard TFTP port.
    if (!start_tftp(net::Endpoint{reply.server_ip, flash::kTftpPort}, reply.file, &error)) fail(1, error);
  }

  // Replaces any earlier client. The done callback hands over through a zero-delay timer, because
  // on_tftp_done may otherwise destroy or reuse the client while it is still running.
  bool start_tftp(const net::Endpoint& server, const std::string& file, std::string* error) {
    tftp_file_ = file;
    tftp_ = std::make_unique<TftpClient>(
        *loop_, server, file, settings_.faults, static_cast<int>(settings_.tftp_timeout_ms),
        static_cast<int>(settings_.tftp_tries), [](const std::string& line) { say(line); },
        [this](bool ok, const std::string& why) {
          // The client is still on the stack here: carry on from the loop.
          loop_->after(0ms, [this, ok, why] { on_tftp_done(ok, why); });
        });
    tftp_->set_write_delay(settings_.write_delay);
    return tftp_->start(error);
  }

  // Checks in turn the transfer's result, a single grace wait for pending answers, the
  // write-request refusal and the intruder refusal; the image is stored only when all of them
  // pass.
  void on_tftp_done(bool ok, const std::string& why) {
    if (!ok) {
      fail(1, why);
      return;
    }
    // The grace wait happens once per session; on the second call the checks below run even if
    // answers are still pending, and a missing answer then fails them.
    if ((tftp_->wrq_pending() || tftp_->intruder_pending()) && !answer_grace_) {
      answer_grace_ = true;  // the ERROR for the write request or the intruder may still be on its way
      loop_->after(1000ms, [this] { on_tftp_done(true, ""); });
      return;
    }
    // send-wrq-at defaults to -1, so this check applies only when that fault was asked for.
    if (settings_.faults.wrq_at >= 0 && !tftp_->stats().wrq_answer_ok) {
      const std::string& got = tftp_->stats().wrq_answer;
      fail(kViolation, "the write request was not refused with a 27-byte ERROR 4 from port 69 (" +
                           (got.empty() ? std::string("no answer") : got) + ")");
      return;
    }
    const TftpStats& stats = tftp_->stats();
    if (stats.intruder_sent && !stats.intruder_answer_ok) {
      fail(kViolation, "the intruder's ACK was not refused with ERROR 5 from the transfer's port (" +
                           (stats.intruder_answer.empty() ? std::string("no answer") : stats.intruder_answer) + ")");
      return;
    }
    complete();
  }

  // Writes the image, records it on the device for other roles, logs it, then ends the run,
  // reboots, or waits for the next magic packet.
  void complete() {
    const auto& image = tftp_->image();
    const auto& stats = tftp_->stats();
    // When the output cannot be written, fail has already stopped the loop.
    if (!write_output(image)) return;
    FlashRecord& record = device_.last_flash;
    record.received = true;
    record.size = image.size();
    // zlib's CRC-32, started from the value that crc32(0, Z_NULL, 0) returns.
    record.crc32 = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), image.data(), static_cast<uInt>(image.size())));
    record.file = tftp_file_;
    // The server is taken from the client's statistics, not from the endpoint that was asked.
    record.server = net::to_string(stats.server.ip) + ":" + std::to_string(stats.server.port);
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08x", record.crc32);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", stats.seconds);
    say("received " + std::to_string(image.size()) + " bytes in " + std::to_string(stats.blocks) +
        " blocks from " + record.server + " (" + std::to_string(stats.data_packets) + " DATA packets, " +
        std::to_string(stats.repeated) + " repeated), crc32 " + crc + ", " + seconds + " s");
    say("image written to " + settings_.output);
    close_sockets();
    // A failed reboot has already stopped the loop with status 1.
    if (settings_.reboot != Reboot::kNone && !reboot()) return;
    if (!settings_.keep_running) {
      // A rebooted device runs its firmware until the run is ended.
      if (settings_.reboot == Reboot::kNone) loop_->stop(0);
      return;
    }
    // Clears the per-session flags, so the next BOOTP reply and grace wait are handled as new.
    got_reply_ = false;
    answer_grace_ = false;
    std::string error;
    // In direct mode there is no magic packet to wait for, so the run ends with 0; if the magic
    // socket cannot be bound again, it ends with 1.
    if (settings_.direct || !wait_for_magic(&error)) loop_->stop(settings_.direct ? 0 : 1);
  }

  bool reboot() {
    if (settings_.reboot == Reboot::kSilent) {
      say("rebooted into the new image, which does not answer the broadcast query");
      return true;
    }
    say("rebooted into the new image, firmware version " + std::to_string(settings_.rebooted.fields.version));
    // The responder replaces any earlier one; on_magic resets it when the next magic packet
    // arrives.
    firmware_ = std::make_unique<QueryResponder>(device_, settings_.rebooted);
    std::string error;
    if (firmware_->start(*loop_, &error)) return true;
    fail(1, error);
    return false;
  }

  // An empty image still creates an empty file. A failing fclose also counts, since buffered bytes
  // are flushed there.
  bool write_output(const std::vector<std::uint8_t>& image) {
    std::FILE* f = std::fopen(settings_.output.c_str(), "wb");
    bool ok = f && (image.empty() || std::fwrite(image.data(), 1, image.size(), f) == image.size());
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) fail(1, "cannot write " + settings_.output);
    return ok;
  }

  // The fd is unwatched before it is closed, so the loop never polls it after close, even if the
  // number is reused.
  void close_socket(platform::UdpSocket& s) {
    if (!s.is_open()) return;
    if (loop_) loop_->unwatch(static_cast<int>(s.handle()));
    s.close();
  }

  void close_sockets() {
    close_socket(magic_);
    close_socket(bootp_);
    // A timer is cancelled only if a loop exists; the id is cleared either way.
    if (bootp_timer_ && loop_) loop_->cancel(bootp_timer_);
    bootp_timer_ = 0;
  }

  Device& device_;
  Settings settings_;
  EventLoop* loop_ = nullptr;
  platform::UdpSocket magic_;
  platform::UdpSocket bootp_;
  EventLoop::TimerId bootp_timer_ = 0;
  // The session's own transaction id and the ids of the two decoy requests.
  std::uint32_t xid_ = 0, foreign_xid_ = 0, other_name_xid_ = 0;
  net::Mac foreign_mac_{};
  long bootp_sent_ = 0;
  long magic_ignored_ = 0;
  // Set by the first matching BOOTP reply of a session.
  bool got_reply_ = false;
  // Set once the single grace wait for pending TFTP answers has begun.
  bool answer_grace_ = false;
  std::unique_ptr<TftpClient> tftp_;
  std::string tftp_file_;
  std::unique_ptr<QueryResponder> firmware_;  // the rebooted device's query answers
};

bool parse_server(const std::string& text, net::Endpoint* server) {
  const auto colon = text.find(':');
  const std::string host = text.substr(0, colon);
  long port = flash::kTftpPort;
  if (colon != std::string::npos) {
    RoleArgs one;
    one.add("port", text.substr(colon + 1));
    std::string ignored;
    if (!one.integer("port", 0, 1, 65535, &port, &ignored)) return false;
  }
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
      d > 255)
    return false;
  server->ip = {std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)};
  server->port = static_cast<std::uint16_t>(port);
  return true;
}

// Builds Settings from the role's arguments and returns nullptr with error set at the first bad
// value.
std::unique_ptr<Role> create(Device& device, const RoleArgs& args, std::string* error) {
  Settings s;
  s.output = args.value("output");
  if (s.output.empty()) {
    *error = "--output FILE is required";
    return nullptr;
  }
  if (args.has("tftp-server")) {
    s.direct = true;
    if (!parse_server(args.value("tftp-server"), &s.tftp_server)) {
      *error = "--tftp-server wants ADDR or ADDR:PORT, not '" + args.value("tftp-server") + "'";
      return nullptr;
    }
  } else if (device.mac == net::Mac{}) {
    *error = "--mac is required (the magic packet and BOOTP carry it)";
    return nullptr;
  }
  s.tftp_file = args.value("tftp-file", flash::kBootFileName);
  s.server_name = args.value("sname", flash::kBootLoaderServerName);
  s.keep_running = args.has("keep-running");
  s.foreign_bootp = args.has("foreign-bootp");
  s.faults.duplicate_acks = args.has("duplicate-acks");
  std::vector<long> drops;
  // The chain stops at the first bad argument, whose message is left in error.
  const bool ok = args.integer("bootp-interval", 2000, 10, 60000, &s.bootp_interval_ms, error) &&
                  args.integer("bootp-tries", 15, 1, 1000, &s.bootp_tries, error) &&
                  args.integer("tftp-timeout", 2000, 10, 60000, &s.tftp_timeout_ms, error) &&
                  args.integer("tftp-tries", 10, 1, 1000, &s.tftp_tries, error) &&
                  args.integer("restart-at", 0, 1, 1L << 30, &s.faults.restart_at, error) &&
                  args.integer("send-wrq-at", -1, 0, 1L << 30, &s.faults.wrq_at, error) &&
                  args.integer("intruder-ack-at", 0, 1, 1L << 30, &s.faults.intruder_ack_at, error) &&
                  args.integer("drop-acks-from", 0, 1, 1L << 30, &s.faults.drop_acks_from, error) &&
                  args.integer("ignore-magic", 0, 0, 1000, &s.ignore_magic, error) &&
                  args.integers("drop-data", 1, 1L << 30, &drops, error);
  if (!ok) return nullptr;
  s.faults.drop_data.insert(drops.begin(), drops.end());
  // The vector is emptied so the drop-ack list is not mixed with the drop-data values.
  drops.clear();
  if (!args.integers("drop-ack", 1, 1L << 30, &drops, error)) return nullptr;
  s.faults.drop_ack.insert(drops.begin(), drops.end());
  long delay_us = 0;
  // A write delay of at most one second per block.
  if (!args.integer("write-delay", 0, 0, 1000000, &delay_us, error)) return nullptr;
  s.write_delay = std::chrono::microseconds(delay_us);
  if (args.has("reboot")) {
    // The value is "silent", "keep" or a version number; the query settings are read in every
    // case.
    const std::string to = args.value("reboot");
    if (!read_query_settings(device, args, &s.rebooted, error)) return nullptr;
    if (to == "silent") {
      s.reboot = Reboot::kSilent;
    } else {
      s.reboot = Reboot::kAnswer;
      long version = s.rebooted.fields.version;  // "keep": the version it answered with before
      RoleArgs one;
      // With "keep" the one-argument set stays empty, so integer returns the default, the version
      // read above; "--reboot 300" gives 300.
      if (to != "keep") one.add("reboot", to);
      if (!one.integer("reboot", version, INT32_MIN, INT32_MAX, &version, error)) {
        *error = "--reboot wants a version number, keep or silent, not '" + to + "'";
        return nullptr;
      }
      s.rebooted.fields.version = static_cast<std::int32_t>(version);
    }
  }
  return std::make_unique<BootLoader>(device, std::move(s));
}

// Registers the role under the name bootloader, with its options and their help text, and create
// as its factory.
const RoleRegistration kBootLoaderRole{{
    "bootloader",
    "the Ethernet boot loader: waits for the magic packet, asks by BOOTP, fetches the image by TFTP",
    {
        {"output", "FILE", "where the received image is written (required)"},
        {"tftp-server", "ADDR[:PORT]", "skip magic packet and BOOTP: fetch from this TFTP server at once"},
        {"tftp-file", "NAME", "file name to ask for with --tftp-server (default firmware.bin)"},
        {"sname", "TEXT", "server name in the BOOTP request (default stellaris)"},
        {"bootp-interval", "MS", "time between BOOTP requests (default 2000)"},
        {"bootp-tries", "N", "BOOTP requests before giving up (default 15)"},
        {"tftp-timeout", "MS", "wait before sending the last request or ACK again (default 2000)"},
        {"tftp-tries", "N", "sends of one request or ACK before giving up (default 10)"},
        {"keep-running", "", "after an image arrived, wait for the next magic packet instead of exiting"},
        {"reboot", "VERSION",
         "then run the image: answer the query with this firmware version, keep (--query-version) or silent"},
        {"write-delay", "US", "before acknowledging each new block, be busy writing it for US microseconds"},
        {"foreign-bootp", "", "fault: first send BOOTP requests with another MAC and another server name"},
        {"drop-data", "N", "fault: treat the N-th DATA packet received as lost (repeatable)"},
        {"drop-ack", "N", "fault: do not send the N-th ACK (repeatable)"},
        {"drop-acks-from", "N", "fault: send no ACK from the N-th on (the transfer stalls)"},
        {"duplicate-acks", "", "fault: send every ACK twice"},
        {"restart-at", "N", "fault: after block N, start again with a new read request (once)"},
        {"send-wrq-at", "N", "fault: send a write request to port 69 after block N (0: before the RRQ)"},
        {"intruder-ack-at", "N",
         "fault: after block N, acknowledge it from another port first; the server must answer that port "
         "with ERROR 5 and send it nothing else"},
        {"ignore-magic", "N", "fault: sleep through the first N magic packets"},
    },
    create,
}};

}  // namespace
}  // namespace qde::sim
