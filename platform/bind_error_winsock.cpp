/*
 * Builds the same message as on POSIX, but with the raw Winsock error number in place of a system
 * text. It adds a hint for an address in use, access denied at any port, or an address no
 * interface holds.
 */
#include <winsock2.h>

#include "platform/bind_error.h"

namespace qde::platform {

std::string bind_error_text(const net::Ipv4& local, std::uint16_t port, int error_code) {
  std::string text = "cannot bind UDP port " + std::to_string(port) + " on " + net::to_string(local) +
                     ": Winsock error " + std::to_string(error_code);
  if (error_code == WSAEADDRINUSE)
    text += " (another program on this computer, such as a DHCP or TFTP server, holds the port)";
  else if (error_code == WSAEACCES)
    text += " (access denied: another program holds the port exclusively, or a firewall refuses it)";
  else if (error_code == WSAEADDRNOTAVAIL)
    text += " (no interface of this computer has that address)";
  return text;
}

}  // namespace qde::platform
