#include "core/discovery/broadcast_query.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/arp_table.h"
#include "platform/local_addresses.h"

namespace qde::discovery {
namespace {

using Clock = std::chrono::steady_clock;

int OpenQuerySocket(const net::Ipv4& address) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kQueryPort);
  std::memcpy(&local.sin_addr.s_addr, address.data(), 4);
  int blocking = 0, on = 1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ioctl(fd, FIONBIO, &blocking) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Waits until a socket is readable or the deadline passes: > 0 readable, 0 time
// out. A failing wait is repeated within the same deadline, so the collection
// always ends. With a pump, the wait is cut into short slices and the pump runs
// between them.
int WaitReadable(std::vector<pollfd>& fds, Clock::time_point deadline,
                 const BroadcastQuery::Pump& pump) {
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return 0;
    auto slice = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (pump && slice > BroadcastQuery::kPumpSlice) slice = BroadcastQuery::kPumpSlice;
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
    if (ready > 0) return ready;
    if (pump) pump();
  }
}

}  // namespace

BroadcastQuery::BroadcastQuery()
    : BroadcastQuery(platform::local_ipv4_addresses, platform::lookup_hardware_address) {}

BroadcastQuery::BroadcastQuery(AddressSource addresses, ArpLookup arp)
    : addresses_(std::move(addresses)), arp_(std::move(arp)), replies_(kMaxQueryReplies) {}

BroadcastQuery::~BroadcastQuery() { CloseQuerySockets(); }

void BroadcastQuery::OpenQuerySockets() {
  CloseQuerySockets();
  std::vector<net::Ipv4> table;
  if (!addresses_ || !addresses_(table)) return;
  for (const net::Ipv4& address : table) {
    if (address == net::Ipv4{0, 0, 0, 0} || address == net::Ipv4{127, 0, 0, 1}) continue;
    const int fd = OpenQuerySocket(address);
    if (fd < 0) continue;
    sockets_.push_back(fd);
    socket_addresses_.push_back(address);
    if (sockets_.size() == kMaxQuerySockets) break;
  }
}

void BroadcastQuery::SendQuery() {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kQueryPort);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  for (int fd : sockets_)
    sendto(fd, kQueryPacket.data(), kQueryPacket.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

bool BroadcastQuery::already_recorded(const net::Ipv4& source) const {
  for (size_t k = 0; k < count_; ++k)
    if (replies_[k].ipAddress == source) return true;
  return false;
}

void BroadcastQuery::CollectReplies(const Pump& pump) {
  count_ = 0;
  if (sockets_.empty()) return;
  std::vector<pollfd> fds;
  for (int fd : sockets_) fds.push_back({fd, POLLIN, 0});
  uint8_t buffer[kReplyBufferSize];
  for (;;) {
    const auto limit = count_ == 0 ? kFirstWait : kNextWait;
    if (WaitReadable(fds, Clock::now() + limit, pump) == 0) return;
    for (const pollfd& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      std::memset(buffer, 0, sizeof buffer);
      const ssize_t n = recvfrom(p.fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &from_size);
      if (n < 0 || from.sin_family != AF_INET) continue;
      net::Ipv4 source;
      std::memcpy(source.data(), &from.sin_addr.s_addr, 4);
      if (!is_valid_reply(buffer, static_cast<size_t>(n)) || already_recorded(source)) continue;
      replies_[count_] = read_query_reply(buffer, source, arp_);
      if (++count_ == kMaxQueryReplies) return;
    }
  }
}

void BroadcastQuery::CloseQuerySockets() {
  for (int fd : sockets_) close(fd);
  sockets_.clear();
  socket_addresses_.clear();
}

}  // namespace qde::discovery
