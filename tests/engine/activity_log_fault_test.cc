// The activity log when a write to its file fails partway through a line.
#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/services/activity_log.h"
#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"
#include "support/test_files.h"
#include "platform/text_field.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using test::ReadFile;
using test::WaitUntil;

// Lowers this process's file size limit to `bytes` for the scope, with the
// signal of an over-long write ignored, so that a write past it fails with
// EFBIG after writing up to the limit.
class ScopedFileSizeLimit final {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  sighandler_t old_signal_;
  bool ok_ = false;
};

TEST(ActivityLogFault, ALineCutShortByAFailedWriteIsLaterWrittenWholeWithoutItsFragment) {
  test::TempDir dir;
  const std::string path = dir.File("activity.txt");
  test::BareEngine context;
  auto log = std::make_shared<CActivityLog>();
  CLogSettings settings;
  CopyToField(settings.fileName, sizeof settings.fileName, path);
  settings.inTempDirectory = 0;
  log->SetSettings(settings);
  context.JobManager().AddJob(log);
  log->Start();
  ASSERT_TRUE(WaitUntil([&] { return log->GetState() == CNodeService::kWaiting; }));

  log->AddEntry(1, "first", nullptr);
  log->Flush();
  const std::string first = ReadFile(path);
  ASSERT_FALSE(first.empty());

  log->AddEntry(2, "a second line, longer than the room left", nullptr);
  {
    // Room for the first ten bytes of the second line only.
    ScopedFileSizeLimit limit(first.size() + 10);
    ASSERT_TRUE(limit.ok());
    log->Flush();
  }
  EXPECT_FALSE(log->GetFileStatus().ok());
  EXPECT_EQ(log->GetQueuedCount(), 1);
  EXPECT_EQ(ReadFile(path), first);

  log->Flush();
  EXPECT_EQ(log->GetQueuedCount(), 0);
  const std::string text = ReadFile(path);
  ASSERT_EQ(text.compare(0, first.size(), first), 0) << text;
  const std::string second = text.substr(first.size());
  ASSERT_GT(second.size(), 24u) << text;
  EXPECT_EQ(second.substr(24), "; 2; a second line, longer than the room left; \r\n") << text;
}

}  // namespace
}  // namespace kestrum
