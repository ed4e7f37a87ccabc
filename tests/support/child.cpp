/*
 * Starts a program with fork and execvp, optionally moving the child into a named network
 * namespace first, and captures its standard output and error through two pipes. The reader thread
 * started by the constructor drains both pipes into out_ and err_ under mu_ and, once both reach
 * end of file, reaps the child with waitpid and sets ended_; every append and the final status
 * wake cv_. wait and wait_for_output block on cv_, and each accessor copies its state under the
 * same mutex. The destructor kills the child's process group if it has not ended, then joins the
 * reader.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qde::testing {

Child::Child(const std::vector<std::string>& argv, const std::string& netns) {
  int out[2], err[2];
  // Every early return leaves pid_ at -1, so started() is false and the destructor has nothing to
  // kill or join.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  int ns_fd = -1;
  if (!netns.empty()) {
    // The namespace is opened in the parent so that a missing namespace shows up as a child that
    // never started.
    ns_fd = open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (ns_fd < 0) {
      for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
      return;
    }
  }
  // The pointers refer to argv's strings and are built before fork, so the child only calls exec
  // with them.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // Exit code 126 marks a failed namespace join and 127 a failed exec, and run_to_end reports
    // either as the exit code.
    if (ns_fd >= 0 && setns(ns_fd, CLONE_NEWNET) != 0) _exit(126);
    int null_fd = open("/dev/null", O_RDONLY);
    // The pipe ends carry O_CLOEXEC but the dup2 copies do not, so only descriptors 0, 1 and 2
    // survive into the new program.
    dup2(null_fd, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Making the child the leader of its own process group lets the destructor's kill(-pid_) also
    // reach any processes it starts.
    setpgid(0, 0);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must close its write ends: otherwise the pipes never report end of file, the reader
  // never reaches waitpid, and the destructor's join would hang.
  if (ns_fd >= 0) close(ns_fd);
  close(out[1]);
  close(err[1]);
  if (pid_ < 0) {
    close(out[0]);
    close(err[0]);
    return;
  }
  out_fd_ = out[0];
  err_fd_ = err[0];
  reader_ = std::thread([this] { reader(); });
}

Child::~Child() {
  if (pid_ > 0) {
    bool ended;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ended = ended_;
    }
    // The child leads its own process group; take anything it started with it.
    if (!ended) kill(-pid_, SIGKILL);
  }
  if (reader_.joinable()) reader_.join();
}

void Child::reader() {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  int open_fds = 2;
  char buf[4096];
  while (open_fds > 0) {
    // A timeout of -1 blocks until data or a hangup, so the loop ends only when both pipes are
    // closed or poll fails with something other than EINTR.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP or POLLERR without POLLIN still leads to a read, which returns 0 or an error and
      // closes that pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
        continue;
      }
      std::lock_guard<std::mutex> lock(mu_);
      (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(n));
      cv_.notify_all();
    }
  }
  int status = 0;
  // waitpid is retried only on EINTR; on any other error status stays 0.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(mu_);
  status_ = status;
  ended_ = true;
  cv_.notify_all();
}

void Child::send_signal(int sig) {
  std::lock_guard<std::mutex> lock(mu_);
  // Only the child itself is signalled, not its group, and nothing is sent once the reader has
  // recorded the end.
  if (pid_ > 0 && !ended_) kill(pid_, sig);
}

bool Child::wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return ended_; });
}

bool Child::wait_for_output(const std::string& text, std::chrono::milliseconds timeout, bool in_stderr) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate also stops on ended_, so a child that exits without printing the text does not
  // make the caller wait the full timeout. The text is then searched again, so that case returns
  // false.
  return cv_.wait_for(lock, timeout, [&] {
    return (in_stderr ? err_ : out_).find(text) != std::string::npos || ended_;
  }) && (in_stderr ? err_ : out_).find(text) != std::string::npos;
}

std::string Child::out() const {
  std::lock_guard<std::mutex> lock(mu_);
  return out_;
}

std::string Child::err() const {
  std::lock_guard<std::mutex> lock(mu_);
  return err_;
}

bool Child::exited() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ended_ && WIFEXITED(status_);
}

int Child::exit_code() const {
  std::lock_guard<std::mutex> lock(mu_);
  // For example a child ended by SIGKILL gives exit_code -1 and term_signal 9.
  return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int Child::term_signal() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

RunResult run_to_end(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                     const std::string& netns) {
  Child child(argv, netns);
  RunResult r;
  // A child that never started leaves the defaults: finished false, exit_code -1, term_signal 0
  // and empty output.
  if (!child.started()) return r;
  r.finished = child.wait(timeout);
  if (!r.finished) {
    // After the kill, up to 5 more seconds are given for the reader to reap the child; if it still
    // has not ended, the Child destructor kills its whole group.
    child.send_signal(SIGKILL);
    child.wait(std::chrono::seconds(5));
  }
  r.exit_code = child.exit_code();
  r.term_signal = child.term_signal();
  r.out = child.out();
  r.err = child.err();
  return r;
}

}  // namespace qde::testing
