#pragma once
// A scripted Transport for driving the engine without a network: each wait()
// takes the next step of the script (a time-out, a failed wait, or datagrams
// that are then ready to read); every open, close and send is recorded. Time
// is the script's: a time-out lasts the whole wait the engine asked for,
// datagrams arrive the given time into it, anything else takes no time.
// Data datagrams belong to the data socket of their device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/flash/transport.h"

namespace qde::flash::testing {

using Bytes = std::vector<std::uint8_t>;

struct Datagram {
  Channel channel;
  Bytes bytes;
  net::Endpoint peer;  // source when received, destination when sent
  std::chrono::milliseconds at{};  // when sent, from the start of the script
  std::size_t device = 0;          // Data: whose socket
};

class FakeTransport : public Transport {
 public:
  struct Step {
    WaitResult result = WaitResult::Timeout;
    std::vector<Datagram> datagrams;  // ready for reading when result is Ready
    std::function<void()> before;     // runs when the step is taken (e.g. raise the stop flag)
    std::chrono::milliseconds after{};  // into the wait, when the datagrams arrive
  };

  explicit FakeTransport(volatile std::sig_atomic_t* stop) : stop_(stop) {}

  // ---- script
  void timeout(int n = 1) {
    for (int i = 0; i < n; ++i) steps_.push_back({WaitResult::Timeout, {}, {}});
  }
  void failed_wait(std::function<void()> before = {}) { steps_.push_back({WaitResult::Failed, {}, std::move(before)}); }
  void deliver(std::vector<Datagram> datagrams, std::chrono::milliseconds after = {}) {
    steps_.push_back({WaitResult::Ready, std::move(datagrams), {}, after});
  }
  void deliver(Datagram d, std::chrono::milliseconds after = {}) {
    deliver(std::vector<Datagram>{std::move(d)}, after);
  }
  // When the script runs out: answer the last DATA sent with its ACK (the
  // well-behaved client, from its device's entry in auto_ack_from_device if
  // any), or else stop the engine.
  bool auto_ack = false;
  net::Endpoint auto_ack_from{{10, 9, 0, 2}, 2000};
  std::map<std::size_t, net::Endpoint> auto_ack_from_device;
  std::set<Channel> fail_open;       // channels whose open() fails
  int data_open_failures = 0;        // the next n opens of Data fail

  // ---- record
  std::vector<Datagram> sent;
  std::vector<std::string> log;      // "open Bootp 67", "close Data", "receive Tftp" ...
  std::vector<std::uint16_t> data_ports;
  std::size_t waits = 0;
  std::chrono::milliseconds elapsed{};  // script time so far

  std::vector<Datagram> sent_on(Channel c) const {
    std::vector<Datagram> out;
    for (const auto& d : sent)
      if (d.channel == c) out.push_back(d);
    return out;
  }
  std::vector<Datagram> sent_on_data(std::size_t device) const {
    std::vector<Datagram> out;
    for (const auto& d : sent)
      if (d.channel == Channel::Data && d.device == device) out.push_back(d);
    return out;
  }

  // ---- Transport
  bool open(SocketId socket, std::uint16_t port) override {
    log.push_back("open " + name(socket) + " " + std::to_string(port));
    if (socket.channel == Channel::Data) {
      data_ports.push_back(port);
      if (data_open_failures > 0) {
        --data_open_failures;
        return false;
      }
    }
    if (fail_open.count(socket.channel)) return false;
    open_.insert(key(socket));
    return true;
  }
  void close(SocketId socket) override {
    log.push_back("close " + name(socket));
    EXPECT_TRUE(open_.erase(key(socket))) << "closing " << name(socket) << ", which is not open";
    // Datagrams waiting on a socket go away with it.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Datagram& d) { return key(d) == key(socket); }),
                   pending_.end());
  }
  std::string error_text() const override { return "fake reason"; }
  Clock::time_point now() const override { return kStart + elapsed; }

  WaitResult wait(int timeout_ms, Readiness* ready) override {
    EXPECT_GT(timeout_ms, 0);
    EXPECT_LE(timeout_ms, 500);
    ++waits;
    EXPECT_TRUE(pending_.empty()) << "a ready datagram was left unread";
    pending_.clear();
    if (steps_.empty() && auto_ack && last_data_block_ >= 0) {
      const auto block = static_cast<std::uint16_t>(last_data_block_);
      last_data_block_ = -1;
      const auto from = auto_ack_from_device.find(last_data_device_);
      deliver(Datagram{Channel::Data, {0, 4, std::uint8_t(block >> 8), std::uint8_t(block)},
                       from == auto_ack_from_device.end() ? auto_ack_from : from->second, {}, last_data_device_});
    }
    if (steps_.empty()) {  // the script is over: stop the engine
      *stop_ = 1;
      return WaitResult::Failed;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    if (step.before) step.before();
    if (step.result == WaitResult::Timeout) elapsed += std::chrono::milliseconds(timeout_ms);
    if (step.result != WaitResult::Ready) return step.result;
    EXPECT_LE(step.after.count(), timeout_ms) << "the datagrams would have come after the wait's end";
    elapsed += step.after;
    *ready = Readiness{};
    std::set<std::size_t> data;
    for (auto& d : step.datagrams) {
      if (d.channel == Channel::Bootp) ready->bootp = true;
      if (d.channel == Channel::Tftp) ready->tftp = true;
      if (d.channel == Channel::Query) ready->query = true;
      if (d.channel == Channel::Data) data.insert(d.device);
      pending_.push_back(std::move(d));
    }
    ready->data.assign(data.begin(), data.end());
    return WaitResult::Ready;
  }

  long receive(SocketId socket, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) override {
    log.push_back("receive " + name(socket));
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (key(*it) != key(socket)) continue;
      const std::size_t n = std::min(capacity, it->bytes.size());
      std::copy_n(it->bytes.begin(), n, buffer);
      *from = it->peer;
      pending_.erase(it);
      return static_cast<long>(n);
    }
    ADD_FAILURE() << "read on " << name(socket) << " with nothing to read: a real socket would block";
    return -1;
  }

  void send(SocketId socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) override {
    EXPECT_TRUE(open_.count(key(socket))) << "send on " << name(socket) << ", which is not open";
    sent.push_back({socket.channel, Bytes(data, data + size), to, elapsed, key(socket).second});
    if (socket.channel == Channel::Data && size >= 4 && data[1] == 3) {
      last_data_block_ = data[2] << 8 | data[3];
      last_data_device_ = socket.device;
    }
  }

  bool all_closed() const { return open_.empty(); }

  // "Data" is the first device's data socket, "Data#1" the second's.
  static std::string name(SocketId s) {
    switch (s.channel) {
      case Channel::Bootp: return "Bootp";
      case Channel::Tftp: return "Tftp";
      case Channel::Magic: return "Magic";
      case Channel::Query: return "Query";
      case Channel::Data: return s.device == 0 ? "Data" : "Data#" + std::to_string(s.device);
    }
    return "?";
  }

 private:
  // Only a data socket has a device.
  using Key = std::pair<Channel, std::size_t>;
  static Key key(SocketId s) { return {s.channel, s.channel == Channel::Data ? s.device : 0}; }
  static Key key(const Datagram& d) { return key(SocketId(d.channel, d.device)); }

  static inline const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);
  volatile std::sig_atomic_t* stop_;
  std::deque<Step> steps_;
  std::vector<Datagram> pending_;
  std::set<Key> open_;
  long last_data_block_ = -1;
  std::size_t last_data_device_ = 0;
};

}  // namespace qde::flash::testing
