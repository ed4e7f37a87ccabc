/*
 * Waits with poll for one socket to accept more data, up to limit. The result is true only when
 * poll finds the socket ready in time and POLLOUT is among the events it returns, so an error or
 * hang-up without POLLOUT gives false.
 */
#include "platform/wait_writable.h"

#include <poll.h>

namespace qde::platform {

bool wait_writable(Socket s, std::chrono::milliseconds limit) {
  pollfd p{static_cast<int>(s), POLLOUT, 0};
  return ::poll(&p, 1, static_cast<int>(limit.count())) > 0 && (p.revents & POLLOUT);
}

}  // namespace qde::platform
