/*
 * Takes a job set from the manager to a file or stream and back, and checks what the next engine
 * then lists, starts and shows in the tree. The same fixture covers the job id counter, which
 * lives in the registry and so outlasts an engine. Most tests fill the manager or a
 * JobSetDocument, save it, load the bytes and compare; the document route lets a test state ids
 * and flags without live jobs.
 */
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "driver/running_engine.h"
#include "engine/actions/action_table.h"
#include "engine/services/activity_log.h"
#include "engine/record/beep_params.h"
#include "engine/services/dir_event_watchdog.h"
#include "engine/services/internal_schedule.h"
#include "engine/job/job.h"
#include "engine/manager/job_manager.h"
#include "engine/document/job_set_document.h"
#include "engine/node_test_support.h"
#include "engine/record/param_record_factory.h"
#include "platform/registry_key.h"
#include "engine/record/state_stream.h"
#include "platform/text_field.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using test::NewAction;
using test::TreeRecorder;
using test::WaitUntil;

// The job is not listed yet: the id is set here because lookups go by it once the caller passes
// the job to AddJob.
std::shared_ptr<CJob> NewJob(int id, const char* name) {
  auto job = std::make_shared<CJob>();
  job->GetIdentity().SetId(id);
  job->GetIdentity().SetName(name);
  return job;
}

// Each test keeps its own registry and one engine at a time.
class JobManagerDocumentTest : public ::testing::Test {
 protected:
  // The engine is made in the body, when the members are complete, so it meets the test's registry
  // and an observer that already exists.
  JobManagerDocumentTest() {
    context = std::make_unique<test::BareEngine>();
    manager().SetObserver(&tree);
  }
  ~JobManagerDocumentTest() override { context.reset(); }

  CJobManager& manager() { return context->JobManager(); }
  // A fresh engine, as after the program started again.
  void NewEngine() {
    // The reset comes first because make_unique would otherwise build the second engine while the
    // first still lives.
    context.reset();
    context = std::make_unique<test::BareEngine>();
    manager().SetObserver(&tree);
  }
  // ASSERT_EQ needs a void function, and its failure leaves only this helper, not the test that
  // called it.
  static void SetJobSeq(int value) {
    CRegistryKey key("JobSeq", "SOFTWARE\\Vornak\\Kestrum");
    ASSERT_EQ(key.WriteInt(value), 1) << key.status().message();
  }
  // Reads the registry directly, so a test sees what was stored and not what the manager
  // remembers.
  static int StoredJobSeq() { return CRegistryKey("JobSeq", "SOFTWARE\\Vornak\\Kestrum").ReadInt(); }

  // These three are declared before the engine and so are destroyed after it; they also stay in
  // place across NewEngine, as a disk and registry would.
  test::ScopedRegistry registry;
  test::TempDir dir;
  TreeRecorder tree;
  std::unique_ptr<test::BareEngine> context;
};

// A job set with every kind of content saved by one engine and loaded by
// the next comes back the same, down to the bytes saved again.
TEST_F(JobManagerDocumentTest, ASavedJobSetLoadsBackTheSame) {
  manager().CreateBuiltInServices();
  auto job = NewJob(1001, "Nightly send");
  job->AddAction(NewAction("Beep"));
  job->AddAction(NewAction("Sleep"));
  static_cast<CBeepParams*>(job->GetActionAt(0)->GetRecord())->frequency = 440;
  CopyToField(job->GetSettings().databaseId, CJobSettings::kDatabaseIdWidth, "07");
  job->GetSettings().master = 1;
  // Tables go in through the record: take a copy of the job's state, extend it, and set it back.
  // Actions and settings are filled in beforehand so that the copy carries them.
  JobRecord withTables = job->ToRecord();
  withTables.tables.push_back(StoredTable{"ORDERS", 2, 1});
  withTables.tables.push_back(StoredTable{"CUSTOMERS", 2, 0});
  job->SetFromRecord(std::move(withTables));
  manager().AddJob(job);
  manager().AddJob(NewJob(1002, "Receive"));
  CLogSettings log;
  CopyToField(log.fileName, CLogSettings::kFileNameWidth, "kestrum.log");
  log.sizeLimit = 50;
  manager().GetActivityLog()->SetSettings(log);
  manager().GetActivityLog()->GetIdentity().startOnLoad = 0;
  CSchedList schedule;
  schedule.Add(ScheduleEntry{-1, 1, 1, 3, 30, 1001, 0});
  manager().GetSchedule()->SetSchedList(schedule);
  manager().GetSchedule()->GetIdentity().runOnLoad = 1;
  CExEventList triggers;
  EventTrigger trigger;
  CopyToField(trigger.directory, EventTrigger::kDirectoryWidth, "/srv/in");
  trigger.jobId = 1002;
  triggers.Add(trigger);
  manager().GetDirEventWatchdog()->SetEventList(triggers);
  const std::string path = dir.File("set.kst");
  ASSERT_TRUE(manager().SaveFile(path).ok());
  // A second save of the same state, kept in memory to compare with what the next engine writes.
  CStateStream first;
  manager().Save(first);

  NewEngine();
  manager().CreateBuiltInServices();
  Status loaded = manager().LoadFile(path);
  ASSERT_TRUE(loaded.ok()) << loaded.message();

  // Three built-in services and two jobs. StartAll, which adds the terminator and the core
  // service, has not been called, so the jobs are at indexes 3 and 4.
  ASSERT_EQ(manager().GetEntryCount(), 5);
  auto loadedJob = std::dynamic_pointer_cast<CJob>(manager().FindJob(1001));
  ASSERT_NE(loadedJob, nullptr);
  EXPECT_STREQ(loadedJob->GetIdentity().GetName(), "Nightly send");
  ASSERT_EQ(loadedJob->GetActionCount(), 2);
  EXPECT_EQ(static_cast<CBeepParams*>(loadedJob->GetActionAt(0)->GetRecord())->frequency, 440);
  EXPECT_STREQ(loadedJob->GetSettings().databaseId, "07");
  ASSERT_NE(loadedJob->GetTableList(), nullptr);
  EXPECT_EQ(loadedJob->GetTableList()->GetName(1), "CUSTOMERS");
  EXPECT_EQ(manager().GetEntry(4)->node->GetId(), 1002);  // jobs follow in the order of the file
  EXPECT_STREQ(manager().GetActivityLog()->GetSettings().fileName, "kestrum.log");
  EXPECT_EQ(manager().GetActivityLog()->GetIdentity().startOnLoad, 0);
  EXPECT_EQ(manager().GetSchedule()->GetSchedList().GetAt(0)->minute, 30);
  EXPECT_EQ(manager().GetSchedule()->GetIdentity().runOnLoad, 1);
  EXPECT_STREQ(manager().GetDirEventWatchdog()->GetEventList().GetAt(0)->directory, "/srv/in");

  CStateStream again;
  manager().Save(again);
  // Equal bytes cover the fields not checked one by one. The checks above are still needed, since
  // a field that Save left out would be missing from both streams.
  EXPECT_EQ(again.bytes(), first.bytes());
}

TEST_F(JobManagerDocumentTest, LoadedJobsStartAndRunByTheirFlags) {
  struct Case {
    int id, startOnLoad, runOnLoad;
    bool started;
    int kind;
  };
  // Either flag gives the job a thread, but only runOnLoad also leaves a trigger: 1002 is started
  // by it although its startOnLoad is 0. With both at 0 the job is listed and stays without a
  // thread.
  const Case cases[] = {{1001, 1, 0, true, kTriggerNone},
                        {1002, 0, 1, true, kTriggerRun},
                        {1003, 0, 0, false, kTriggerNone}};
  JobSetDocument doc;
  for (const Case& c : cases) {
    StoredJob stored;
    stored.identity.SetId(c.id);
    stored.identity.startOnLoad = c.startOnLoad;
    stored.identity.runOnLoad = c.runOnLoad;
    // The identity is stored beside the record and inside it. Copying it after the flags are set
    // keeps the two equal, so the outcome does not hang on which one is used.
    stored.record.identity = stored.identity;
    doc.jobs.push_back(std::move(stored));
  }
  CStateStream bytes;
  doc.Save(bytes);
  CStateStream in(bytes.bytes());
  ASSERT_TRUE(manager().Load(in).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto job = manager().FindJob(c.id);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->HasThread(), c.started);
    EXPECT_EQ(job->GetTriggerKind(), c.kind);
  }
}

TEST_F(JobManagerDocumentTest, ADamagedDocumentAddsNothingAndSaysWhy) {
  manager().AddJob(NewJob(1001, "Kept"));
  CStateStream out;
  manager().Save(out);
  // Only the tail is lost, so the start of the document still reads well and a load that added
  // jobs while reading would leave some behind.
  std::string cut = out.bytes().substr(0, out.bytes().size() - 7);
  CStateStream in(cut);
  Status status = manager().Load(in);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("Cannot read the job set"), std::string::npos) << status.message();
  // The one entry is the job added at the start; a job taken from the cut document would make it
  // two.
  EXPECT_EQ(manager().GetEntryCount(), 1);
}

// The count written is the count of the jobs written, however the list
// changes meanwhile.
TEST_F(JobManagerDocumentTest, SavingWhileJobsAreRemovedWritesAConsistentJobSet) {
  manager().CreateBuiltInServices();
  // Removed jobs leave the list through the terminator, so it has to be running for the list to
  // shrink during the saves.
  manager().StartAll();
  CNodeTerminator::Timing fast;
  // Without pauses in its passes the terminator deletes entries while the saves below are under
  // way.
  fast.passStartMs = 0;
  fast.perEntryMs = 0;
  fast.passEndMs = 0;
  manager().GetTerminator().SetTiming(fast);
  for (int id = 1001; id <= 1040; ++id) {
    auto job = NewJob(id, "Job");
    job->AddAction(NewAction("Beep"));
    manager().AddJob(job);
  }
  std::thread remover([&] {
    for (int id = 1001; id <= 1040; ++id) manager().RemoveJob(id);
  });
  for (int i = 0; i < 50; ++i) {
    CStateStream out;
    manager().Save(out);
    JobSetDocument doc;
    CStateStream in(out.bytes());
    // Parsing is the check: a count that differs from the jobs written would make the reader stop
    // early or run past the last one.
    Status parsed = doc.Load(in);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
  }
  remover.join();
  // A pass skips the entry that moves into a removed one's place: trigger more.
  ASSERT_TRUE(WaitUntil([&] {
    manager().GetTerminator().Trigger(kTriggerRun);
    // Five are left when all forty jobs are gone: three built-in services, the terminator and the
    // core service.
    return manager().GetEntryCount() == 5;
  }));
}

TEST_F(JobManagerDocumentTest, NextJobSeqCountsFromAThousandAndOne) {
  struct Case {
    std::optional<int> stored;
    int expected;
  };
  // The case without a stored value must come first, because each call stores its result and the
  // registry lasts for the whole test. A missing value reads as 0; 0 and 500 are both lifted to
  // 1001, while 1500 simply goes on to 1501.
  for (const Case& c : {Case{std::nullopt, 1001}, Case{500, 1001}, Case{1500, 1501}}) {
    SCOPED_TRACE(c.expected);
    if (c.stored) {
      SetJobSeq(*c.stored);
    } else {
      CRegistryKey key("JobSeq", "SOFTWARE\\Vornak\\Kestrum");
      ASSERT_EQ(key.ReadInt(), 0);
    }
    Result<int> id = manager().NextJobSeq();
    ASSERT_TRUE(id.ok()) << id.status().message();
    EXPECT_EQ(*id, c.expected);
    // What is stored is the id just given out, not the next free one.
    EXPECT_EQ(StoredJobSeq(), c.expected);
  }
}

// A job set from another machine (or a counter set back) must not make a
// new job share the id, and so the registry key, of a loaded one.
TEST_F(JobManagerDocumentTest, ANewJobIdIsAboveEveryLoadedJobId) {
  // The counter alone would give 1201, below the loaded 1700.
  SetJobSeq(1200);
  JobSetDocument doc;
  StoredJob stored;
  stored.identity.SetId(1700);
  stored.identity.startOnLoad = 0;
  stored.record.identity = stored.identity;
  doc.jobs.push_back(std::move(stored));
  CStateStream bytes;
  doc.Save(bytes);
  CStateStream in(bytes.bytes());
  ASSERT_TRUE(manager().Load(in).ok());
  manager().StopAll(false);  // a new document: the loaded job goes
  Result<int> id = manager().NextJobSeq();
  ASSERT_TRUE(id.ok()) << id.status().message();
  EXPECT_EQ(*id, 1701);
  // The second call counts on from 1701, so the jump is made once.
  EXPECT_EQ(*manager().NextJobSeq(), 1702);
}

TEST_F(JobManagerDocumentTest, NextJobSeqRefusesIdsBeyondTheReachableRange) {
  // The next id would be 2000, which FindJob does not accept, so such a job could not be reached
  // by id. The refusal leaves the counter at 1999.
  SetJobSeq(1999);
  Result<int> id = manager().NextJobSeq();
  ASSERT_FALSE(id.ok());
  EXPECT_NE(id.status().message().find("JobSeq"), std::string::npos) << id.status().message();
  EXPECT_EQ(StoredJobSeq(), 1999);
}

TEST_F(JobManagerDocumentTest, AJobsActionsAreItemsUnderItsItem) {
  auto job = NewJob(1001, "Two actions");
  job->AddAction(NewAction("Beep"));
  job->AddAction(NewAction("Write Log"));
  manager().AddJob(job);
  // The item is found by the node's key, so it stays valid when the actions below it are replaced.
  const test::TreeItem item = TreeRecorder::ItemOf(job->GetKey());
  EXPECT_EQ(tree.Children(item), (std::vector<std::string>{"Beep", "Write Log"}));
  // Changed actions replace the items, in their new order.
  ASSERT_TRUE(job->MoveAction(1, 0).ok());
  manager().RefreshActionItems(*job);
  EXPECT_EQ(tree.Children(item), (std::vector<std::string>{"Write Log", "Beep"}));
}

// A new document while jobs run: the old nodes go and the tree shows the
// five built-in services and no jobs.
TEST_F(JobManagerDocumentTest, ANewDocumentReplacesEveryNodeButTheMembers) {
  manager().GetTerminator().SetTiming(test::ShortTiming());
  // The first Restart sets up the running services, so that the second has a live terminator to
  // clear away the two started jobs.
  manager().Restart();
  for (int id : {1001, 1002}) {
    auto job = NewJob(id, "Running");
    manager().AddJob(job);
    job->Start();
  }
  manager().Restart();
  // A stop-all that timed out could leave a job listed, so this tells a slow stop from a wrong
  // list in the checks that follow.
  EXPECT_FALSE(manager().GetTerminator().TimedOut());
  EXPECT_TRUE(tree.Children(TreeRecorder::kJobsRoot).empty());
  EXPECT_EQ(tree.Children(TreeRecorder::kServicesRoot),
            (std::vector<std::string>{"Internal Schedule", "Activity Log", "Directory Event Watchdog",
                                      "Node Terminator Service", "Node Core Service"}));
  // The tree and the list are kept apart, so the count is checked too: no old job remains and no
  // service is listed twice.
  EXPECT_EQ(manager().GetEntryCount(), 5);
}

}  // namespace
}  // namespace kestrum
