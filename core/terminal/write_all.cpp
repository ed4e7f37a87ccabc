/*
 * Pushes a whole buffer through a WriteChannel in pieces. Each write_some takes what fits, then
 * wait_writable waits for room. One deadline, fixed at the start, bounds the whole call rather
 * than each wait.
 */
#include "core/terminal/write_all.h"

namespace qde::terminal {

WriteResult write_all(const std::uint8_t* data, std::size_t n, const WriteChannel& channel,
                      std::chrono::milliseconds limit, std::size_t* written) {
  using namespace std::chrono;
  const auto deadline = channel.now() + limit;
  std::size_t done = 0;
  WriteResult result = WriteResult::Complete;
  while (done < n) {
    const long taken = channel.write_some(data + done, n - done);
    if (taken < 0) {
      result = WriteResult::Broken;
      break;
    }
    done += static_cast<std::size_t>(taken);
    if (done == n) break;
    const auto left = duration_cast<milliseconds>(deadline - channel.now());
    // A deadline already passed counts as a timeout without waiting; with n of 0 the loop never
    // runs and Complete is returned.
    if (left.count() <= 0 || !channel.wait_writable(left)) {
      result = WriteResult::TimedOut;
      break;
    }
  }
  if (written) *written = done;
  return result;
}

}  // namespace qde::terminal
