#include <poll.h>
#include <unistd.h>

#include "platform/output_reader.h"

namespace qde::platform {

bool standard_output_abandoned() {
  // Asking for no event still reports an error (no reader left) and a hang-up.
  pollfd out{STDOUT_FILENO, 0, 0};
  return poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}

}  // namespace qde::platform
