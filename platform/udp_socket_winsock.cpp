// Winsock 2.2. Socket handles are SOCKETs; INVALID_SOCKET is kNoSocket.
// select() watches as many sockets as an fd_set holds: 64 unless raised
// here, and qdeflash watches one per device of a batch besides its own three.
#define FD_SETSIZE 1024
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "platform/bind_error.h"
#include "platform/udp_socket.h"

namespace qde::platform {
namespace {

// Port in network byte order, address bytes copied in their stored order.
sockaddr_in to_sockaddr(const net::Ipv4& ip, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  std::memcpy(&sa.sin_addr, ip.data(), 4);
  return sa;
}

// Socket is an integer as wide as a pointer, so it holds a SOCKET and casts back without loss.
SOCKET handle_of(Socket s) { return static_cast<SOCKET>(s); }

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Winsock socket calls report their errors through WSAGetLastError, not errno, so the number goes
// into the text.
std::string winsock_error(const char* what) {
  return std::string(what) + ": Winsock error " + std::to_string(WSAGetLastError());
}

// Winsock's setsockopt takes a char pointer, so the BOOL is passed through one.
bool set_flag(SOCKET s, int option, bool on, const char* what, std::string* error) {
  const BOOL value = on ? TRUE : FALSE;
  if (setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) == 0) return true;
  set_error(error, winsock_error((std::string("cannot set the ") + what + " option").c_str()));
  return false;
}

}  // namespace

bool net_start() {
  WSADATA data;
  // Asks for Winsock 2.2; Winsock counts its starts, so each successful start pairs with one
  // net_stop.
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void net_stop() { WSACleanup(); }

UdpSocket UdpSocket::bound(const net::Ipv4& local, std::uint16_t port, UdpOptions options,
                           std::string* error) {
  UdpSocket s = opened(options, error);
  if (!s.is_open()) return s;
  sockaddr_in sa = to_sockaddr(local, port);
  // The code comes from WSAGetLastError, and bind_error_text turns it into the same one-line form
  // used on POSIX.
  if (::bind(handle_of(s.handle_), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    set_error(error, bind_error_text(local, port, WSAGetLastError()));
    s.close();
  }
  return s;
}

// Windows delivers broadcasts to a socket bound to the interface's own
// address, and sends its broadcasts out of that interface.
UdpSocket UdpSocket::on_interface(const net::Ipv4& local, std::uint16_t port, bool bind,
                                  std::string* error) {
  const UdpOptions broadcast{true, false};
  // Without bind, the socket is only created with broadcast on, and local is not used.
  return bind ? bound(local, port, broadcast, error) : opened(broadcast, error);
}

UdpSocket UdpSocket::opened(UdpOptions options, std::string* error) {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    set_error(error, winsock_error("cannot create a UDP socket"));
    return {};
  }
  // Wrapped at once, so a failed option closes it through the object.
  UdpSocket owned(static_cast<Socket>(s));
  if (!set_flag(s, SO_BROADCAST, options.broadcast, "broadcast", error) ||
      (options.reuse_address && !set_flag(s, SO_REUSEADDR, true, "reuse-address", error)))
    owned.close();
  return owned;
}

void UdpSocket::close() {
  // closesocket, not close: a SOCKET is not a C runtime descriptor.
  if (handle_ != kNoSocket) closesocket(handle_of(release()));
}

bool UdpSocket::join_group(const net::Ipv4& group, std::string* error) {
  // The interface field stays zero, so the system picks the interface for the group.
  ip_mreq join{};
  std::memcpy(&join.imr_multiaddr, group.data(), 4);
  if (setsockopt(handle_of(handle_), IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&join),
                 sizeof join) == 0)
    return true;
  set_error(error, winsock_error(("cannot join the multicast group " + net::to_string(group)).c_str()));
  return false;
}

long UdpSocket::send(const std::uint8_t* data, std::size_t size, const net::Endpoint& to) const {
  sockaddr_in sa = to_sockaddr(to.ip, to.port);
  // Winsock takes the length as int.
  return sendto(handle_of(handle_), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

long UdpSocket::receive(std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) const {
  sockaddr_in sa{};
  int len = sizeof sa;
  const int n = recvfrom(handle_of(handle_), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0,
                         reinterpret_cast<sockaddr*>(&sa), &len);
  // A datagram larger than the buffer fails with WSAEMSGSIZE, yet its sender
  // is filled in and its first bytes are in the buffer: keep them, as POSIX does.
  const bool truncated = n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE;
  // Any other error is a failed read and leaves from untouched.
  if (n == SOCKET_ERROR && !truncated) return -1;
  if (from) {
    std::memcpy(from->ip.data(), &sa.sin_addr, 4);
    from->port = ntohs(sa.sin_port);
  }
  // A truncated datagram fills the buffer, so its length is reported as capacity.
  return truncated ? static_cast<long>(capacity) : n;
}

int wait_readable(const UdpSocket* sockets, bool* ready, std::size_t count, int timeout_ms) {
  // FD_SETSIZE is raised at the top of this file, so the set holds up to 1024 sockets.
  fd_set set;
  FD_ZERO(&set);
  for (std::size_t i = 0; i < count; ++i)
    if (sockets[i].is_open()) FD_SET(handle_of(sockets[i].handle()), &set);
  // Splits the milliseconds: 1500 ms becomes 1 s and 500000 µs.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  // Winsock ignores select's first argument, so 0 is passed.
  const int n = select(0, &set, nullptr, nullptr, &tv);
  for (std::size_t i = 0; i < count; ++i)
    ready[i] = n > 0 && sockets[i].is_open() && FD_ISSET(handle_of(sockets[i].handle()), &set);
  // Failure is given as -1, as the POSIX version gives it.
  return n == SOCKET_ERROR ? -1 : n;
}

}  // namespace qde::platform
