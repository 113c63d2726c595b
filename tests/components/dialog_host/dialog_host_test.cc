#include "components/dialog_host/dialog_host.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "gui_support/toolkit.h"
#include "platform/com/thread_stop_slot.h"

namespace kestrum::test {
namespace {

// Each test is its own process: this one never starts the toolkit.
TEST(DialogHostTest, WithoutAnApplicationNothingRunsOnAnyThread) {
  bool ran = false;
  EXPECT_FALSE(UiAvailable());
  EXPECT_EQ(RunOnUiThread([&] { ran = true; }), UiRun::kNoUi);
  std::thread worker([&] { EXPECT_EQ(RunOnUiThread([&] { ran = true; }), UiRun::kNoUi); });
  worker.join();
  EXPECT_FALSE(ran);
}

TEST(DialogHostTest, OnTheUiThreadRunsAtOnceAndPassesExceptionsOn) {
  KESTRUM_REQUIRE_TOOLKIT();
  EXPECT_TRUE(UiAvailable());
  bool ran = false;
  EXPECT_EQ(RunOnUiThread([&] { ran = wxThread::IsMain(); }), UiRun::kRan);
  EXPECT_TRUE(ran);
  EXPECT_THROW((void)RunOnUiThread([] { throw std::runtime_error("dialog failed"); }), std::runtime_error);
}

// An application without a running main loop (a test's own loop) serves
// no worker: nobody would take the function up.
TEST(DialogHostTest, FromAWorkerWithoutAMainLoopIsNoUi) {
  KESTRUM_REQUIRE_TOOLKIT();
  std::atomic<bool> ran = false;
  UiRun result = UiRun::kRan;
  std::thread worker([&] {
    EXPECT_FALSE(UiAvailable());
    result = RunOnUiThread([&] { ran = true; });
  });
  worker.join();
  EXPECT_EQ(result, UiRun::kNoUi);
  EXPECT_FALSE(ran);
}

// The console's case: the main loop runs and a job's worker asks for a
// dialog; it runs on the UI thread and the worker gets its result.
TEST(DialogHostTest, FromAWorkerRunsOnTheUiThreadWhileTheMainLoopRuns) {
  KESTRUM_REQUIRE_TOOLKIT();
  std::atomic<bool> onUiThread = false;
  int answer = 0;
  UiRun result = UiRun::kNoUi;
  std::thread worker;
  wxTheApp->CallAfter([&] {
    worker = std::thread([&] {
      EXPECT_TRUE(UiAvailable());
      result = RunOnUiThread([&] {
        onUiThread = wxThread::IsMain();
        answer = 42;
      });
      wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
    });
  });
  wxTheApp->OnRun();
  worker.join();
  EXPECT_EQ(result, UiRun::kRan);
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(answer, 42);
}

// A worker whose job is asked to stop while the UI thread is busy (a
// stop-all waiting for it) gives up, and its function never runs later.
TEST(DialogHostTest, AWorkerAskedToStopGivesUpBeforeTheUiThreadTakesItUp) {
  KESTRUM_REQUIRE_TOOLKIT();
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  std::atomic<bool> ran = false;
  std::promise<UiRun> result;
  std::thread worker;
  wxTheApp->CallAfter([&] {
    worker = std::thread([&] {
      ThreadStopScope scope(stop[0]);
      result.set_value(RunOnUiThread([&] { ran = true; }));
    });
    // The UI thread stays busy until the worker has given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    EXPECT_EQ(result.get_future().get(), UiRun::kAbandoned);
    wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
  });
  wxTheApp->OnRun();
  worker.join();
  EXPECT_FALSE(ran);
  close(stop[0]);
  close(stop[1]);
}

}  // namespace
}  // namespace kestrum::test
