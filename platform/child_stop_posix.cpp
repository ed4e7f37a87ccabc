#include "platform/child_stop.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

namespace qde::platform {

namespace {

// Sleeps in short steps until every child has ended or the time is up.
bool wait_all_ended(const std::vector<ProcessId>& pids, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool all = true;
    for (ProcessId pid : pids) all = all && child_has_ended(pid);
    if (all) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    const timespec step{0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
}

}  // namespace

bool child_has_ended(ProcessId pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie for its owner to reap.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // already reaped, or not ours: nothing left to wait for
  }
  return info.si_pid == static_cast<pid_t>(pid);
}

ChildStopResult stop_children(const std::vector<ProcessId>& pids, std::chrono::milliseconds grace) {
  std::vector<ProcessId> running;
  for (ProcessId pid : pids) {
    if (pid > 0 && !child_has_ended(pid)) running.push_back(pid);
  }
  for (ProcessId pid : running) kill(static_cast<pid_t>(pid), SIGINT);
  wait_all_ended(running, grace);

  ChildStopResult result;
  for (ProcessId pid : running) {
    if (child_has_ended(pid)) {
      result.interrupted.push_back(pid);
    } else {
      kill(static_cast<pid_t>(pid), SIGKILL);
      result.killed.push_back(pid);
    }
  }
  wait_all_ended(result.killed, grace);
  return result;
}

}  // namespace qde::platform
