/*
 * Builds the bind failure message from the port, the address and the strerror text. It then adds a
 * hint for permission refused below port 1024, a port in use, or an address no interface has.
 * EACCES at port 1024 or above gets no hint.
 */
#include "platform/bind_error.h"

#include <cerrno>
#include <cstring>

namespace qde::platform {

std::string bind_error_text(const net::Ipv4& local, std::uint16_t port, int error_code) {
  std::string text = "cannot bind UDP port " + std::to_string(port) + " on " + net::to_string(local) +
                     ": " + std::strerror(error_code);
  if ((error_code == EACCES || error_code == EPERM) && port < 1024)
    text += " (ports below 1024 need root or the cap_net_bind_service capability, "
            "for example: setcap cap_net_bind_service=ep <program>)";
  else if (error_code == EADDRINUSE)
    text += " (another program on this host, such as a DHCP or TFTP server, holds the port)";
  else if (error_code == EADDRNOTAVAIL)
    text += " (no interface of this host has that address)";
  return text;
}

}  // namespace qde::platform
