// qdesim's event loop: timer order and cancellation, watches removed by an
// earlier callback of the same pass, signals ending the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "sim/event_loop.h"

namespace qde::sim {
namespace {

using namespace std::chrono_literals;

TEST(EventLoop, TimersRunInDueOrderAndCancelledOnesNever) {
  EventLoop loop;
  std::string order;
  // The first timer holds the loop until every other one is due, so they
  // all run in one pass: by due time, not by the order they were armed in.
  loop.after(0ms, [&] {
    order += "a";
    std::this_thread::sleep_for(60ms);
  });
  loop.after(30ms, [&] { order += "c"; });
  const auto cancelled = loop.after(10ms, [&] { order += "x"; });
  loop.after(20ms, [&] {
    order += "b";
    loop.after(0ms, [&] { order += "d"; });  // armed by a timer: runs in a later pass
  });
  loop.after(40ms, [&] { loop.stop(7); });
  loop.cancel(cancelled);
  EXPECT_EQ(loop.run(), 7);
  EXPECT_EQ(order, "abc");
}

TEST(EventLoop, WatchRemovedEarlierInThePassIsNotCalled) {
  EventLoop loop;
  int a[2], b[2];
  ASSERT_EQ(pipe(a), 0);
  ASSERT_EQ(pipe(b), 0);
  ASSERT_EQ(write(a[1], "x", 1), 1);
  ASSERT_EQ(write(b[1], "x", 1), 1);
  int calls = 0;
  // Whichever runs first removes the other, although both are readable.
  loop.watch_readable(a[0], [&] {
    ++calls;
    loop.unwatch(b[0]);
    loop.unwatch(a[0]);
  });
  loop.watch_readable(b[0], [&] {
    ++calls;
    loop.unwatch(a[0]);
    loop.unwatch(b[0]);
  });
  loop.after(50ms, [&] { loop.stop(0); });
  EXPECT_EQ(loop.run(), 0);
  EXPECT_EQ(calls, 1);
  for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

TEST(EventLoop, TerminationSignalEndsTheRun) {
  EventLoop loop;
  loop.after(10ms, [] { kill(getpid(), SIGTERM); });
  loop.after(5s, [&] { loop.stop(0); });
  EXPECT_EQ(loop.run(), 128 + SIGTERM);
}

}  // namespace
}  // namespace qde::sim
