// The search's sequence and waits over a scripted network with a clock of its
// own: which phase runs when, how long each waits, and how a stop, a missing
// socket or a failed SSDP send end it. Reply and response checks are the
// query_reply and ssdp_match tests' business.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "core/discovery/query_reply.h"
#include "core/discovery/search.h"
#include "core/discovery/ssdp_match.h"

namespace qde::discovery {
namespace {

using namespace std::chrono_literals;
using Clock = SearchTransport::Clock;
using Bytes = std::vector<std::uint8_t>;

// One datagram the scripted network delivers on a phase, as if from source. It falls due
// after_send after each send on that phase.
struct Arrival {
  Phase phase;
  std::chrono::milliseconds after_send;  // after the phase's request went out
  Bytes bytes;
  net::Ipv4 source;
};

// A fake transport on a virtual clock. send schedules the script's arrivals for its phase, wait
// jumps the clock to the next due arrival or by the whole timeout, and receive hands over due
// arrivals in script order. No real time passes, so elapsed() gives exact durations to compare
// against.
class ScriptedNetwork : public SearchTransport {
 public:
  std::vector<Arrival> script;
  // The number of sockets reported for the query phase. Zero makes open record a bind failure; the
  // SSDP phase always gets one.
  std::size_t query_sockets = 1;
  std::string ssdp_send_error;  // non-empty: the M-SEARCH cannot be sent
  // Each open, send and close in order, so the tests can check the sequence of phases.
  std::vector<std::string> log;

  std::chrono::milliseconds elapsed() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_); }

  std::size_t open(Phase phase, std::vector<std::string>* failures) override {
    log.push_back("open " + Name(phase));
    if (phase == Phase::kQuery && query_sockets == 0) failures->push_back("cannot bind UDP port 23 on 10.9.0.1");
    return phase == Phase::kQuery ? query_sockets : 1;
  }
  void close(Phase phase) override { log.push_back("close " + Name(phase)); }
  bool send(Phase phase, const std::uint8_t* data, std::size_t size, const net::Endpoint& to,
            std::string* error) override {
    log.push_back("send " + Name(phase) + " " + std::to_string(size) + " bytes to " + net::to_string(to.ip) + ":" +
                  std::to_string(to.port));
    (void)data;
    if (phase == Phase::kSsdp && !ssdp_send_error.empty()) {
      *error = ssdp_send_error;
      return false;
    }
    // Every send on a phase schedules all of that phase's arrivals again, relative to the clock at
    // that moment.
    for (Arrival& a : script)
      if (a.phase == phase) pending_.push_back({now_ + a.after_send, a});
    return true;
  }
  WaitResult wait(Phase phase, std::chrono::milliseconds timeout) override {
    // The search must wait in slices no longer than kWaitSlice, so that keep_searching is asked
    // between slices. A longer timeout fails the test.
    EXPECT_LE(timeout, kWaitSlice);
    // The result is ready if any arrival of this phase falls due before the timeout ends. The
    // clock moves only to that arrival's due time: at 100 ms, with an arrival due at 300 ms and a
    // 500 ms timeout, the clock lands on 300 ms.
    for (const auto& p : pending_) {
      if (p.arrival.phase == phase && p.at <= now_ + timeout) {
        // max keeps the clock from going back when an arrival is already overdue.
        now_ = std::max(now_, p.at);
        return WaitResult::kReady;
      }
    }
    // When nothing falls due, the whole timeout passes, as an idle wait would.
    now_ += timeout;
    return WaitResult::kTimeout;
  }
  long receive(Phase phase, std::uint8_t* buffer, std::size_t capacity, net::Ipv4* from) override {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      // Other phases and arrivals not yet due are skipped, so only what wait reported ready can be
      // read.
      if (it->arrival.phase != phase || it->at > now_) continue;
      // An arrival longer than capacity is cut short, like a datagram read into a short buffer.
      const std::size_t n = std::min(capacity, it->arrival.bytes.size());
      std::copy_n(it->arrival.bytes.begin(), n, buffer);
      *from = it->arrival.source;
      pending_.erase(it);
      return static_cast<long>(n);
    }
    // -1 when nothing is due.
    return -1;
  }
  // No address ever has a MAC in the neighbour table here.
  bool lookup_mac(const net::Ipv4&, net::Mac*) override { return false; }
  Clock::time_point now() override { return now_; }

 private:
  static std::string Name(Phase phase) { return phase == Phase::kQuery ? "query" : "ssdp"; }
  struct Pending {
    Clock::time_point at;
    Arrival arrival;
  };
  // The clock starts an hour past the epoch and elapsed() subtracts start_, so every test reads
  // durations from zero.
  Clock::time_point start_{std::chrono::hours(1)}, now_{start_};
  std::vector<Pending> pending_;
};

// A full 84-byte reply titled `title`.
Bytes Reply(const std::string& title) {
  // Bytes not set below stay zero; these replies read back with board type 0, as the first test
  // checks.
  Bytes p(84, 0);
  p[0] = kReplyTag;
  p[1] = 84;
  p[2] = kQueryCommand;
  std::copy(title.begin(), title.end(), p.begin() + 19);
  // The last byte is minus the sum of the first 83 bytes, modulo 256, so all 84 bytes sum to 0
  // modulo 256. If the first 83 summed to 0x130, this byte would be 0xD0.
  p[83] = static_cast<std::uint8_t>(-std::accumulate(p.begin(), p.end() - 1, 0u));
  return p;
}

// A 200 OK response whose LOCATION carries ip on port 80 and whose USN ends in the 12 characters
// of usn. Its SERVER line names QD-ETH with firmware 1.02.
Bytes Response(const std::string& ip, const std::string& usn = "0a1b2c3d4e5f") {
  const std::string text = "HTTP/1.1 200 OK\r\nLOCATION: http://" + ip +
                           ":80/description.xml\r\nSERVER: QD-ETH ver. 1.02\r\n"
                           "USN: uuid:upnp_QD-ETH-" + usn + "::upnp:rootdevice\r\n\r\n";
  return Bytes(text.begin(), text.end());
}

// Events that keep the search going until the virtual clock reaches at_, recording each reported
// device as name@ip.
class StopAfter : public SearchEvents {
 public:
  StopAfter(ScriptedNetwork& net, std::chrono::milliseconds at) : net_(net), at_(at) {}
  // Asked by the search between waits, so a stop takes effect at the next check, not in the middle
  // of a wait.
  bool keep_searching() override { return net_.elapsed() < at_; }
  void on_device(const FoundDevice& d) override { reported.push_back(d.row.name + "@" + d.row.ip); }
  std::vector<std::string> reported;

 private:
  ScriptedNetwork& net_;
  std::chrono::milliseconds at_;
};

// The default waits are 5 s when the query phase hears nothing, 1 s after each query datagram, and
// 3 s after the M-SEARCH or after each SSDP response. SearchWaits::uniform sets one wait for all
// of them.
TEST(Search, EachPhaseEndsWhenAWaitBringsNothing) {
  // Three query datagrams arrive at 300, 500 and 600 ms, and one SSDP response at 200 ms.
  const std::vector<Arrival> devices = {
      {Phase::kQuery, 300ms, Reply("Boiler"), {10, 9, 0, 2}},
      {Phase::kQuery, 500ms, Reply("Boiler again"), {10, 9, 0, 2}},  // same source: dropped
      {Phase::kQuery, 600ms, Bytes{0xFE, 4, 2, 0}, {10, 9, 0, 3}},    // bad checksum: dropped, but waited for
      {Phase::kSsdp, 200ms, Response("10.9.0.4"), {10, 9, 0, 4}},
  };
  // ends is the clock when search returns. With the default waits, the dropped 600 ms datagram
  // still restarts the 1 s wait, so the query phase ends at 1600 ms; SSDP adds 200 ms plus 3 s,
  // 4800 ms in all. With uniform 500 ms waits: 600 + 500, then 200 + 500, so 1800 ms.
  struct Case {
    const char* name;
    SearchWaits waits;
    std::vector<Arrival> script;
    std::chrono::milliseconds ends;
  } cases[] = {
      {"nobody answers: 5 s, then 3 s", {}, {}, 8000ms},
      {"1 s after the last query datagram, 3 s after the last response", {}, devices, 1600ms + 200ms + 3000ms},
      {"one idle wait for both phases", SearchWaits::uniform(500ms), devices, 1100ms + 200ms + 500ms},
      {"one idle wait, nobody answers", SearchWaits::uniform(500ms), {}, 1000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNetwork net;
    net.script = c.script;
    // A stop at 1 h never comes within these runs.
    StopAfter events(net, 1h);
    SearchSettings settings;
    settings.waits = c.waits;
    const SearchResult result = search(net, settings, events);
    EXPECT_EQ(net.elapsed(), c.ends);
    // In every case, the 4-byte query is broadcast to port 23, then the 97-byte M-SEARCH goes to
    // the SSDP group. Each phase is closed before the next opens.
    EXPECT_EQ(net.log, (std::vector<std::string>{"open query", "send query 4 bytes to 255.255.255.255:23",
                                                 "close query", "open ssdp",
                                                 "send ssdp 97 bytes to 239.255.255.250:1900", "close ssdp"}));
    // Every device in the result was also reported through on_device.
    EXPECT_EQ(events.reported.size(), result.devices.size());
    if (!c.script.empty()) {
      EXPECT_EQ(events.reported, (std::vector<std::string>{"Boiler@10.9.0.2", "QD-ETH@10.9.0.4"}));
      ASSERT_EQ(result.devices.size(), 2u);
      // Query rows carry a board type (0 here); SSDP rows carry none.
      EXPECT_EQ(result.devices[0].found_by, FoundBy::kQuery);
      EXPECT_EQ(result.devices[0].board_type, 0);
      EXPECT_EQ(result.devices[1].found_by, FoundBy::kSsdp);
      EXPECT_FALSE(result.devices[1].board_type);
    }
    EXPECT_FALSE(result.stopped || result.no_query_socket);
  }
}

// With SSDP off: 100 ms plus the 1 s idle wait gives 1100 ms, and no SSDP socket is opened. With
// the query off: 100 ms plus 3 s gives 3100 ms, and SSDP is the first phase opened.
TEST(Search, OnePhaseOnly) {
  ScriptedNetwork net;
  net.script = {{Phase::kQuery, 100ms, Reply("A"), {10, 9, 0, 2}}, {Phase::kSsdp, 100ms, Response("10.9.0.4"), {10, 9, 0, 4}}};
  StopAfter events(net, 1h);
  SearchSettings settings;
  settings.ssdp = false;
  EXPECT_EQ(search(net, settings, events).devices.size(), 1u);
  EXPECT_EQ(net.elapsed(), 1100ms);
  EXPECT_EQ(net.log.back(), "close query");

  ScriptedNetwork ssdp_only;
  ssdp_only.script = net.script;
  StopAfter events2(ssdp_only, 1h);
  // Reset to the defaults, so that only the query phase is off.
  settings = {};
  settings.query = false;
  EXPECT_EQ(search(ssdp_only, settings, events2).devices.size(), 1u);
  EXPECT_EQ(ssdp_only.log.front(), "open ssdp");
  EXPECT_EQ(ssdp_only.elapsed(), 3100ms);
}

// When the query socket cannot be bound, search returns before sending anything or opening SSDP.
// No time passes, and open's failure texts come back in socket_failures.
TEST(Search, NoQuerySocketMeansNoSearchAtAll) {
  ScriptedNetwork net;
  net.query_sockets = 0;
  StopAfter events(net, 1h);
  const SearchResult result = search(net, {}, events);
  EXPECT_TRUE(result.no_query_socket);
  EXPECT_EQ(result.socket_failures, (std::vector<std::string>{"cannot bind UDP port 23 on 10.9.0.1"}));
  EXPECT_EQ(net.log, (std::vector<std::string>{"open query"}));  // and no M-SEARCH
  EXPECT_EQ(net.elapsed(), 0ms);
}

// The stop falls at 2000 ms. Boiler at 300 ms and Pump at 1200 ms are reported; Late at 2100 ms is
// not.
TEST(Search, AStopEndsTheSearchAtOnceAndKeepsWhatWasFound) {
  ScriptedNetwork net;
  net.script = {{Phase::kQuery, 300ms, Reply("Boiler"), {10, 9, 0, 2}},
                {Phase::kQuery, 1200ms, Reply("Pump"), {10, 9, 0, 3}},
                {Phase::kQuery, 2100ms, Reply("Late"), {10, 9, 0, 5}}};
  StopAfter events(net, 2000ms);
  const SearchResult result = search(net, {}, events);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(events.reported, (std::vector<std::string>{"Boiler@10.9.0.2", "Pump@10.9.0.3"}));
  // The clock may pass the stop by at most one wait slice, since keep_searching is asked between
  // slices.
  EXPECT_LE(net.elapsed(), 2000ms + kWaitSlice);
  EXPECT_EQ(net.log.back(), "close query");  // no SSDP after a stop
}

// The query phase ends at 300 ms + 1 s = 1300 ms. The failed M-SEARCH adds no wait, yet the SSDP
// phase is still closed and its error text kept.
TEST(Search, AnSsdpRequestThatCannotBeSentKeepsTheQueryRows) {
  ScriptedNetwork net;
  net.script = {{Phase::kQuery, 300ms, Reply("Boiler"), {10, 9, 0, 2}}};
  net.ssdp_send_error = "cannot send to 239.255.255.250:1900: Network is unreachable";
  StopAfter events(net, 1h);
  const SearchResult result = search(net, {}, events);
  EXPECT_EQ(result.ssdp_error, net.ssdp_send_error);
  EXPECT_EQ(events.reported, (std::vector<std::string>{"Boiler@10.9.0.2"}));
  EXPECT_EQ(net.log.back(), "close ssdp");
  EXPECT_EQ(net.elapsed(), 1300ms);
}

// In the flood, a copy of one device's response arrives every 5 ms, so idle waits never run out.
// The phase ends 10 s after the M-SEARCH, or after one idle wait if that is longer, as in the 12 s
// case. The capital USN counts as the same device and the empty datagram lists nothing, so 2
// devices remain.
TEST(Search, TheSsdpPhaseStaysBoundedWhateverArrives) {
  const net::Ipv4 a{10, 9, 0, 2}, b{10, 9, 0, 3};
  // One device's response every 5 ms for 20 s, after an empty datagram; the
  // same device in capitals; a second device, even from the first one's host.
  std::vector<Arrival> flood = {{Phase::kSsdp, 50ms, {}, a},
                                {Phase::kSsdp, 200ms, Response("10.9.0.2", "0A1B2C3D4E5F"), a},
                                {Phase::kSsdp, 5000ms, Response("10.9.0.3", "001122334455"), a}};
  // From 100 ms to 19995 ms in 5 ms steps: 3980 copies.
  for (auto t = 100ms; t < 20s; t += 5ms) flood.push_back({Phase::kSsdp, t, Response("10.9.0.2"), a});
  std::vector<Arrival> many;  // 300 devices, one every millisecond
  for (int n = 0; n < 300; ++n) {
    char usn[13];
    // Twelve zero-padded hex digits, so n = 255 gives 0000000000ff. Every USN differs and has the
    // length the matcher accepts.
    std::snprintf(usn, sizeof usn, "%012x", n);
    // Device n arrives at n + 1 ms, so the 256th (n = 255) comes at 256 ms, where the case expects
    // the phase to end.
    many.push_back({Phase::kSsdp, std::chrono::milliseconds(n + 1), Response("10.9.0.3", usn), b});
  }
  struct Case {
    const char* name;
    SearchWaits waits;
    std::vector<Arrival> script;
    std::size_t devices;
    std::chrono::milliseconds ends;
  } cases[] = {
      {"a flood ends 10 s after the M-SEARCH, each device listed once", {}, flood, 2, 10000ms},
      {"a longer idle wait than that stretches the bound to one wait", SearchWaits::uniform(12s), flood, 2, 12000ms},
      {"the 256th device ends the phase", {}, many, kMaxSsdpDevices, 256ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNetwork net;
    net.script = c.script;
    StopAfter events(net, 1h);
    SearchSettings settings;
    // With the query off, the clock counts only the SSDP phase.
    settings.query = false;
    settings.waits = c.waits;
    const SearchResult result = search(net, settings, events);
    EXPECT_EQ(net.elapsed(), c.ends);
    EXPECT_EQ(result.devices.size(), c.devices);
    EXPECT_EQ(net.log.back(), "close ssdp");
  }
}

}  // namespace
}  // namespace qde::discovery
