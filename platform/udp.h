#pragma once
// IPv4 UDP sockets, the few calls the flash utility and the simulator need.
// One implementation per platform is chosen at build time (udp_posix.cpp,
// udp_winsock.cpp); callers see only these functions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net/address.h"

namespace qde::platform {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Starts and stops the platform's socket layer (nothing to do on POSIX).
bool net_start();
void net_stop();

// Creates a UDP socket with the given broadcast permission and, if asked,
// binds it to local:port. On failure returns kNoSocket and, if error is
// given, one line naming the port and the reason (with a hint when the port
// is privileged).
Socket udp_open(const net::Ipv4& local, std::uint16_t port, bool broadcast, bool bind,
                std::string* error = nullptr);

// A broadcast socket that lives on the interface holding `local`: it receives
// datagrams sent to 255.255.255.255:port there (when bound) and its own
// broadcasts leave through that interface, whatever the routing table says.
Socket udp_open_on_interface(const net::Ipv4& local, std::uint16_t port, bool bind,
                             std::string* error = nullptr);

void udp_close(Socket s);

// Returns the bytes sent, or -1.
long udp_send(Socket s, const std::uint8_t* data, std::size_t size, const net::Endpoint& to);
// Reads one datagram (truncated to capacity); returns its length or -1.
long udp_receive(Socket s, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from);

// Waits until one of the sockets has a datagram to read, at most timeout_ms.
// Returns the number of ready sockets (ready[i] set for each), 0 on time-out,
// -1 when the wait itself failed (for example interrupted by a signal).
int wait_readable(const Socket* sockets, bool* ready, std::size_t count, int timeout_ms);

}  // namespace qde::platform
