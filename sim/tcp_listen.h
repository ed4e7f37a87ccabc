#pragma once
// A non-blocking TCP listening socket for qdesim's servers.
#include <cstdint>
#include <string>

#include "core/net/address.h"

namespace qde::sim {

// Listens on address:port (port 0: a free one); returns the descriptor, or -1
// after setting *error to one line naming the port and the reason.
int tcp_listen(std::uint16_t port, std::string* error, const net::Ipv4& address = net::kAnyAddress);

// The local port and address a socket is bound to (0 / 0.0.0.0 on failure).
std::uint16_t local_port(int fd);
net::Ipv4 local_address(int fd);

}  // namespace qde::sim
