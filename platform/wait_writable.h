#pragma once
// Waiting for room to write on a connected socket that someone else owns
// (the terminal's TCP connection).
#include <chrono>

#include "platform/socket_handle.h"

namespace qde::platform {

// True when the socket can take more data within limit; false on time-out or error.
bool wait_writable(Socket s, std::chrono::milliseconds limit);

}  // namespace qde::platform
