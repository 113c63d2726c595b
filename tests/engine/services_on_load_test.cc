#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/services/activity_log.h"
#include "engine/services/dir_event_watchdog.h"
#include "engine/services/internal_schedule.h"
#include "engine/services/job_command.h"
#include "engine/manager/job_manager.h"
#include "engine/document/job_set_document.h"
#include "engine/services/node_terminator.h"
#include "engine/node_test_support.h"
#include "platform/text_field.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::ReadFile;
using test::TestNode;
using test::WaitUntil;

// A job set whose schedule and watchdog run on load: the schedule sends job
// 1002 in the current minute, the watchdog receives job 1001 when a file in
// the watched directory grows. Both act through the loaded services, show in
// the activity log, and stop within the stop-all's limit.
TEST(ServicesOnLoad, LoadedScheduleAndWatchdogRunTheirJobsAndStopWithTheStopAll) {
  test::TempDir dir;
  const std::string watched = dir.File("in");
  ASSERT_EQ(mkdir(watched.c_str(), 0755), 0);
  close(open((watched + "/data").c_str(), O_CREAT | O_WRONLY, 0644));

  const LocalTime now = test::NowClearOfMinuteEnd();

  JobSetDocument doc;
  CopyToField(doc.logSettings.fileName, sizeof doc.logSettings.fileName, dir.File("log1.txt"));
  doc.logSettings.inTempDirectory = 0;
  doc.schedule.Add(test::DailyAt(now.hour, now.minute, 1002, kCommandSend));
  doc.scheduleFlags = {1, 1};
  EventTrigger trigger;
  CopyToField(trigger.directory, sizeof trigger.directory, watched);
  trigger.triggerType = 2;
  trigger.jobId = 1001;
  trigger.action = kCommandReceive;
  doc.triggers.Add(trigger);
  doc.watchdogFlags = {1, 1};
  const std::string path = dir.File("set.kst");
  ASSERT_TRUE(doc.SaveFile(path).ok());

  test::BareEngine context;
  CJobManager& manager = context.JobManager();
  manager.CreateBuiltInServices();
  Status loaded = manager.LoadFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  std::shared_ptr<TestNode> jobs[2];
  for (int id : {1001, 1002}) {
    auto job = std::make_shared<TestNode>(id);
    job->SetWork([](TestNode& n) {
      std::string kind = std::to_string(n.GetTriggerKind());
      n.Log().Write("Job ran with trigger kind ", kind.c_str());
      return 0;
    });
    manager.AddJob(job);
    jobs[id - 1001] = job;
  }
  // A stop-all limit of about 3 s, far below the schedule's pause.
  CNodeTerminator::Timing quick;
  quick.turnMs = 100;
  quick.afterWaitMs = 10;
  manager.GetTerminator().SetTiming(quick);
  manager.StartAll();

  ASSERT_TRUE(WaitUntil([&] { return jobs[1]->runs == 1; }));
  EXPECT_EQ(jobs[1]->lastKind, kTriggerSend);
  int i = 0;
  ASSERT_TRUE(WaitUntil([&] {
    if (jobs[0]->runs > 0) return true;
    std::ofstream(watched + "/data", std::ios::app) << "line " << i++ << "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return jobs[0]->runs > 0;
  }));
  EXPECT_EQ(jobs[0]->lastKind, kTriggerReceive);
  EXPECT_TRUE(WaitUntil([&] {
    manager.GetActivityLog()->Flush();
    std::string text = ReadFile(dir.File("log1.txt"));
    return text.find("; 1001; Job ran with trigger kind ; 1\r\n") != std::string::npos &&
           text.find("; 1002; Job ran with trigger kind ; 0\r\n") != std::string::npos;
  }));

  // The schedule is in its minute-long pause: the stop-all still ends with
  // every node gone.
  EXPECT_EQ(manager.GetSchedule()->GetState(), CNodeService::kBusy);
  manager.StopAll(false);
  EXPECT_FALSE(manager.GetTerminator().TimedOut());
  EXPECT_EQ(manager.GetEntryCount(), 0);
}

}  // namespace
}  // namespace kestrum
