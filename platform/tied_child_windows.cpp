#include "platform/tied_child.h"

#include <windows.h>

namespace qde::platform {
namespace {

// A job that kills its processes when its last handle closes. This process
// holds the only handle until it ends, however it ends.
HANDLE KillOnCloseJob() {
  static const HANDLE job = [] {
    const HANDLE j = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(j);
      return HANDLE{};
    }
    return j;
  }();
  return job;
}

}  // namespace

long start_tied_child(const std::function<long()>& start) {
  const long pid = start();
  const HANDLE job = KillOnCloseJob();
  if (pid == 0 || !job) return pid;
  const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (child) {
    AssignProcessToJobObject(job, child);
    CloseHandle(child);
  }
  return pid;
}

}  // namespace qde::platform
