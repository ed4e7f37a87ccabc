// POSIX sockets. Socket handles are file descriptors.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/bind_error.h"
#include "platform/udp_socket.h"

namespace qde::platform {
namespace {

// The port is put in network byte order, and the four address bytes are copied in their stored
// order, which sin_addr reads as network order.
sockaddr_in to_sockaddr(const net::Ipv4& ip, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  std::memcpy(&sa.sin_addr, ip.data(), 4);
  return sa;
}

// Callers may pass no error string; the text is then dropped.
void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The name of the interface that holds `local`, empty if none does.
std::string interface_holding(const net::Ipv4& local) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string name;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    // Entries with no address or another family, such as IPv6, are passed over.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    // The first interface with that exact address is taken.
    if (std::memcmp(&sin->sin_addr, local.data(), 4) == 0) {
      name = a->ifa_name;
      break;
    }
  }
  // The list from getifaddrs is freed on every path after it succeeds.
  freeifaddrs(list);
  return name;
}

// Sets a boolean SOL_SOCKET option; on refusal, one line names the option and gives errno's text.
bool set_flag(int fd, int option, bool on, const char* what, std::string* error) {
  const int value = on ? 1 : 0;
  if (setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) == 0) return true;
  set_error(error, std::string("cannot set the ") + what + " option: " + std::strerror(errno));
  return false;
}

bool bind_to(int fd, const net::Ipv4& ip, std::uint16_t port, std::string* error) {
  sockaddr_in sa = to_sockaddr(ip, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return true;
  // bind_error_text builds the line with the port and, for privileged ports, a hint.
  set_error(error, bind_error_text(ip, port, errno));
  return false;
}

}  // namespace

// POSIX sockets need no start-up or clean-up, so these do nothing.
bool net_start() { return true; }
void net_stop() {}

UdpSocket UdpSocket::opened(UdpOptions options, std::string* error) {
  // SOCK_CLOEXEC keeps the socket out of programs started later.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_error(error, std::string("cannot create a UDP socket: ") + std::strerror(errno));
    return {};
  }
  // Owned from here on, so each failure below closes the descriptor through the object.
  UdpSocket s(fd);
  // SO_BROADCAST is set even when false, SO_REUSEADDR only when asked; the first failure closes
  // the socket and leaves its text in error.
  if (!set_flag(fd, SO_BROADCAST, options.broadcast, "broadcast", error) ||
      (options.reuse_address && !set_flag(fd, SO_REUSEADDR, true, "reuse-address", error)))
    s.close();
  return s;
}

UdpSocket UdpSocket::bound(const net::Ipv4& local, std::uint16_t port, UdpOptions options,
                           std::string* error) {
  UdpSocket s = opened(options, error);
  // A failed bind closes the socket, so callers test is_open and need no separate flag.
  if (s.is_open() && !bind_to(static_cast<int>(s.handle_), local, port, error)) s.close();
  return s;
}

// Linux delivers 255.255.255.255 only to sockets bound to the wildcard
// address, so the socket binds 0.0.0.0 and is tied to the interface instead.
UdpSocket UdpSocket::on_interface(const net::Ipv4& local, std::uint16_t port, bool bind,
                                  std::string* error) {
  // Looked up before the socket is created, so an unknown address uses no descriptor.
  const std::string ifname = interface_holding(local);
  if (ifname.empty()) {
    set_error(error, "no interface of this host has the address " + net::to_string(local));
    return {};
  }
  UdpSocket s = opened(UdpOptions{true, false}, error);
  if (!s.is_open()) return s;
  const int fd = static_cast<int>(s.handle_);
  // SO_BINDTODEVICE takes the name with its terminating zero, hence size + 1.
  if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, ifname.c_str(),
                 static_cast<socklen_t>(ifname.size() + 1)) != 0) {
    set_error(error, "cannot tie a UDP socket to interface " + ifname + ": " + std::strerror(errno));
    s.close();
  } else if (bind && !bind_to(fd, net::kAnyAddress, port, error)) {
    s.close();
  }
  return s;
}

void UdpSocket::close() {
  // release() empties the handle before closing, so a second close and the destructor do nothing.
  if (handle_ != kNoSocket) ::close(static_cast<int>(release()));
}

bool UdpSocket::join_group(const net::Ipv4& group, std::string* error) {
  // imr_address and imr_ifindex stay zero, so the kernel picks the interface for the group.
  ip_mreqn join{};
  std::memcpy(&join.imr_multiaddr, group.data(), 4);
  if (setsockopt(static_cast<int>(handle_), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0)
    return true;
  set_error(error, "cannot join the multicast group " + net::to_string(group) + ": " + std::strerror(errno));
  return false;
}

long UdpSocket::send(const std::uint8_t* data, std::size_t size, const net::Endpoint& to) const {
  sockaddr_in sa = to_sockaddr(to.ip, to.port);
  ssize_t n;
  // A send interrupted by a signal is retried; other failures return -1 with errno set.
  do {
    n = sendto(static_cast<int>(handle_), data, size, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long UdpSocket::receive(std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Never blocks: a datagram that poll reported may still be dropped (a bad
  // checksum is found only when it is read).
  const ssize_t n = recvfrom(static_cast<int>(handle_), buffer, capacity, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&sa), &len);
  // A sender that is not IPv4 counts as a failed read.
  if (n < 0 || sa.sin_family != AF_INET) return -1;
  if (from) {
    std::memcpy(from->ip.data(), &sa.sin_addr, 4);
    from->port = ntohs(sa.sin_port);
  }
  return static_cast<long>(n);
}

int wait_readable(const UdpSocket* sockets, bool* ready, std::size_t count, int timeout_ms) {
  // Called once per packet in a transfer: no allocation for the usual few sockets.
  pollfd few[4];
  std::vector<pollfd> many;
  pollfd* fds = few;
  if (count > 4) {
    many.resize(count);
    fds = many.data();
  }
  // poll() passes over a negative descriptor, which is what an empty entry holds.
  for (std::size_t i = 0; i < count; ++i) fds[i] = {static_cast<int>(sockets[i].handle()), POLLIN, 0};
  const int n = poll(fds, count, timeout_ms);
  // POLLERR counts as ready, so the caller's receive reports the error instead of waiting again;
  // after a time-out or failure every entry is false.
  for (std::size_t i = 0; i < count; ++i) ready[i] = n > 0 && (fds[i].revents & (POLLIN | POLLERR));
  return n;
}

}  // namespace qde::platform
