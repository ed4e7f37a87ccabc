#pragma once
// A program started by a test, optionally inside a network namespace, with
// its standard output and error captured as they arrive. The destructor kills
// and reaps a child that is still running, so no test leaves a process behind.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qde::testing {

class Child {
 public:
  // argv[0] is a path or a name looked up on PATH. netns: a namespace name
  // (from NetNs::name()) or empty for the test's own. stdin is /dev/null.
  explicit Child(const std::vector<std::string>& argv, const std::string& netns = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void send_signal(int sig);

  // True once the child has ended (and its output is fully read) within timeout.
  bool wait(std::chrono::milliseconds timeout);
  // True once standard output (or error, if asked) contains text.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout,
                       bool in_stderr = false);

  std::string out() const;
  std::string err() const;
  bool exited() const;       // ended by exit (valid after wait)
  int exit_code() const;     // WEXITSTATUS, or -1 if not exited
  int term_signal() const;   // the signal that ended it, or 0

 private:
  void reader();

  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  std::thread reader_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::string out_, err_;
  bool ended_ = false;
  int status_ = 0;
};

// Runs argv to its end (killing it after timeout) and returns the child for inspection.
struct RunResult {
  bool finished = false;  // false: killed at the time-out
  int exit_code = -1;
  int term_signal = 0;
  std::string out, err;
};
RunResult run_to_end(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                     const std::string& netns = "");

}  // namespace qde::testing
