#include "platform/tied_child.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qde::platform {
namespace {

// Set only around start() on the thread that calls it. A fork handler is the
// one place to act between fork and exec when the fork is someone else's
// (the toolkit's process start); the child inherits these values.
thread_local bool tie_next_fork = false;
thread_local pid_t tying_parent = 0;

// Runs in the new child, before fork returns there: async-signal-safe calls only.
void TieToParent() {
  if (!tie_next_fork) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before the wish was made; then nobody would send it.
  if (getppid() != tying_parent) _exit(127);
}

}  // namespace

long start_tied_child(const std::function<long()>& start) {
  static const bool hooked = pthread_atfork(nullptr, nullptr, TieToParent) == 0;
  tie_next_fork = hooked;
  tying_parent = getpid();
  const long pid = start();
  tie_next_fork = false;
  return pid;
}

}  // namespace qde::platform
