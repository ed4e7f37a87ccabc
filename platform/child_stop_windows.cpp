// Windows has no SIGINT for another process. Ctrl+C and Ctrl+Break reach only
// the processes attached to the sender's console, and the manager is a window
// program with none, so each child is ended with TerminateProcess at once.
// Windows then closes the child's sockets itself: qdeflash.exe's UDP ports 67
// and 69 are free again as soon as the process is gone, and a UDP transfer
// cut short leaves nothing to finish or flush.
#include <windows.h>

#include <memory>

#include "platform/child_stop.h"

namespace qde::platform {
namespace {

// The exit status Windows gives a console program ended by Ctrl+C.
constexpr UINT kStoppedStatus = 0xC000013A;

// An owned process handle, closed on every path.
class ProcessHandle {
 public:
  ProcessHandle(ProcessId pid, DWORD access) : h_(OpenProcess(access, FALSE, static_cast<DWORD>(pid))) {}
  ~ProcessHandle() {
    if (h_) CloseHandle(h_);
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

bool child_has_ended(ProcessId pid) {
  const ProcessHandle process(pid, SYNCHRONIZE);
  if (!process.get()) return true;  // gone, or not ours: nothing left to wait for
  return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

ChildStopResult stop_children(const std::vector<ProcessId>& pids, std::chrono::milliseconds grace) {
  ChildStopResult result;
  std::vector<std::unique_ptr<ProcessHandle>> ending;
  for (ProcessId pid : pids) {
    if (pid <= 0) continue;
    auto process = std::make_unique<ProcessHandle>(pid, SYNCHRONIZE | PROCESS_TERMINATE);
    if (!process->get() || WaitForSingleObject(process->get(), 0) == WAIT_OBJECT_0 ||
        !TerminateProcess(process->get(), kStoppedStatus))
      continue;
    result.killed.push_back(pid);
    ending.push_back(std::move(process));
  }
  // Termination completes asynchronously: wait until the children are really gone.
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (const auto& process : ending) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    WaitForSingleObject(process->get(), static_cast<DWORD>(left.count() > 0 ? left.count() : 0));
  }
  return result;
}

}  // namespace qde::platform
