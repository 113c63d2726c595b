#include "engine/services/dir_event_watchdog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/services/activity_log.h"
#include "engine/services/job_command.h"
#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"
#include "platform/text_field.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::ReadFile;
using test::TestNode;
using test::WaitUntil;

EventTrigger Trigger(const std::string& dir, int type, int jobId, int command, bool subtree = false) {
  EventTrigger t;
  CopyToField(t.directory, sizeof t.directory, dir);
  t.triggerType = type;
  t.jobId = jobId;
  t.action = command;
  t.watchSubtree = subtree ? 1 : 0;
  return t;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

int LogTheRun(TestNode& job) {
  std::string kind = std::to_string(job.GetTriggerKind());
  job.Log().Write("Job ran with trigger kind ", kind.c_str());
  return 0;
}

// An engine with an activity log, user jobs 1001 to 1004 that log each run
// with its trigger kind, and a watchdog with a short period.
class WatchdogService : public ::testing::Test {
 protected:
  void SetUp() override {
    CJobManager& manager = context.JobManager();
    manager.CreateBuiltInServices();
    log = manager.GetActivityLog();
    watchdog = manager.GetDirEventWatchdog();
    ASSERT_NE(log, nullptr);
    ASSERT_NE(watchdog, nullptr);
    CLogSettings s;
    CopyToField(s.fileName, sizeof s.fileName, logDir.File("log1.txt"));
    s.inTempDirectory = 0;
    log->SetSettings(s);
    log->Start();
    for (int id = 1001; id <= 1004; ++id) {
      jobs[id - 1001] = std::make_shared<TestNode>(id);
      jobs[id - 1001]->SetWork(LogTheRun);
      manager.AddJob(jobs[id - 1001]);
    }
    watchdog->GetIdentity().period = 100;
  }
  void TearDown() override { context.JobManager().Shutdown(); }

  TestNode& Job(int id) { return *jobs[id - 1001]; }
  std::string Log() {
    log->Flush();
    return ReadFile(logDir.File("log1.txt"));
  }
  // Repeats `op` until `done`: the watchdog's watches are open only while it
  // waits, so a single operation could come before them.
  bool RepeatUntil(const std::function<void(int)>& op, const std::function<bool()>& done) {
    int i = 0;
    return WaitUntil([&] {
      if (done()) return true;
      op(i++);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return done();
    });
  }

  // Outlives the nodes' threads, which TearDown ends.
  test::StateRecorder states;
  test::BareEngine context;
  test::TempDir logDir;
  test::TempDir watched;
  std::shared_ptr<CActivityLog> log;
  std::shared_ptr<TestNode> jobs[4];
  std::shared_ptr<CDirEventWatchdog> watchdog;
};

void Create(const std::string& path) { close(open(path.c_str(), O_CREAT | O_WRONLY, 0644)); }

TEST_F(WatchdogService, TouchRunsTheTriggersJobInItsModeAsTheLogShows) {
  Create(watched.File("f"));
  CExEventList list;
  list.Add(Trigger(watched.path(), 1, 1001, kCommandReceive));
  watchdog->SetEventList(list);
  watchdog->Start();
  ASSERT_TRUE(RepeatUntil(
      [&](int) { utimensat(AT_FDCWD, watched.File("f").c_str(), nullptr, 0); },
      [&] { return Job(1001).runs > 0; }));
  EXPECT_EQ(Job(1001).lastKind, kTriggerReceive);
  EXPECT_TRUE(WaitUntil([&] {
    return Log().find("; 1001; Job ran with trigger kind ; 1\r\n") != std::string::npos;
  }));
}

TEST_F(WatchdogService, FirstTriggerInListOrderThatSeesTheChangeWins) {
  ASSERT_EQ(mkdir(watched.File("sub").c_str(), 0755), 0);
  CExEventList list;
  list.Add(Trigger(watched.path(), 2, 1001, kCommandSend));                  // size: not a create
  list.Add(Trigger(watched.path(), 0, 1002, kCommandSend));                  // no subtree
  list.Add(Trigger(watched.path(), 0, 1003, kCommandReceive, true));         // sees it
  list.Add(Trigger(watched.path(), 0, 1004, kCommandSend, true));            // later in the list
  watchdog->SetEventList(list);
  watchdog->Start();
  ASSERT_TRUE(RepeatUntil([&](int i) { Create(watched.File("sub/f" + std::to_string(i))); },
                          [&] { return Job(1003).runs > 0; }));
  EXPECT_EQ(Job(1003).lastKind, kTriggerReceive);
  EXPECT_EQ(Job(1001).runs + Job(1002).runs + Job(1004).runs, 0);
}

TEST_F(WatchdogService, StopEndsTheWaitForChangesAtOnce) {
  watchdog->SetEvents(&states);
  CExEventList list;
  list.Add(Trigger(watched.path(), 0, 1001, kCommandSend));
  watchdog->SetEventList(list);
  // Only the stop may end the thread here: a retry sleep would outlast the
  // test's guard.
  watchdog->GetIdentity().retryDelay = 600000;
  watchdog->Start();
  ASSERT_TRUE(states.WaitForCodes(CDirEventWatchdog::kId, {kNodeWaiting, kNodeBusy}));
  watchdog->Stop();
  ASSERT_TRUE(watchdog->WaitForThreadEnd(20000));
  EXPECT_EQ(states.Codes(CDirEventWatchdog::kId),
            (std::vector<int>{kNodeWaiting, kNodeBusy, kNodeStopRequested, kNodeWaiting, kNodeStopped}));
  // Started again, it watches again.
  watchdog->Start();
  ASSERT_TRUE(RepeatUntil([&](int i) { Create(watched.File("g" + std::to_string(i))); },
                          [&] { return Job(1001).runs > 0; }));
}

TEST_F(WatchdogService, UnwatchableDirectoryIsLoggedOnceWhileTheOthersWork) {
  const std::string missing = watched.File("later");
  CExEventList list;
  list.Add(Trigger(missing, 0, 1001, kCommandSend));
  list.Add(Trigger(watched.path(), 0, 1002, kCommandSend));
  watchdog->SetEventList(list);
  watchdog->Start();
  ASSERT_TRUE(RepeatUntil([&](int i) { Create(watched.File("f" + std::to_string(i))); },
                          [&] { return Job(1002).runs > 0; }));
  // Several periods pass; the directory appears and is watched from then on.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(mkdir(missing.c_str(), 0755), 0);
  ASSERT_TRUE(RepeatUntil([&](int i) { Create(missing + "/f" + std::to_string(i)); },
                          [&] { return Job(1001).runs > 0; }));
  std::string text = Log();
  const std::string line = "; 1001; Cannot watch directory \"" + missing +
                           "\": No such file or directory; the Directory Event Watchdog tries again every ";
  EXPECT_EQ(Count(text, line), 1) << text;
  EXPECT_EQ(Count(text, "Cannot watch"), 1) << text;
}

TEST_F(WatchdogService, NewListIsWatchedWithoutWaitingForAChange) {
  test::TempDir other;
  CExEventList first, second;
  first.Add(Trigger(watched.path(), 0, 1001, kCommandSend));
  second.Add(Trigger(other.path(), 0, 1002, kCommandReceive));
  watchdog->SetEventList(first);
  watchdog->Start();
  ASSERT_TRUE(WaitUntil([&] { return watchdog->GetState() == CNodeService::kBusy; }));
  CDirEventWatchdog edited;
  edited.SetEventList(second);
  watchdog->CopyFrom(edited);
  ASSERT_TRUE(RepeatUntil([&](int i) { Create(other.File("f" + std::to_string(i))); },
                          [&] { return Job(1002).runs > 0; }));
  EXPECT_EQ(Job(1002).lastKind, kTriggerReceive);
  Create(watched.File("old"));
  EXPECT_EQ(watchdog->GetEventList().GetCount(), 1);
  EXPECT_EQ(Job(1001).runs, 0);
}

TEST_F(WatchdogService, WithoutTriggersEveryRunEndsAtOnce) {
  watchdog->SetEvents(&states);
  watchdog->Start();
  // Runs every period and returns to waiting each time.
  ASSERT_TRUE(WaitUntil([&] { return states.Codes(CDirEventWatchdog::kId).size() >= 7; }));
  std::vector<int> codes = states.Codes(CDirEventWatchdog::kId);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 7),
            (std::vector<int>{kNodeWaiting, kNodeBusy, kNodeWaiting, kNodeBusy, kNodeWaiting,
                              kNodeBusy, kNodeWaiting}));
}

TEST(TriggerType, MapsToTheFourChangeClasses) {
  ChangeClass cls;
  const ChangeClass want[] = {ChangeClass::kFileName, ChangeClass::kAttributes,
                              ChangeClass::kSize, ChangeClass::kLastWrite};
  for (int type = 0; type < 4; ++type) {
    ASSERT_TRUE(ChangeClassOfTriggerType(type, &cls));
    EXPECT_EQ(cls, want[type]);
  }
  EXPECT_FALSE(ChangeClassOfTriggerType(4, &cls));
  EXPECT_FALSE(ChangeClassOfTriggerType(-1, &cls));
}

}  // namespace
}  // namespace kestrum
