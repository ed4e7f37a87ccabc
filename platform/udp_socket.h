#pragma once
// IPv4 UDP sockets that close themselves. One implementation per platform is
// chosen at build time (udp_socket_posix.cpp, udp_socket_winsock.cpp);
// callers see only this class.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net/address.h"
#include "platform/socket_handle.h"

namespace qde::platform {

// Starts and stops the platform's socket layer (nothing to do on POSIX).
bool net_start();
void net_stop();

struct UdpOptions {
  bool broadcast = false;      // may send to broadcast addresses
  bool reuse_address = false;  // shares its port with other sockets bound to it
};

class UdpSocket {
 public:
  UdpSocket() = default;  // holds no socket
  ~UdpSocket() { close(); }
  UdpSocket(UdpSocket&& other) noexcept : handle_(other.release()) {}
  UdpSocket& operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.release();
    }
    return *this;
  }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // A socket bound to local:port (port 0: a free one). On failure it holds no
  // socket and error, if given, is one line naming the port and the reason
  // (with a hint when the port is privileged).
  static UdpSocket bound(const net::Ipv4& local, std::uint16_t port, UdpOptions options,
                         std::string* error = nullptr);

  // A broadcast socket that lives on the interface holding `local`: it
  // receives datagrams sent to 255.255.255.255:port there (when bound) and its
  // own broadcasts leave through that interface, whatever the routing table says.
  static UdpSocket on_interface(const net::Ipv4& local, std::uint16_t port, bool bind,
                                std::string* error = nullptr);

  bool is_open() const { return handle_ != kNoSocket; }
  Socket handle() const { return handle_; }
  void close();

  // Receives what is sent to the multicast group on the default interface.
  bool join_group(const net::Ipv4& group, std::string* error = nullptr);

  // Returns the bytes sent, or -1.
  long send(const std::uint8_t* data, std::size_t size, const net::Endpoint& to) const;
  // Reads one datagram once the socket is readable (truncated to capacity,
  // from filled either way); returns its length, or -1 when the read failed.
  long receive(std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) const;

 private:
  explicit UdpSocket(Socket handle) : handle_(handle) {}
  static UdpSocket opened(UdpOptions options, std::string* error);  // created, not bound
  Socket release() {
    const Socket s = handle_;
    handle_ = kNoSocket;
    return s;
  }

  Socket handle_ = kNoSocket;
};

// Waits until one of the sockets has a datagram to read, at most timeout_ms;
// an entry that holds no socket is passed over (never ready). Returns the
// number of ready sockets (ready[i] set for each), 0 on time-out, -1 when the
// wait itself failed (for example interrupted by a signal).
int wait_readable(const UdpSocket* sockets, bool* ready, std::size_t count, int timeout_ms);

}  // namespace qde::platform
