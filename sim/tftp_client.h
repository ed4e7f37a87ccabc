#pragma once
// A TFTP read client (RFC 1350: RRQ in octet mode, lock-step ACKs, its own
// retransmission on time-out) on qdesim's event loop, with switches that
// make it misbehave the ways tests need: lost DATA or ACKs, duplicate ACKs,
// a restart with a new read request, a stray write request, an intruder.
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/udp_socket.h"
#include "sim/event_loop.h"

namespace qde::sim {

struct TftpFaults {
  std::set<long> drop_data;    // the n-th DATA datagram received (from 1) is treated as lost
  std::set<long> drop_ack;     // the n-th ACK (from 1) is not sent
  long drop_acks_from = 0;     // from the n-th ACK on, none is sent: the transfer stalls
  bool duplicate_acks = false; // every ACK goes out twice
  long restart_at = 0;         // after DATA block n arrives: a new RRQ from a new port, once
  long wrq_at = -1;            // a WRQ to the server's port 69 after block n arrives (0: before the RRQ)
  long intruder_ack_at = 0;    // after block n arrives: its ACK from another port first, once
};

struct TftpStats {
  std::uint64_t blocks = 0;        // blocks accepted
  std::uint64_t data_packets = 0;  // DATA datagrams received, counting repeats and dropped ones
  std::uint64_t repeated = 0;      // DATA datagrams of a block already accepted
  net::Endpoint server;       // the server's transfer port (its TID)
  std::string wrq_answer;          // how the WRQ was answered, empty if not (yet)
  bool wrq_answer_ok = false;      // the 27-byte ERROR 4 from port 69
  bool intruder_sent = false;      // the intruder's ACK went out
  std::string intruder_answer;     // how the server answered it, empty if not (yet)
  bool intruder_answer_ok = false; // ERROR 5 from the server's transfer port
  double seconds = 0;              // from the (last) read request to the last block
};

class TftpClient {
 public:
  // ok: the image arrived whole; otherwise `error` says why.
  using Done = std::function<void(bool ok, const std::string& error)>;
  using Log = std::function<void(const std::string& line)>;

  TftpClient(EventLoop& loop, const net::Endpoint& server, std::string file, TftpFaults faults,
             int timeout_ms, int max_tries, Log log, Done done);
  ~TftpClient();
  TftpClient(const TftpClient&) = delete;
  TftpClient& operator=(const TftpClient&) = delete;

  bool start(std::string* error);
  // Time spent on each new block before its ACK goes out (the device is busy meanwhile).
  void set_write_delay(std::chrono::microseconds delay) { write_delay_ = delay; }
  const std::vector<std::uint8_t>& image() const { return image_; }
  const TftpStats& stats() const { return stats_; }
  bool wrq_pending() const { return wrq_socket_.is_open(); }
  bool intruder_pending() const { return intruder_socket_.is_open(); }

 private:
  bool open_and_request(std::string* error);
  void close_socket();
  void on_readable();
  void on_data(const std::uint8_t* payload, std::size_t size, std::uint16_t block);
  void send_ack(std::uint16_t block);
  void send_last();
  void arm_timer();
  void on_timeout();
  void send_wrq();
  void on_wrq_answer();
  void send_intruder_ack(std::uint16_t block);
  void on_intruder_answer();
  void close_intruder();
  void finish(bool ok, const std::string& error);

  EventLoop& loop_;
  net::Endpoint server_;
  std::string file_;
  TftpFaults faults_;
  int timeout_ms_;
  int max_tries_;
  std::chrono::microseconds write_delay_{0};
  Log log_;
  Done done_;

  platform::UdpSocket socket_;
  platform::UdpSocket wrq_socket_;
  platform::UdpSocket intruder_socket_;
  EventLoop::TimerId timer_ = 0;
  bool server_known_ = false;
  bool restarted_ = false;
  bool wrq_sent_ = false;
  bool finished_ = false;
  std::uint16_t expected_ = 1;
  std::vector<std::uint8_t> last_sent_;
  int tries_ = 0;
  long acks_ = 0;
  std::vector<std::uint8_t> image_;
  TftpStats stats_;
  EventLoop::Clock::time_point requested_at_;
};

}  // namespace qde::sim
