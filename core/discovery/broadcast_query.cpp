/*
 * Finds devices by UDP broadcast: one socket per usable local address, the query sent from each,
 * then replies gathered into a preallocated table, one record per source address. The calls run in
 * order: OpenQuerySockets, SendQuery, CollectReplies, CloseQuerySockets. Waiting happens in a
 * helper that slices the deadline so an optional pump runs between slices.
 */
#include "core/discovery/broadcast_query.h"

#include <array>
#include <cstring>

#include "platform/arp_table.h"
#include "platform/local_addresses.h"

namespace qde::discovery {
namespace {

using Clock = std::chrono::steady_clock;
using Ready = std::array<bool, kMaxQuerySockets>;

// Waits until a socket is readable or the deadline passes: > 0 readable, 0 time
// out. A failing wait is repeated within the same deadline, so the collection
// always ends. With a pump, the wait is cut into short slices and the pump runs
// between them.
int wait_until_readable(const std::vector<platform::UdpSocket>& sockets, Ready& ready,
                        Clock::time_point deadline, const BroadcastQuery::Pump& pump) {
  // A zero or failed wait loops back, so only a reply or the fixed deadline ends the loop.
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return 0;
    // Rounded up so a 0.4 ms remainder waits 1 ms, not 0; with a pump and 5000 ms left, the slice
    // is 20 ms.
    auto slice = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (pump && slice > BroadcastQuery::kPumpSlice) slice = BroadcastQuery::kPumpSlice;
    const int n = platform::wait_readable(sockets.data(), ready.data(), sockets.size(),
                                          static_cast<int>(slice.count()));
    if (n > 0) return n;
    if (pump) pump();
  }
}

}  // namespace

BroadcastQuery::BroadcastQuery()
    : BroadcastQuery(platform::local_ipv4_addresses, platform::lookup_hardware_address) {}

// The reply table is sized once; count_ says how many entries are valid.
BroadcastQuery::BroadcastQuery(AddressSource addresses, ArpLookup arp)
    : addresses_(std::move(addresses)), arp_(std::move(arp)), replies_(kMaxQueryReplies) {}

BroadcastQuery::~BroadcastQuery() = default;

void BroadcastQuery::OpenQuerySockets() {
  // Clears first so a repeated call starts empty; sockets_ and socket_addresses_ stay
  // index-aligned.
  CloseQuerySockets();
  std::vector<net::Ipv4> table;
  if (!addresses_ || !addresses_(table)) return;
  for (const net::Ipv4& address : table) {
    if (address == net::Ipv4{0, 0, 0, 0} || address == net::Ipv4{127, 0, 0, 1}) continue;
    auto socket = platform::UdpSocket::bound(address, kQueryPort, platform::UdpOptions{true, false});
    if (!socket.is_open()) continue;
    sockets_.push_back(std::move(socket));
    socket_addresses_.push_back(address);
    if (sockets_.size() == kMaxQuerySockets) break;
  }
}

void BroadcastQuery::SendQuery() {
  for (const auto& socket : sockets_)
    socket.send(kQueryPacket.data(), kQueryPacket.size(), net::Endpoint{net::kBroadcastAddress, kQueryPort});
}

bool BroadcastQuery::already_recorded(const net::Ipv4& source) const {
  for (size_t k = 0; k < count_; ++k)
    if (replies_[k].ipAddress == source) return true;
  return false;
}

void BroadcastQuery::CollectReplies(const Pump& pump) {
  // Earlier replies are forgotten; with no sockets it returns at once with zero.
  count_ = 0;
  if (sockets_.empty()) return;
  Ready ready{};
  uint8_t buffer[kReplyBufferSize];
  for (;;) {
    // A fresh wait starts after every readable round, even one whose datagrams were all rejected,
    // so stray packets prolong the search.
    const auto limit = count_ == 0 ? kFirstWait : kNextWait;
    if (wait_until_readable(sockets_, ready, Clock::now() + limit, pump) == 0) return;
    for (size_t i = 0; i < sockets_.size(); ++i) {
      if (!ready[i]) continue;
      net::Endpoint from;
      // read_query_reply is not given n, so zeroing keeps an earlier datagram's bytes past the end
      // out of it.
      std::memset(buffer, 0, sizeof buffer);
      const long n = sockets_[i].receive(buffer, sizeof buffer, &from);
      if (n < 0) continue;
      if (!is_valid_reply(buffer, static_cast<size_t>(n)) || already_recorded(from.ip)) continue;
      replies_[count_] = read_query_reply(buffer, from.ip, arp_);
      // Stops as soon as the table is full, even with other sockets still ready.
      if (++count_ == kMaxQueryReplies) return;
    }
  }
}

void BroadcastQuery::CloseQuerySockets() {
  sockets_.clear();
  socket_addresses_.clear();
}

}  // namespace qde::discovery
