/*
 * Sends one UDP datagram with sendmsg on Linux and can fix its source address. The destination
 * goes in msg_name and the payload in a single iovec. When the source is not the wildcard, an
 * IP_PKTINFO control message carries it in ipi_spec_dst, and the kernel uses that as the
 * datagram's source.
 */
#include "platform/udp_send_from.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace qde::platform {

long send_from(const UdpSocket& socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to,
               const net::Ipv4& source) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(to.port);
  std::memcpy(&sa.sin_addr, to.ip.data(), 4);
  iovec iov{const_cast<std::uint8_t*>(data), size};
  msghdr msg{};
  msg.msg_name = &sa;
  msg.msg_namelen = sizeof sa;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Sized and aligned for exactly one in_pktinfo message; unused when no source is chosen.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  if (source != net::kAnyAddress) {
    msg.msg_control = control;
    // Must be set before CMSG_FIRSTHDR, which gives null when the control length is too short for
    // a header.
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    // ipi_ifindex stays 0, so routing still picks the outgoing interface; only the source address
    // is fixed.
    in_pktinfo info{};
    std::memcpy(&info.ipi_spec_dst.s_addr, source.data(), 4);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
  }
  // No retry on EINTR here: an interrupted send returns -1 like any other failure.
  return static_cast<long>(sendmsg(static_cast<int>(socket.handle()), &msg, 0));
}

}  // namespace qde::platform
