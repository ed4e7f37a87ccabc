#pragma once
// The system's socket handle, as the platform functions take it: a file
// descriptor on POSIX, a SOCKET on Windows.
#include <cstdint>

namespace qde::platform {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

}  // namespace qde::platform
