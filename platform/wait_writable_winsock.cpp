/*
 * Waits up to limit for one Winsock socket to become writable, splitting the milliseconds for
 * select (1500 ms gives 1 s and 500000 µs); a timeout or an error gives false.
 */
#include "platform/wait_writable.h"

#include <winsock2.h>

namespace qde::platform {

bool wait_writable(Socket s, std::chrono::milliseconds limit) {
  const SOCKET handle = static_cast<SOCKET>(s);
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(handle, &writable);
  const long ms = static_cast<long>(limit.count());
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return select(0, nullptr, &writable, nullptr, &tv) > 0 && FD_ISSET(handle, &writable);
}

}  // namespace qde::platform
