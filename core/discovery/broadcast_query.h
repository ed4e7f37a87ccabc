#pragma once
// The broadcast phase of the device search: one UDP socket per local
// interface address on port 23, the 4-byte query broadcast from each, and the
// validated replies collected into a table of at most 256 records, one per
// source address.
#include <chrono>
#include <functional>
#include <vector>

#include "core/discovery/query_reply.h"
#include "platform/udp_socket.h"

namespace qde::discovery {

class BroadcastQuery {
 public:
  // Called between short slices of the reply wait, so a window can keep
  // painting and answering while the search waits.
  using Pump = std::function<void()>;
  // Lists the local IPv4 interface addresses in the kernel's order.
  using AddressSource = std::function<bool(std::vector<net::Ipv4>&)>;

  BroadcastQuery();  // the platform's interface table and ARP lookup
  BroadcastQuery(AddressSource addresses, ArpLookup arp);
  ~BroadcastQuery();
  BroadcastQuery(const BroadcastQuery&) = delete;
  BroadcastQuery& operator=(const BroadcastQuery&) = delete;

  // One socket per usable address (not 0.0.0.0, not 127.0.0.1), bound to it
  // and port 23, blocking, broadcast allowed; at most 16. An address whose
  // socket cannot be set up is skipped.
  void OpenQuerySockets();
  // The query to 255.255.255.255:23 from every socket; send errors are ignored.
  void SendQuery();
  // Collects replies: waits 5 s while none is recorded, 1 s once one is; ends
  // when a wait brings nothing or the table is full.
  void CollectReplies(const Pump& pump = {});
  void CloseQuerySockets();

  size_t socket_count() const { return sockets_.size(); }
  // The address each socket is bound to, in list order.
  const std::vector<net::Ipv4>& socket_addresses() const { return socket_addresses_; }
  size_t reply_count() const { return count_; }
  const QueryReply& reply(size_t k) const { return replies_[k]; }

  static constexpr std::chrono::milliseconds kFirstWait{5000};
  static constexpr std::chrono::milliseconds kNextWait{1000};
  // Longest single block of the event loop while a pump is given.
  static constexpr std::chrono::milliseconds kPumpSlice{20};

 private:
  bool already_recorded(const net::Ipv4& source) const;

  AddressSource addresses_;
  ArpLookup arp_;
  std::vector<platform::UdpSocket> sockets_;
  std::vector<net::Ipv4> socket_addresses_;
  std::vector<QueryReply> replies_;
  size_t count_ = 0;
};

}  // namespace qde::discovery
