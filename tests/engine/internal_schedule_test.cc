#include "engine/services/internal_schedule.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/services/job_command.h"
#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"

namespace kestrum {
namespace {

using test::DailyAt;
using test::TestNode;
using test::WaitUntil;

// A clock the test sets.
class FakeClock final : public LocalClock {
 public:
  LocalTime Now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Set(LocalTime t) {
    std::lock_guard lock(mutex_);
    now_ = t;
  }

 private:
  mutable std::mutex mutex_;
  LocalTime now_;
};

// An engine with user jobs 1001 to 1004 and a schedule that checks only
// when triggered, on a clock the test sets.
class ScheduleService : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id = 1001; id <= 1004; ++id) {
      jobs[id - 1001] = std::make_shared<TestNode>(id);
      context.JobManager().AddJob(jobs[id - 1001]);
    }
    schedule->GetIdentity().period = -1;
    schedule->SetClock(clock);
    context.JobManager().AddJob(schedule);
  }
  void TearDown() override { context.JobManager().Shutdown(); }

  TestNode& Job(int id) { return *jobs[id - 1001]; }

  // Outlives the nodes' threads, which TearDown ends.
  test::StateRecorder states;
  test::BareEngine context;
  std::shared_ptr<TestNode> jobs[4];
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<CInternalSchedule> schedule = std::make_shared<CInternalSchedule>();
};

TEST_F(ScheduleService, EveryEntryOfTheMinuteGivesItsCommandInOneCheck) {
  CSchedList list;
  list.Add(DailyAt(10, 0, 1001, kCommandSend));
  list.Add(DailyAt(10, 0, 1002, kCommandReceive));
  list.Add(DailyAt(10, 0, 1003, kCommandActivate));
  list.Add(DailyAt(10, 0, 1004, kCommandStop));
  list.Add(DailyAt(10, 1, 1001, kCommandReceive));  // another minute
  schedule->SetSchedList(list);
  Job(1004).Start();
  clock->Set({10, 0, 5, 2});
  schedule->SetPauseAfterFiring(0);
  schedule->Start();
  schedule->Trigger(kTriggerRun);

  ASSERT_TRUE(WaitUntil([&] { return Job(1001).runs == 1 && Job(1002).runs == 1; }));
  EXPECT_EQ(Job(1001).lastKind, kTriggerSend);
  EXPECT_EQ(Job(1002).lastKind, kTriggerReceive);
  // Activate starts the job and runs nothing; stop ends a started job.
  ASSERT_TRUE(WaitUntil([&] { return Job(1003).GetState() == CNodeService::kWaiting; }));
  EXPECT_EQ(Job(1003).runs, 0);
  EXPECT_EQ(Job(1003).GetTriggerKind(), kTriggerActivate);
  ASSERT_TRUE(Job(1004).WaitForThreadEnd(20000));
  EXPECT_EQ(Job(1004).GetState(), CNodeService::kStopped);
}

TEST_F(ScheduleService, PauseAfterFiringHoldsLaterChecksAndEndsAtOnceOnStop) {
  CSchedList list;
  list.Add(DailyAt(0, 30, 1001, kCommandSend));   // 12:30 AM
  list.Add(DailyAt(0, 31, 1002, kCommandSend));
  schedule->SetSchedList(list);
  clock->Set({0, 30, 5, 2});
  schedule->Start();
  schedule->Trigger(kTriggerRun);
  ASSERT_TRUE(WaitUntil([&] { return Job(1001).runs == 1; }));

  // Paused: more checks in the same minute and the next one wait for the
  // pause, so the entry fires once in its minute.
  schedule->Trigger(kTriggerRun);
  clock->Set({0, 31, 5, 2});
  schedule->Trigger(kTriggerRun);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(schedule->GetState(), CNodeService::kBusy);
  EXPECT_EQ(Job(1002).runs, 0);

  // The minute-long pause would outlast the stop-all; a stop ends it, and
  // the check still pending gives no more commands.
  schedule->GetIdentity().retryDelay = 600000;
  schedule->Stop();
  ASSERT_TRUE(schedule->WaitForThreadEnd(20000));
  EXPECT_EQ(Job(1001).runs, 1);
  EXPECT_EQ(Job(1002).runs, 0);
}

TEST_F(ScheduleService, MatchesForMissingJobsOrUnknownCommandsStillCountAsFirings) {
  schedule->SetEvents(&states);
  CSchedList list;
  list.Add(DailyAt(12, 0, 1999, kCommandSend));  // no such job
  list.Add(DailyAt(12, 0, 1001, 7));             // no such command
  list.Add(DailyAt(12, 0, 5, kCommandSend));     // outside the job ids
  schedule->SetSchedList(list);
  clock->Set({12, 0, 1, 1});
  schedule->Start();
  schedule->Trigger(kTriggerRun);
  ASSERT_TRUE(states.WaitForCodes(CInternalSchedule::kId, {kNodeWaiting, kNodeBusy}));
  // Nothing was given a command, yet the service pauses.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(schedule->GetState(), CNodeService::kBusy);
  EXPECT_EQ(Job(1001).runs, 0);
  EXPECT_EQ(Job(1001).GetState(), CNodeService::kStopped);
  schedule->Stop();
  ASSERT_TRUE(schedule->WaitForThreadEnd(20000));
}

TEST_F(ScheduleService, CopyFromReplacesTheEntries) {
  CSchedList a, b;
  a.Add(DailyAt(1, 2, 1001, kCommandSend));
  b.Add(DailyAt(3, 4, 1002, kCommandStop));
  b.Add(DailyAt(5, 6, 1003, kCommandActivate));
  schedule->SetSchedList(a);
  CInternalSchedule copy;
  copy.SetSchedList(b);
  schedule->CopyFrom(copy);
  CSchedList now = schedule->GetSchedList();
  ASSERT_EQ(now.GetCount(), 2);
  EXPECT_EQ(now.GetAt(0)->jobId, 1002);
  EXPECT_EQ(now.GetAt(1)->jobId, 1003);
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.GetSchedList().GetCount(), 2);
}

TEST(ScheduleRealClock, JobStartedByTheScheduleRuns) {
  LocalTime now = test::NowClearOfMinuteEnd();

  test::BareEngine context;
  auto job = std::make_shared<TestNode>(1001);
  context.JobManager().AddJob(job);
  auto schedule = std::make_shared<CInternalSchedule>();
  CSchedList list;
  list.Add(DailyAt(now.hour, now.minute, 1001, kCommandReceive));
  schedule->SetSchedList(list);
  context.JobManager().AddJob(schedule);
  schedule->Start();
  schedule->Trigger(kTriggerRun);
  ASSERT_TRUE(WaitUntil([&] { return job->runs == 1; }));
  EXPECT_EQ(job->lastKind, kTriggerReceive);
  context.JobManager().Shutdown();
}

}  // namespace
}  // namespace kestrum
