#include "core/discovery/search.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>

#include "core/discovery/query_reply.h"
#include "core/discovery/ssdp_match.h"

namespace qde::discovery {
namespace {

using Clock = SearchTransport::Clock;

enum class Waited { kReady, kTimeout, kStopped };

// Waits for a datagram of the phase until the deadline, in slices no longer
// than kWaitSlice, asking the caller between them whether to go on. A failing
// wait is repeated within the same deadline, so the wait always ends.
class Waiter {
 public:
  Waiter(SearchTransport& transport, SearchEvents& events)
      : transport_(transport), events_(events), last_asked_(transport.now()) {}

  Waited until(Phase phase, Clock::time_point deadline) {
    for (;;) {
      // Datagrams arriving back to back never make the wait time out: ask anyway.
      const auto now = transport_.now();
      if (now - last_asked_ >= kWaitSlice) {
        last_asked_ = now;
        if (!events_.keep_searching()) return Waited::kStopped;
      }
      if (now >= deadline) return Waited::kTimeout;
      const auto slice = std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline - now), kWaitSlice);
      if (transport_.wait(phase, slice) == WaitResult::kReady) return Waited::kReady;
    }
  }

 private:
  SearchTransport& transport_;
  SearchEvents& events_;
  Clock::time_point last_asked_;
};

FoundDevice from_reply(const QueryReply& reply) {
  FoundDevice d;
  d.row = row_from_reply(reply);
  d.found_by = FoundBy::kQuery;
  if (reply.length > 4) d.board_type = reply.boardType;
  if (reply.length > 5) d.board_id = reply.boardId;
  return d;
}

// The broadcast query: every valid reply, one per source address, at most 256;
// 5 s for the first, then 1 s after each (the waits of `waits`). False when
// the caller stopped the search.
bool collect_replies(SearchTransport& transport, Waiter& waiter, const SearchWaits& waits,
                    std::vector<QueryReply>& replies) {
  const ArpLookup arp = [&transport](const net::Ipv4& ip, net::Mac& mac) { return transport.lookup_mac(ip, &mac); };
  std::array<std::uint8_t, kReplyBufferSize> buffer;
  for (;;) {
    const auto limit = replies.empty() ? waits.query_first : waits.query_next;
    switch (waiter.until(Phase::kQuery, transport.now() + limit)) {
      case Waited::kTimeout: return true;
      case Waited::kStopped: return false;
      case Waited::kReady: break;
    }
    buffer.fill(0);
    net::Ipv4 source{};
    const long n = transport.receive(Phase::kQuery, buffer.data(), buffer.size(), &source);
    if (n < 0 || !is_valid_reply(buffer.data(), static_cast<std::size_t>(n))) continue;
    if (std::any_of(replies.begin(), replies.end(), [&source](const QueryReply& r) { return r.ipAddress == source; }))
      continue;
    replies.push_back(read_query_reply(buffer.data(), source, arp));
    if (replies.size() == kMaxQueryReplies) return true;
  }
}

// A device as the SSDP phase knows it: its MAC address, whatever the letters'
// case and whichever address its response came from.
std::string device_key(std::string mac) {
  std::transform(mac.begin(), mac.end(), mac.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return mac;
}

// The SSDP phase: one M-SEARCH, then every response until a wait brings none,
// within the phase's bounds. Each device gets one row, as the query phase
// keeps one reply per source address; a datagram that yields no new device
// (an empty one included) is skipped. False when the caller stopped the search.
bool search_ssdp(SearchTransport& transport, Waiter& waiter, const SearchWaits& waits, SearchEvents& events,
                SearchResult& result) {
  if (transport.open(Phase::kSsdp, &result.socket_failures) == 0) {
    result.no_ssdp_socket = true;
    result.ssdp_error = result.socket_failures.empty() ? "no socket" : result.socket_failures.back();
    return true;
  }
  const SsdpMatcher matcher;
  const auto* request = reinterpret_cast<const std::uint8_t*>(kMSearchRequest.data());
  bool going_on = transport.send(Phase::kSsdp, request, kMSearchRequest.size(), {kSsdpGroupAddress, kSsdpPort},
                                 &result.ssdp_error);
  const Clock::time_point end = transport.now() + std::max(kSsdpLongest, waits.ssdp);
  std::set<std::string> listed;
  std::vector<std::uint8_t> buffer(kSsdpBufferSize);
  while (going_on && listed.size() < kMaxSsdpDevices) {
    const Waited waited = waiter.until(Phase::kSsdp, std::min(transport.now() + waits.ssdp, end));
    if (waited != Waited::kReady) {
      if (waited == Waited::kStopped) result.stopped = true;
      break;
    }
    std::fill(buffer.begin(), buffer.end(), 0);
    net::Ipv4 source{};
    const long n = transport.receive(Phase::kSsdp, buffer.data(), buffer.size(), &source);
    if (n < 0) break;  // a failed read ends the phase
    auto row = matcher.match(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    if (!row || !listed.insert(device_key(row->mac)).second) continue;
    FoundDevice d;
    d.row = std::move(*row);
    d.found_by = FoundBy::kSsdp;
    result.devices.push_back(d);
    events.on_device(d);
  }
  transport.close(Phase::kSsdp);
  return !result.stopped;
}

}  // namespace

SearchResult search(SearchTransport& transport, const SearchSettings& settings, SearchEvents& events) {
  SearchResult result;
  Waiter waiter(transport, events);
  if (settings.query) {
    if (transport.open(Phase::kQuery, &result.socket_failures) == 0) {
      result.no_query_socket = true;
      return result;
    }
    std::string ignored;  // a send that fails on one interface leaves the others
    transport.send(Phase::kQuery, kQueryPacket.data(), kQueryPacket.size(), {net::kBroadcastAddress, kQueryPort}, &ignored);
    std::vector<QueryReply> replies;
    result.stopped = !collect_replies(transport, waiter, settings.waits, replies);
    transport.close(Phase::kQuery);
    for (const QueryReply& reply : replies) {
      result.devices.push_back(from_reply(reply));
      events.on_device(result.devices.back());
    }
    if (result.stopped) return result;
  }
  if (settings.ssdp) search_ssdp(transport, waiter, settings.waits, events, result);
  return result;
}

}  // namespace qde::discovery
