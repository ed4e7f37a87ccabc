#include "platform/child_stop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using namespace qde::platform;

namespace {

using namespace std::chrono_literals;

// Starts `sh -c script` and returns once the script has printed "ready", so
// its signal dispositions are in place before the test signals it.
pid_t start_shell(const std::string& script) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char c;
  while (out.find("ready") == std::string::npos && read(fds[0], &c, 1) == 1) out += c;
  close(fds[0]);
  return pid;
}

int reap(pid_t pid) {
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid) << "the child was reaped by someone else";
  return status;
}

const char* const kStopsOnInterrupt = "trap 'exit 2' INT; echo ready; while :; do sleep 0.01; done";
const char* const kIgnoresInterrupt = "trap '' INT; echo ready; exec sleep 30";

TEST(StopChildren, InterruptIsTheCleanWayOut) {
  const pid_t pid = start_shell(kStopsOnInterrupt);
  ASSERT_GT(pid, 0);
  const ChildStopResult r = stop_children({pid}, 30s);  // returns as soon as it has ended
  EXPECT_EQ(r.interrupted, std::vector<ProcessId>{pid});
  EXPECT_TRUE(r.killed.empty());
  const int status = reap(pid);  // left for its owner to reap, with its own status
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST(StopChildren, AChildThatIgnoresTheInterruptIsKilled) {
  const pid_t stubborn = start_shell(kIgnoresInterrupt);
  const pid_t polite = start_shell(kStopsOnInterrupt);
  ASSERT_GT(stubborn, 0);
  ASSERT_GT(polite, 0);
  const ChildStopResult r = stop_children({stubborn, polite}, 500ms);
  EXPECT_EQ(r.killed, std::vector<ProcessId>{stubborn});
  EXPECT_TRUE(child_has_ended(stubborn));
  const int status = reap(stubborn);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // The well-behaved one had only the grace time; a slow machine may not let
  // it finish its trap in time, but it is gone either way.
  EXPECT_TRUE(child_has_ended(polite));
  reap(polite);
}

TEST(StopChildren, EndedChildrenAndInvalidIdsArePassedOver) {
  const pid_t done = start_shell("echo ready");
  ASSERT_GT(done, 0);
  while (!child_has_ended(done)) usleep(1000);
  const ChildStopResult r = stop_children({done, 0, -1}, 30s);
  EXPECT_TRUE(r.interrupted.empty());
  EXPECT_TRUE(r.killed.empty());
  EXPECT_TRUE(WIFEXITED(reap(done)));
  EXPECT_TRUE(child_has_ended(done));  // reaped now: nothing left to wait for
}

}  // namespace
