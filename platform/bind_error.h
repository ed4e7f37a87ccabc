#pragma once
// One line explaining why a socket could not take its local address and port,
// with the remedy when the port is a privileged one.
#include <cstdint>
#include <string>

#include "core/net/address.h"

namespace qde::platform {

std::string bind_error_text(const net::Ipv4& local, std::uint16_t port, int error_code);

}  // namespace qde::platform
