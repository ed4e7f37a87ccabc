// Winsock 2.2. Socket handles are SOCKETs; INVALID_SOCKET is kNoSocket.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <vector>

#include "platform/bind_error.h"
#include "platform/udp.h"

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

// Turns the neutral handle back into a Winsock SOCKET.
SOCKET handle(Socket s) { return static_cast<SOCKET>(s); }

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool net_start() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void net_stop() { WSACleanup(); }

// Each failure after creation closes the socket before returning kNoSocket, so the caller never
// has a failed socket to close.
Socket udp_open(const net::Ipv4& local, std::uint16_t port, bool broadcast, bool bind, std::string* error) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    set_error(error, "cannot create a UDP socket: Winsock error " + std::to_string(WSAGetLastError()));
    return kNoSocket;
  }
  // Broadcast permission is set explicitly, on or off.
  BOOL on = broadcast ? TRUE : FALSE;
  if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    set_error(error, "cannot set the broadcast option: Winsock error " + std::to_string(WSAGetLastError()));
    closesocket(s);
    return kNoSocket;
  }
  // Without bind, local and port are not used.
  if (bind) {
    sockaddr_in sa = to_sockaddr(local, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      set_error(error, bind_error_text(local, port, WSAGetLastError()));
      closesocket(s);
      return kNoSocket;
    }
  }
  return static_cast<Socket>(s);
}

// Windows delivers broadcasts to a socket bound to the interface's own
// address, and sends its broadcasts out of that interface.
Socket udp_open_on_interface(const net::Ipv4& local, std::uint16_t port, bool bind, std::string* error) {
  // Broadcast is always on; binding to local's own address is what puts the socket on that
  // interface.
  return udp_open(local, port, true, bind, error);
}

void udp_close(Socket s) {
  // kNoSocket is skipped, so closing a socket that never opened does nothing.
  if (s != kNoSocket) closesocket(handle(s));
}

long udp_send(Socket s, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) {
  sockaddr_in sa = to_sockaddr(to.ip, to.port);
  return sendto(handle(s), reinterpret_cast<const char*>(data), static_cast<int>(size), 0,
                reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

long udp_receive(Socket s, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) {
  sockaddr_in sa{};
  int len = sizeof sa;
  const int n = recvfrom(handle(s), reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0,
                         reinterpret_cast<sockaddr*>(&sa), &len);
  // WSAEMSGSIZE means the datagram was larger than capacity; its first capacity bytes are in the
  // buffer.
  if (n == SOCKET_ERROR) {
    // A datagram larger than the buffer arrives truncated, as on POSIX.
    if (WSAGetLastError() != WSAEMSGSIZE) return -1;
    return static_cast<long>(capacity);
  }
  // from is optional; the sender is copied only when asked for.
  if (from) {
    std::memcpy(from->ip.data(), &sa.sin_addr, 4);
    from->port = ntohs(sa.sin_port);
  }
  return n;
}

int wait_readable(const Socket* sockets, bool* ready, std::size_t count, int timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  for (std::size_t i = 0; i < count; ++i) FD_SET(handle(sockets[i]), &set);
  // Splits the milliseconds: 250 ms becomes 0 s and 250000 µs.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int n = select(0, &set, nullptr, nullptr, &tv);
  // After a time-out or a failed wait every entry is false.
  for (std::size_t i = 0; i < count; ++i) ready[i] = n > 0 && FD_ISSET(handle(sockets[i]), &set);
  return n == SOCKET_ERROR ? -1 : n;
}

}  // namespace qde::platform
