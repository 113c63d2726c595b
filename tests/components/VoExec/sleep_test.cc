// voSleep: a real pause that the calling job's stop request cuts short.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/com/thread_stop_slot.h"
#include "platform/wake_fd.h"
#include "voexec_test.h"

namespace kestrum::test {
namespace {

using Clock = std::chrono::steady_clock;
using SleepTest = VoExecTest;

int64_t ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// The pause lasts at least Timeout; zero and negative pause not at all.
TEST_F(SleepTest, PausesForTimeoutAndNeverForANegativeOne) {
  ComPtr<IvoSleep> sleep = NewSleep();
  for (int16_t timeout : {0, -1, -32768}) {
    ASSERT_EQ(sleep->put_Timeout(timeout), S_OK);
    EXPECT_EQ(sleep->Sleep(), S_OK);  // a wait for ever would hang here
  }
  ASSERT_EQ(sleep->put_Timeout(150), S_OK);
  const auto start = Clock::now();
  EXPECT_EQ(sleep->Sleep(), S_OK);
  EXPECT_GE(ElapsedMs(start), 150);
}

// A stop request, pending or arriving meanwhile, ends the pause with S_OK.
TEST_F(SleepTest, AStopRequestEndsThePause) {
  ComPtr<IvoSleep> sleep = NewSleep();
  ASSERT_EQ(sleep->put_Timeout(32767), S_OK);
  WakeFd stop;
  ThreadStopScope scope(stop.fd());
  std::thread requester([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.Set();
  });
  EXPECT_EQ(sleep->Sleep(), S_OK);
  requester.join();
  EXPECT_EQ(sleep->Sleep(), S_OK);  // still pending: no pause at all
}

}  // namespace
}  // namespace kestrum::test
