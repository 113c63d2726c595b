/*
 * Checks which of its sources ends WaitForChange: a watch in the list, the wake signal or the time
 * limit. The first test makes its changes before each wait and passes a limit of zero, so its
 * results do not depend on timing. The second has another thread end a wait that has no limit, and
 * the third lets the limit run out on an empty list.
 */
#include "platform/watch_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kestrum {
namespace {

using Kind = WatchWaitResult::Kind;

// EXPECT is used because ASSERT needs a void function. A failed open is recorded and the test goes
// on with null, which a wait list treats as a slot to skip.
std::unique_ptr<DirWatch> MustOpen(const std::string& dir, ChangeClass cls) {
  Result<std::unique_ptr<DirWatch>> w = DirWatch::Open(dir, cls, false);
  EXPECT_TRUE(w.ok()) << w.status().message();
  return w.ok() ? std::move(w.value()) : nullptr;
}

void Create(const std::string& path) { close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

TEST(WatchWait, FirstReadyWatchInListOrderWins) {
  test::TempDir a, b;
  std::unique_ptr<DirWatch> wa = MustOpen(a.path(), ChangeClass::kFileName);
  std::unique_ptr<DirWatch> wb = MustOpen(b.path(), ChangeClass::kFileName);
  std::unique_ptr<DirWatch> wb2 = MustOpen(b.path(), ChangeClass::kFileName);
  WakeFd wake;
  Create(b.File("x"));
  Create(a.File("x"));
  wake.Set();
  DirWatch* order1[] = {wb.get(), wa.get()};
  // Both watches and the wake signal are ready before this call, so index 0 also shows that a
  // change is preferred to a wake.
  WatchWaitResult r = WaitForChange(order1, wake, 0);
  EXPECT_EQ(r.kind, Kind::kChanged);
  EXPECT_EQ(r.index, 0);
  // A null slot (a trigger that could not be watched) is skipped, and a
  // watch that has nothing of its class does not win.
  std::unique_ptr<DirWatch> attrs = MustOpen(b.path(), ChangeClass::kAttributes);
  Create(b.File("y"));
  DirWatch* order2[] = {nullptr, attrs.get(), wb2.get()};
  r = WaitForChange(order2, wake, 0);
  EXPECT_EQ(r.kind, Kind::kChanged);
  EXPECT_EQ(r.index, 2);
  // With nothing left to report, the wake signal ends the wait and stays set.
  r = WaitForChange(order2, wake, 0);
  // wb2 was open for the creation of both x and y but was reported only once, so that one report
  // must have used up both changes.
  EXPECT_EQ(r.kind, Kind::kWoken);
  EXPECT_TRUE(wake.IsSet());
}

TEST(WatchWait, WakeFromAnotherThreadEndsAnUnlimitedWait) {
  test::TempDir a;
  std::unique_ptr<DirWatch> w = MustOpen(a.path(), ChangeClass::kSize);
  WakeFd wake;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wake.Set();
  });
  DirWatch* list[] = {w.get()};
  // The signal stays set until cleared, so the test also holds when the setter runs before this
  // wait begins.
  WatchWaitResult r = WaitForChange(list, wake, -1);
  setter.join();
  EXPECT_EQ(r.kind, Kind::kWoken);
  EXPECT_TRUE(wake.Clear());
  EXPECT_FALSE(wake.IsSet());
  EXPECT_FALSE(wake.Clear());
}

TEST(WatchWait, TimesOutWithNothingToWaitOn) {
  WakeFd wake;
  WatchWaitResult r = WaitForChange({}, wake, 10);
  EXPECT_EQ(r.kind, Kind::kTimeout);
}

}  // namespace
}  // namespace kestrum
