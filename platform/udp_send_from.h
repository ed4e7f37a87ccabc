#pragma once
// Sending from a chosen local address out of a socket bound to the wildcard,
// so that a host with several addresses answers from the one it was asked on.
#include <cstddef>
#include <cstdint>

#include "core/net/address.h"
#include "platform/udp_socket.h"

namespace qde::platform {

// As UdpSocket::send, with source as the datagram's source address
// (kAnyAddress: the kernel's choice). Returns the bytes sent, or -1.
long send_from(const UdpSocket& socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to,
               const net::Ipv4& source);

}  // namespace qde::platform
