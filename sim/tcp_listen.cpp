/*
 * Opens non-blocking IPv4 TCP listeners and reads back the address and port a socket ended up
 * bound to. tcp_listen runs first, and local_port and local_address then ask the kernel through
 * getsockname, which matters when port 0 let the kernel pick the port.
 */
#include "sim/tcp_listen.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qde::sim {
namespace {

bool local_name(int fd, sockaddr_in* sa) {
  socklen_t len = sizeof *sa;
  // Fails when getsockname fails and also when the socket is not an IPv4 one, so both callers fall
  // back to zero.
  return getsockname(fd, reinterpret_cast<sockaddr*>(sa), &len) == 0 && sa->sin_family == AF_INET;
}

}  // namespace

int tcp_listen(std::uint16_t port, std::string* error, const net::Ipv4& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("cannot create a TCP socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // restart at once after a stop
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  // Copied byte for byte, the same layout that local_address copies back out of sin_addr.
  std::memcpy(&sa.sin_addr, address.data(), 4);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
    // errno is saved at once, so the message and the privileged-port test both see the failing
    // call's code whatever runs in between.
    const int e = errno;
    *error = "cannot listen on TCP port " + std::to_string(port) + ": " + std::strerror(e);
    if ((e == EACCES || e == EPERM) && port < 1024)
      *error += " (ports below 1024 need root or the cap_net_bind_service capability)";
    close(fd);
    return -1;
  }
  return fd;
}

std::uint16_t local_port(int fd) {
  sockaddr_in sa{};
  return local_name(fd, &sa) ? ntohs(sa.sin_port) : 0;
}

net::Ipv4 local_address(int fd) {
  sockaddr_in sa{};
  net::Ipv4 ip{};
  if (local_name(fd, &sa)) std::memcpy(ip.data(), &sa.sin_addr, 4);
  return ip;
}

}  // namespace qde::sim
