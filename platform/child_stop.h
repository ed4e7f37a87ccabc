#pragma once
// Ending the flash children when the manager closes. qdeflash never ends by
// itself while no device answers, and a left-over one would go on
// broadcasting and holding ports 67 and 69. SIGINT is its clean way out
// (sockets closed, status 2); whatever ignores it is killed. Windows has no
// signal that a window program can send a console child: there each child is
// terminated at once and counts as killed (child_stop_windows.cpp).
#include <chrono>
#include <vector>

namespace qde::platform {

using ProcessId = long;  // as the toolkit's process class reports it

struct ChildStopResult {
  std::vector<ProcessId> interrupted;  // ended within the grace time after SIGINT
  std::vector<ProcessId> killed;       // still running after it: sent SIGKILL
};

// Sends SIGINT to each child, waits up to `grace` for all of them to end, then
// sends SIGKILL to the rest and waits (up to `grace` again) until they are
// gone. The children are not reaped: their owner's own waitpid still gets
// each exit status. pids must be children of the calling process; pids of 0
// or below are passed over.
ChildStopResult stop_children(const std::vector<ProcessId>& pids, std::chrono::milliseconds grace);

// True once the child has ended (a zombie counts as ended); it stays unreaped.
bool child_has_ended(ProcessId pid);

}  // namespace qde::platform
