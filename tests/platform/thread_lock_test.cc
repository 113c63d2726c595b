#include "platform/thread_lock.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum {

TEST(CThreadLock, TheHolderMayTakeItAgainAndMustReleaseAsOften) {
  CThreadLock lock;
  EXPECT_FALSE(lock.HeldByCurrentThread());
  lock.Lock();
  {
    CThreadLockGuard again(lock);
    EXPECT_TRUE(lock.HeldByCurrentThread());
  }
  EXPECT_TRUE(lock.HeldByCurrentThread());
  bool seenByOther = true;
  std::thread([&] { seenByOther = lock.HeldByCurrentThread(); }).join();
  EXPECT_FALSE(seenByOther);
  lock.Unlock();
  EXPECT_FALSE(lock.HeldByCurrentThread());
}

// Nested takings from several threads keep the counter exact (and the thread
// sanitizer quiet): the lock excludes other threads until fully released.
TEST(CThreadLock, ExcludesOtherThreadsUntilFullyReleased) {
  CThreadLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        CThreadLockGuard outer(lock);
        long seen = counter;
        CThreadLockGuard inner(lock);
        counter = seen + 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
}

}  // namespace kestrum
