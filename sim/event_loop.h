#pragma once
// A small single-threaded event loop for qdesim: file descriptors watched
// with poll(), one-shot timers, and SIGINT/SIGTERM, which end the run.
// Callbacks may add or remove watches and timers, and stop the loop.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace qde::sim {

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;
  // Called with the poll() revents (POLLIN, POLLOUT, POLLHUP, POLLERR ...).
  using FdCallback = std::function<void(short revents)>;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Watches fd for the poll events given (POLLIN, POLLOUT); replaces an
  // earlier watch of the same fd. The loop never closes fds.
  void watch(int fd, short events, FdCallback callback);
  void watch_readable(int fd, std::function<void()> callback);
  void unwatch(int fd);

  // Runs callback once, after delay.
  TimerId after(std::chrono::milliseconds delay, std::function<void()> callback);
  void cancel(TimerId id);

  // Runs until stop(); returns the status given to stop(). SIGINT or SIGTERM
  // stop the loop with 128 + the signal number.
  int run();
  void stop(int status);
  bool stopping() const { return stopping_; }

 private:
  struct Watch {
    short events;
    FdCallback callback;
    std::uint64_t serial;  // tells a watch from a later one on a reused fd
  };
  struct Timer {
    Clock::time_point due;
    std::function<void()> callback;
  };

  int poll_timeout_ms() const;
  void run_due_timers();

  std::map<int, Watch> watches_;
  std::map<TimerId, Timer> timers_;
  TimerId next_timer_ = 1;
  std::uint64_t next_serial_ = 1;
  bool stopping_ = false;
  int status_ = 0;
  int signal_pipe_[2] = {-1, -1};
};

}  // namespace qde::sim
