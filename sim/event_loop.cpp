/*
 * Implements the poll loop. Signals become bytes on a self-pipe that is watched like any other fd,
 * and timers sit in a map keyed by increasing id. Each pass polls until the next timer is due,
 * runs the callbacks of ready fds, then runs due timers. A stop from any callback ends the pass
 * early, and run returns its status.
 */
#include "sim/event_loop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

namespace qde::sim {
namespace {

// Read by the signal handler: a type a handler may safely read.
volatile std::sig_atomic_t g_signal_write_fd = -1;

// Only writes the signal number to the pipe; the loop reads it outside the handler. The pipe is
// non-blocking, so a full pipe never blocks the handler.
void on_signal(int sig) {
  const int saved_errno = errno;  // the interrupted code may be about to read it
  const unsigned char byte = static_cast<unsigned char>(sig);
  ssize_t ignored = write(g_signal_write_fd, &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

}  // namespace

EventLoop::EventLoop() {
  // If the pipe cannot be made, SIGINT and SIGTERM keep their default action.
  if (pipe2(signal_pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_signal_write_fd = signal_pipe_[1];
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    watch_readable(signal_pipe_[0], [this] {
      unsigned char sig = 0;
      // SIGTERM (15) stops the loop with 143.
      if (read(signal_pipe_[0], &sig, 1) == 1) stop(128 + sig);
    });
  }
  // A peer that closes a TCP connection must not kill the device.
  signal(SIGPIPE, SIG_IGN);
}

EventLoop::~EventLoop() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  g_signal_write_fd = -1;
  for (int fd : signal_pipe_)
    if (fd >= 0) close(fd);
}

void EventLoop::watch(int fd, short events, FdCallback callback) {
  // Each watch gets a new serial, so a watch replaced during a pass is not called with revents
  // polled for the old one.
  watches_[fd] = Watch{events, std::move(callback), next_serial_++};
}

void EventLoop::watch_readable(int fd, std::function<void()> callback) {
  watch(fd, POLLIN, [cb = std::move(callback)](short) { cb(); });
}

void EventLoop::unwatch(int fd) { watches_.erase(fd); }

EventLoop::TimerId EventLoop::after(std::chrono::milliseconds delay, std::function<void()> callback) {
  const TimerId id = next_timer_++;
  timers_[id] = Timer{Clock::now() + delay, std::move(callback)};
  return id;
}

void EventLoop::cancel(TimerId id) { timers_.erase(id); }

void EventLoop::stop(int status) {
  if (stopping_) return;
  stopping_ = true;
  status_ = status;
}

int EventLoop::poll_timeout_ms() const {
  if (timers_.empty()) return -1;
  auto due = timers_.begin()->second.due;
  // The map is ordered by id, not by due time, so the earliest timer is found by scanning.
  for (const auto& [id, timer] : timers_) due = std::min(due, timer.due);
  // Adding 1 ms rounds the truncated wait up, so poll does not wake just before the timer and
  // spin: 2.4 ms left gives 3. An overdue timer gives a negative value, clamped to 0.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count() + 1;
  return static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX));
}

void EventLoop::run_due_timers() {
  const auto now = Clock::now();
  std::vector<std::pair<Clock::time_point, TimerId>> due;
  for (const auto& [id, timer] : timers_)
    if (timer.due <= now) due.emplace_back(timer.due, id);
  // Ids grow with each after call, so timers with the same due time run in the order they were
  // armed.
  std::sort(due.begin(), due.end());  // by due time, then in the order armed
  for (const auto& [when, id] : due) {
    if (stopping_) return;
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled by an earlier callback
    // The callback is taken out and erased before it runs, so it may arm new timers or cancel
    // others.
    auto callback = std::move(it->second.callback);
    timers_.erase(it);
    callback();
  }
}

int EventLoop::run() {
  while (!stopping_) {
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> serials;
    for (const auto& [fd, w] : watches_) {
      fds.push_back({fd, w.events, 0});
      serials.push_back(w.serial);
    }
    // A poll interrupted by a signal returns -1 with EINTR, and the pass goes on to the timers;
    // any other poll error ends the run with 1.
    const int n = poll(fds.data(), fds.size(), poll_timeout_ms());
    if (n < 0 && errno != EINTR) {
      stop(1);
      break;
    }
    for (std::size_t i = 0; n > 0 && i < fds.size() && !stopping_; ++i) {
      if (fds[i].revents == 0) continue;
      auto it = watches_.find(fds[i].fd);
      if (it == watches_.end() || it->second.serial != serials[i]) continue;  // removed meanwhile
      FdCallback callback = it->second.callback;  // the callback may unwatch itself
      callback(fds[i].revents);
    }
    // Due timers run after the fd callbacks; run_due_timers returns at once if a callback stopped
    // the loop.
    run_due_timers();
  }
  return status_;
}

}  // namespace qde::sim
