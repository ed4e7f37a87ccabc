#pragma once
// Child processes that do not outlive this program, however it ends.
#include <functional>

namespace qde::platform {

// Calls start, which starts one child process on this thread and returns its
// process id (0 when it could not), so that the child ends when this process
// does, even when this process is killed. Linux: the child is sent SIGKILL
// when its parent dies; the kernel drops that wish when the child's program
// runs with privileges of its own (an installed qdeflash with its capability,
// started by a user other than root), which is why qdeflash also stops by
// itself once its output has no reader. Windows: the child joins a job that
// ends with this process.
long start_tied_child(const std::function<long()>& start);

}  // namespace qde::platform
