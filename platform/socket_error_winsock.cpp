/*
 * Reports the calling thread's last Winsock error as "Winsock error" and its number, with no text
 * lookup.
 */
#include <winsock2.h>

#include "platform/socket_error.h"

namespace qde::platform {

std::string last_socket_error() { return "Winsock error " + std::to_string(WSAGetLastError()); }

}  // namespace qde::platform
