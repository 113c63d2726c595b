/*
 * Checks how a job runs its actions, stops, and accepts or refuses edits. The run tests use a real
 * worker thread through RunningEngine and watch it through an observer. The observer is called on
 * that worker, so blocking inside OnActionState freezes the job in a known action while the test
 * thread makes its calls. Tests that hold a job keep one order: start, wait for the waiting state,
 * trigger, wait until held, act, release. The list tests need no engine and compare action order
 * and record pointers on jobs that were never started.
 */
#include "engine/job/job.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/record/job_ref_params.h"
#include "engine/record/log_text_params.h"
#include "engine/node_test_support.h"
#include "driver/running_engine.h"
#include "engine/node/trigger_kind.h"
#include "platform/com/thread_stop_slot.h"
#include "platform/text_field.h"

namespace kestrum {
namespace {

using test::LogLine;
using test::NewAction;
using test::NewJob;
using test::RunningEngine;
using test::WaitUntil;

std::unique_ptr<CJobAction> WriteLog(const std::string& text) {
  auto action = NewAction("Write Log");
  CopyToField(static_cast<CLogTextParams*>(action->GetRecord())->text, CLogTextParams::kTextWidth, text);
  return action;
}

std::unique_ptr<CJobAction> JobControl(const std::string& kind, int target) {
  // Use this for kinds whose record is a CJobRefParams, because the cast is not checked. The
  // target need not exist: a missing job shows up when the action runs.
  auto action = NewAction(kind);
  static_cast<CJobRefParams*>(action->GetRecord())->jobId = target;
  return action;
}

// Records the action states a job reports; can hold the job at the start
// of an action until the test lets it go on.
class ActionStates final : public EngineObserver {
 public:
  void OnNodeAdded(const NodeInfo&) override {}
  void OnNodeRemoved(NodeKey) override {}
  void OnActionsChanged(NodeKey, int, const std::vector<std::string>&) override {}
  void OnNodeState(NodeKey, int, NodeStateCode) override {}
  // The state is recorded before a possible hold, so the start of the held action is already in
  // the list. Waiting on the condition gives up the mutex, which lets the test thread call States
  // and Release meanwhile.
  void OnActionState(NodeKey, int, int index, bool executing) override {
    std::unique_lock lock(mutex_);
    states_.emplace_back(index, executing ? 1 : 0);
    if (executing && index == holdAt_) {
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holding(); });
    }
  }

  std::vector<std::pair<int, int>> States() {
    std::lock_guard lock(mutex_);
    return states_;
  }
  void HoldAt(int index) {
    std::lock_guard lock(mutex_);
    holdAt_ = index;
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    // Setting -1 both ends the wait in progress and switches holding off, so later actions and
    // runs pass straight through.
    holdAt_ = -1;
    changed_.notify_all();
  }

 private:
  bool holding() const { return holdAt_ >= 0; }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, int>> states_;
  int holdAt_ = -1;
  // Stays true once set, so one object serves one hold; a second WaitUntilHeld would return at
  // once.
  bool held_ = false;
};

class JobRunTest : public ::testing::Test {
 protected:
  JobRunTest() { engine.manager().SetObserver(&states); }
  ~JobRunTest() override { engine.manager().SetObserver(nullptr); }

  // Declared before the engine so that it is destroyed after it. The destructor takes the observer
  // off while both still exist.
  ActionStates states;
  RunningEngine engine;
};

TEST_F(JobRunTest, AJobWithoutActionsCountsARunAndReportsNoActionState) {
  auto job = engine.Add(NewJob(1001, "Empty"));
  EXPECT_EQ(engine.RunAndWait(1001, kTriggerRun), 0);
  EXPECT_EQ(job->GetRunsExecuted(), 1);
  EXPECT_TRUE(states.States().empty());
}

// The first failing action ends the run: the actions after it never run.
TEST_F(JobRunTest, TheFirstFailingActionEndsTheRun) {
  auto job = engine.Add(NewJob(1001, "Three"));
  job->AddAction(WriteLog("first"));
  job->AddAction(JobControl("Start Job", 1005));  // no such job
  job->AddAction(WriteLog("third"));
  EXPECT_EQ(engine.RunAndWait(1001, kTriggerRun), 1);
  // The failing action at index 1 still reports its end. Index 2 is missing here, and "third" is
  // missing from the log lines.
  EXPECT_EQ(states.States(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}, {1, 1}, {1, 0}}));
  EXPECT_EQ(engine.LinesOf(1001), (std::vector<LogLine>{{1001, "first", ""},
                                                        {1001, "Starting job", "1005"},
                                                        {1001, "ERROR : ", "there is no job 1005 to run"}}));
}

// A stop requested while the last action runs: that action completes and
// reports its end, and the run fails.
TEST_F(JobRunTest, AStopDuringTheLastActionFailsTheRunAfterIt) {
  auto job = engine.Add(NewJob(1001, "Stops itself"));
  job->AddAction(WriteLog("before"));
  // The job asks for its own stop from its own thread, so the request cannot wait for that thread
  // to end. The run returns 1 although both actions completed.
  job->AddAction(JobControl("Stop Job", 1001));
  EXPECT_EQ(engine.RunAndWait(1001, kTriggerRun), 1);
  EXPECT_EQ(states.States(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}, {1, 1}, {1, 0}}));
  EXPECT_TRUE(job->WaitForThreadEnd(20000));
}

TEST_F(JobRunTest, StartingAJobAgainResetsItsExecutedCount) {
  auto job = engine.Add(NewJob(1001, "Counted"));
  for (int i = 0; i < 5; ++i) ASSERT_EQ(engine.RunAndWait(1001, kTriggerRun), 0);
  EXPECT_EQ(job->GetRunsExecuted(), 5);
  // Runs of one start add up. The old thread has to be gone before Start, and it is that start,
  // not a new run, that sets the count back to 0.
  engine.manager().StopJobById(1001);
  ASSERT_TRUE(job->WaitForThreadEnd(20000));
  job->Start();
  EXPECT_EQ(job->GetRunsExecuted(), 0);
}

// Changes to a running job's list or settings are refused while its run
// holds them, and accepted once the run has ended.
TEST_F(JobRunTest, ARunningJobRefusesChangesToItsActionsAndSettings) {
  auto job = engine.Add(NewJob(1001, "Busy"));
  job->AddAction(WriteLog("one"));
  job->AddAction(WriteLog("two"));
  CParamRecord* firstRecord = job->GetActionAt(0)->GetRecord();
  auto edited = NewJob(1002, "Edited copy");
  edited->AddAction(WriteLog("replacement"));
  CopyToField(edited->GetSettings().address, CConnParams::kAddressWidth, "other-source");

  // The hold has to be in place before the trigger, or the run could pass action 0 without
  // stopping.
  states.HoldAt(0);
  job->Start();
  ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kWaiting; }));
  job->Trigger(kTriggerRun);
  states.WaitUntilHeld();

  // The indexes are valid for a list of two: 0 exists, and a move to 2 means the end. EBUSY
  // therefore comes from the run in progress and not from a bad index.
  const Status refusals[] = {job->CopyFrom(*edited), job->AddAction(WriteLog("late")), job->RemoveActionAt(0),
                             job->MoveAction(0, 2), job->SetFromRecord(edited->ToRecord()),
                             job->ReconfigureAction(0)};
  for (const Status& st : refusals) {
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.code(), EBUSY);
    EXPECT_NE(st.message().find("Job 1001 (Busy) is running"), std::string::npos) << st.message();
  }
  EXPECT_EQ(job->ToRecord().actions.size(), 2u);  // reading is not blocked
  states.Release();
  ASSERT_TRUE(WaitUntil([&] { return job->GetRunsCompleted() == 1; }));
  EXPECT_EQ(job->GetActionAt(0)->GetRecord(), firstRecord);
  EXPECT_STREQ(job->GetSettings().address, "");

  // The job has not been stopped at this point, so an edit needs the end of the run, not the end
  // of the thread. One action afterwards, not three, shows that the copy replaces the list.
  ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kWaiting; }));
  EXPECT_TRUE(job->CopyFrom(*edited).ok());
  EXPECT_EQ(job->GetActionCount(), 1);
  EXPECT_STREQ(job->GetSettings().address, "other-source");
}

// Looks at the running thread's stop slot as a component of action 0
// would: when the action starts, and again after the test let it go on.
class StopSlotProbe final : public EngineObserver {
 public:
  struct Seen {
    bool hasFd = false;
    bool requestedAtStart = false;
    bool requestedLater = false;
    StopWait wait = StopWait::kFailed;
  };

  void OnNodeAdded(const NodeInfo&) override {}
  void OnNodeRemoved(NodeKey) override {}
  void OnActionsChanged(NodeKey, int, const std::vector<std::string>&) override {}
  void OnNodeState(NodeKey, int, NodeStateCode) override {}
  void OnActionState(NodeKey, int, int index, bool executing) override {
    if (index != 0 || !executing) return;
    // Read before the hold begins, so this is the state the action starts with. The slot belongs
    // to the calling thread, which is why the probe has to look from inside the callback.
    Seen seen{ThreadStopFd() >= 0, ThreadStopRequested()};
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    seen.requestedLater = ThreadStopRequested();
    // The last argument follows from what was just read: -1 after a stop request, where the test
    // expects kStopRequested, and 0 otherwise, where it expects kTimedOut.
    seen.wait = WaitForStopOr(-1, 0, seen.requestedLater ? -1 : 0);
    runs_.push_back(seen);
    // Cleared for the next run. With released_ still true the second run would not stop here, and
    // with held_ still true the test would go on before that run had arrived.
    held_ = released_ = false;
    changed_.notify_all();
  }

  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<Seen> Runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
  std::vector<Seen> runs_;
};

// The components of a running action see the job's stop request through
// the thread's stop slot, and a restarted job starts with it cleared.
TEST(JobStopSlot, TheRunningActionSeesTheJobsStopRequest) {
  StopSlotProbe probe;
  RunningEngine engine;
  engine.manager().SetObserver(&probe);
  auto job = engine.Add(NewJob(1001, "Stopped"));
  job->AddAction(WriteLog("one"));

  for (bool stop : {true, false}) {
    job->Start();
    ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kWaiting; }));
    job->Trigger(kTriggerRun);
    probe.WaitUntilHeld();
    // This has to return while the worker is still blocked in the probe, since the release comes
    // after it; a stop that waited for the thread would hang here.
    if (stop) engine.manager().StopJobById(1001);
    probe.Release();
    if (stop) {
      ASSERT_TRUE(job->WaitForThreadEnd(20000));
    }
  }
  // The loop does not wait for the second run to finish, and its result is stored after the
  // release, so the size is polled.
  ASSERT_TRUE(WaitUntil([&] { return probe.Runs().size() == 2; }));
  const auto runs = probe.Runs();
  EXPECT_TRUE(runs[0].hasFd);
  EXPECT_FALSE(runs[0].requestedAtStart);
  EXPECT_TRUE(runs[0].requestedLater);
  EXPECT_EQ(runs[0].wait, StopWait::kStopRequested);
  EXPECT_TRUE(runs[1].hasFd);
  EXPECT_FALSE(runs[1].requestedAtStart);
  EXPECT_FALSE(runs[1].requestedLater);
  EXPECT_EQ(runs[1].wait, StopWait::kTimedOut);
  EXPECT_EQ(ThreadStopFd(), -1);  // the slot is the worker thread's alone
}

// A job with four "Write Log" actions whose texts A to D follow them
// through moves.
std::shared_ptr<CJob> FourActions() {
  auto job = NewJob(1001, "List");
  for (const char* text : {"A", "B", "C", "D"}) job->AddAction(WriteLog(text));
  return job;
}

std::string Order(const CJob& job) {
  std::string order;
  for (int i = 0; i < job.GetActionCount(); ++i) {
    auto* log = dynamic_cast<CLogTextParams*>(job.GetActionAt(i)->GetRecord());
    order += log != nullptr ? log->text : "?";
  }
  return order;
}

class JobListTest : public ::testing::Test {
 protected:
  // The member hides the free function of the same name, hence the qualified call.
  std::string Order() const { return kestrum::Order(*job); }

  std::shared_ptr<CJob> job = FourActions();
};

TEST(JobList, MoveActionPutsTheActionBeforeTheOneAtTheTargetAndKeepsItsRecord) {
  struct Case {
    int from, to;
    const char* order;
  };
  // The target index counts places before the move: 0 to 2 puts A in front of C and gives BACD,
  // while 1 to 2 leaves B where it is. A target of 4, the count, means the end. Source -1 or 4 and
  // target 5 are out of range; they change nothing and still return ok.
  for (const Case& c : {Case{0, 2, "BACD"}, Case{3, 1, "ADBC"}, Case{1, 1, "ABCD"}, Case{1, 2, "ABCD"},
                        Case{0, 4, "BCDA"}, Case{3, 0, "DABC"}, Case{-1, 2, "ABCD"}, Case{4, 0, "ABCD"},
                        Case{0, 5, "ABCD"}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    auto job = FourActions();
    std::vector<CParamRecord*> records;
    for (int i = 0; i < 4; ++i) records.push_back(job->GetActionAt(i)->GetRecord());
    ASSERT_TRUE(job->MoveAction(c.from, c.to).ok());
    EXPECT_EQ(Order(*job), c.order);
    for (int i = 0; i < 4; ++i) {
      const char* text = static_cast<CLogTextParams*>(job->GetActionAt(i)->GetRecord())->text;
      // The letter gives the action's old index: 'B' - 'A' = 1 selects the second record saved
      // above. Equal pointers show that the move did not copy the record.
      EXPECT_EQ(job->GetActionAt(i)->GetRecord(), records[text[0] - 'A']);
      EXPECT_TRUE(job->GetActionAt(i)->OwnsRecord());
    }
  }
}

TEST_F(JobListTest, RemoveActionAtKeepsTheOthersInOrder) {
  job->AddAction(WriteLog("E"));  // a full first block of five
  ASSERT_TRUE(job->RemoveActionAt(2).ok());
  EXPECT_EQ(Order(), "ABDE");
  // Four actions remain, so 4 is just past the end. An index out of range returns ok and changes
  // nothing, as does 0 on the emptied list below.
  ASSERT_TRUE(job->RemoveActionAt(4).ok());
  ASSERT_TRUE(job->RemoveActionAt(-1).ok());
  EXPECT_EQ(Order(), "ABDE");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(job->RemoveActionAt(0).ok());
  ASSERT_TRUE(job->RemoveActionAt(0).ok());
  EXPECT_EQ(job->GetActionCount(), 0);
}

// A copy owns records of its own: editing and deleting it leaves the
// source's actions and records as they were.
TEST_F(JobListTest, ACopyCanBeEditedAndDeletedWithoutTouchingTheSource) {
  job->AddAction(JobControl("Start Send Job", 1003));
  CJobSettings& s = job->GetSettings();
  CopyToField(s.address, sizeof s.address, "source-dsn");
  CopyToField(s.databaseId, sizeof s.databaseId, "02");
  CopyToField(s.idIndexPath, sizeof s.idIndexPath, "/source/kestrum.st");
  CopyToField(s.domain, sizeof s.domain, "SOURCE");
  s.master = 1;
  job->CreateTableList();
  job->GetTableList()->Add("ITEMS", 1, 2);
  job->GetTableList()->Add("NOTES", 0, 2);

  auto copy = NewJob(1002, "Copy");
  // A path of its own lets the test tell kept fields from copied ones: address, database id and
  // master come over from the source, while path, domain and identity do not.
  CopyToField(copy->GetSettings().idIndexPath, CJobSettings::kIdIndexPathWidth, "/copy/kestrum.st");
  ASSERT_TRUE(copy->CopyFrom(*job).ok());
  EXPECT_EQ(copy->GetActionCount(), 5);
  EXPECT_NE(copy->GetActionAt(0)->GetRecord(), job->GetActionAt(0)->GetRecord());
  EXPECT_STREQ(copy->GetSettings().address, "source-dsn");
  EXPECT_STREQ(copy->GetSettings().databaseId, "02");
  EXPECT_EQ(copy->GetSettings().master, 1);
  EXPECT_STREQ(copy->GetSettings().idIndexPath, "/copy/kestrum.st");
  EXPECT_STREQ(copy->GetSettings().domain, "");
  ASSERT_NE(copy->GetTableList(), nullptr);
  EXPECT_EQ(copy->GetTableList()->GetName(1), "NOTES");
  EXPECT_EQ(copy->GetTableList()->IsSelected(1), 0);
  EXPECT_EQ(copy->GetIdentity().GetId(), 1002);

  ASSERT_TRUE(copy->RemoveActionAt(0).ok());
  // The removal moved the job reference from index 4 to 3. If the records were shared, the source
  // would now show 1999 instead of 1003.
  static_cast<CJobRefParams*>(copy->GetActionAt(3)->GetRecord())->jobId = 1999;
  copy.reset();
  EXPECT_EQ(Order(), "ABCD?");
  EXPECT_EQ(static_cast<CJobRefParams*>(job->GetActionAt(4)->GetRecord())->jobId, 1003);
  EXPECT_EQ(job->ToRecord().actions.size(), 5u);
}

TEST_F(JobListTest, ACopyTakesTheSourcesTableListOnlyWhenTheSourceHasOne) {
  auto target = NewJob(1002, "Target");
  target->CreateTableList();
  target->GetTableList()->Add("KEPT", 1, 2);
  auto withoutList = NewJob(1003, "No tables");
  ASSERT_TRUE(target->CopyFrom(*withoutList).ok());
  ASSERT_NE(target->GetTableList(), nullptr);
  EXPECT_EQ(target->GetTableList()->GetName(0), "KEPT");

  job->CreateTableList();
  job->GetTableList()->Add("SOURCE", 1, 2);
  ASSERT_TRUE(target->CopyFrom(*job).ok());
  // A count of 1 shows that the list with KEPT was replaced and not added to.
  ASSERT_EQ(target->GetTableList()->GetCount(), 1);
  EXPECT_EQ(target->GetTableList()->GetName(0), "SOURCE");

  job->GetSettings().databaseType = 7;  // a type with no table list
  // The target held SOURCE before this copy, so null means the list was dropped; a source that
  // merely has no list, as in the first copy, leaves it alone.
  ASSERT_TRUE(target->CopyFrom(*job).ok());
  EXPECT_EQ(target->GetTableList(), nullptr);
}

}  // namespace
}  // namespace kestrum
