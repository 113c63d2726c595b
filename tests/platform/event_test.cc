#include "platform/event.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sleep.h"

namespace kestrum {

// A node waits on trigger, stop and wake in this order: when several are set
// the earliest in the list wins and only that one is consumed.
TEST(Event, WaitForAnyAnswersTheFirstSetInTheOrderGiven) {
  Event trigger, stop, wake;
  trigger.Set();
  stop.Set();
  wake.Set();
  EXPECT_EQ(WaitForAny({&trigger, &stop, &wake}, 0), 0);
  EXPECT_EQ(WaitForAny({&trigger, &stop, &wake}, 0), 1);
  EXPECT_EQ(WaitForAny({&trigger, &stop, &wake}, 0), 2);
  EXPECT_EQ(WaitForAny({&trigger, &stop, &wake}, 10), kWaitTimeout);
}

TEST(Event, AutoResetIsClearedByAWaitManualResetIsNot) {
  Event autoEvent(Event::Mode::kAutoReset), manualEvent(Event::Mode::kManualReset);
  autoEvent.Set();
  manualEvent.Set();
  EXPECT_TRUE(autoEvent.Wait(0));
  EXPECT_FALSE(autoEvent.Wait(0));
  EXPECT_TRUE(manualEvent.Wait(0));
  EXPECT_TRUE(manualEvent.Wait(0));
  manualEvent.Reset();
  EXPECT_FALSE(manualEvent.Wait(0));
}

TEST(Event, WaitWithoutResetLeavesTheEventForTheNextWait) {
  Event stop;
  EXPECT_FALSE(stop.WaitWithoutReset(5));
  stop.Set();
  EXPECT_TRUE(stop.WaitWithoutReset(kInfinite));
  EXPECT_TRUE(SleepUnlessSet(stop, 60000));  // set already: no sleep at all
  EXPECT_TRUE(stop.Wait(0));
  EXPECT_FALSE(stop.IsSet());
}

// Two threads hand a turn back and forth through two auto-reset events with
// no time-out: a single lost wake-up would hang the test.
TEST(Event, NoWakeUpIsLostBetweenThreads) {
  Event ping, pong, unused;
  constexpr int kRounds = 20000;
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_EQ(WaitForAny({&unused, &ping}, kInfinite), 1);
      pong.Set();
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ping.Set();
    ASSERT_TRUE(pong.Wait(kInfinite));
  }
  other.join();
}

TEST(Event, ASleepIsCutShortWhenItsEventIsSet) {
  Event stop;
  std::atomic<bool> cut{false};
  std::thread sleeper([&] { cut = SleepUnlessSet(stop, kInfinite); });
  SleepFor(10);
  stop.Set();
  sleeper.join();
  EXPECT_TRUE(cut);
  EXPECT_TRUE(stop.IsSet());
}

// Several threads waiting on one auto-reset event: each Set releases one.
TEST(Event, EachSetOfAnAutoResetEventReleasesOneWaiter) {
  Event e;
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (e.Wait(kInfinite)) ++released;
    });
  }
  for (int i = 0; i < 4; ++i) {
    while (e.IsSet()) YieldThread();
    e.Set();
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released, 4);
}

}  // namespace kestrum
