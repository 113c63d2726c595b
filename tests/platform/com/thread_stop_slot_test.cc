#include "platform/com/thread_stop_slot.h"

#include <poll.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/wake_fd.h"

namespace kestrum {
namespace {

// A pipe whose read end a test makes readable by writing a byte.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    close(fds[0]);
    close(fds[1]);
  }
  void Fill() { EXPECT_EQ(write(fds[1], "x", 1), 1); }
};

TEST(ThreadStopSlot, AThreadWithoutAStopDescriptorIsNeverAskedToStop) {
  EXPECT_EQ(ThreadStopFd(), -1);
  EXPECT_FALSE(ThreadStopRequested());
  EXPECT_EQ(WaitForStopOr(-1, 0, 20), StopWait::kTimedOut);
}

// The scope hands the descriptor to its own thread only, and puts the
// previous one back.
TEST(ThreadStopSlot, TheScopeSetsTheCallingThreadsSlotOnly) {
  WakeFd outer, inner;
  ThreadStopScope a(outer.fd());
  {
    ThreadStopScope b(inner.fd());
    EXPECT_EQ(ThreadStopFd(), inner.fd());
    int seen = 0;
    std::thread([&] { seen = ThreadStopFd(); }).join();
    EXPECT_EQ(seen, -1);
  }
  EXPECT_EQ(ThreadStopFd(), outer.fd());
}

TEST(ThreadStopSlot, WaitAnswersWhatItSawFirst) {
  struct Case {
    const char* name;
    bool stopSet;
    bool fdReady;
    int timeoutMs;
    StopWait expected;
  };
  const Case cases[] = {
      {"nothing happens", false, false, 30, StopWait::kTimedOut},
      {"zero time-out", false, false, 0, StopWait::kTimedOut},
      {"descriptor ready", false, true, -1, StopWait::kReady},
      {"stop requested", true, false, -1, StopWait::kStopRequested},
      {"a pending stop goes first", true, true, -1, StopWait::kStopRequested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WakeFd stop;
    Pipe p;
    ThreadStopScope scope(stop.fd());
    if (c.stopSet) stop.Set();
    if (c.fdReady) p.Fill();
    EXPECT_EQ(ThreadStopRequested(), c.stopSet);
    EXPECT_EQ(WaitForStopOr(p.fds[0], POLLIN, c.timeoutMs), c.expected);
  }
}

// A stop requested from another thread ends a wait without limit, also a
// pure pause with no descriptor of its own; clearing it lets waits run again.
TEST(ThreadStopSlot, AStopFromAnotherThreadEndsAnEndlessWait) {
  WakeFd stop;
  ThreadStopScope scope(stop.fd());
  for (int fd : {-1, 0}) {
    Pipe p;
    std::thread requester([&] {
      usleep(50 * 1000);
      stop.Set();
    });
    EXPECT_EQ(WaitForStopOr(fd < 0 ? -1 : p.fds[0], POLLIN, -1), StopWait::kStopRequested);
    requester.join();
    stop.Clear();
    EXPECT_FALSE(ThreadStopRequested());
  }
}

}  // namespace
}  // namespace kestrum
