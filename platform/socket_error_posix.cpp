/*
 * Turns errno, as the calling thread's last failed socket call left it, into the C library's
 * message text.
 */
#include <cerrno>
#include <cstring>

#include "platform/socket_error.h"

namespace qde::platform {

std::string last_socket_error() { return std::strerror(errno); }

}  // namespace qde::platform
