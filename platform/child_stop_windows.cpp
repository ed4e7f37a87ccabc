// Windows has no SIGINT for another process: a console child in a process
// group of its own gets CTRL_BREAK_EVENT, which qdeflash's console handler
// takes as its interrupt; whatever is still running after the grace time is
// terminated. The process handles are opened only to wait on and end them.
#include <windows.h>

#include "platform/child_stop.h"

namespace qde::platform {
namespace {

// An owned process handle, closed on every path.
class ProcessHandle {
 public:
  explicit ProcessHandle(ProcessId pid)
      : h_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {}
  ~ProcessHandle() {
    if (h_) CloseHandle(h_);
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool wait_all_ended(const std::vector<ProcessId>& pids, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool all = true;
    for (ProcessId pid : pids) all = all && child_has_ended(pid);
    if (all) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(10);
  }
}

}  // namespace

bool child_has_ended(ProcessId pid) {
  const ProcessHandle process(pid);
  if (!process.get()) return true;  // gone, or not ours: nothing left to wait for
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

ChildStopResult stop_children(const std::vector<ProcessId>& pids, std::chrono::milliseconds grace) {
  std::vector<ProcessId> running;
  for (ProcessId pid : pids) {
    if (pid > 0 && !child_has_ended(pid)) running.push_back(pid);
  }
  for (ProcessId pid : running) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(pid));
  wait_all_ended(running, grace);

  ChildStopResult result;
  for (ProcessId pid : running) {
    if (child_has_ended(pid)) {
      result.interrupted.push_back(pid);
    } else {
      const ProcessHandle process(pid);
      if (process.get()) TerminateProcess(process.get(), 1);
      result.killed.push_back(pid);
    }
  }
  wait_all_ended(result.killed, grace);
  return result;
}

}  // namespace qde::platform
