#include "engine/manager/job_manager.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/node_test_support.h"
#include "engine/services/wait_window.h"
#include "platform/event.h"

namespace kestrum {
namespace {

using test::Gate;
using test::StateRecorder;
using test::TestNode;
using test::TreeItem;
using test::TreeRecorder;
using test::WaitUntil;

class RecordingWaitWindow final : public WaitWindow {
 public:
  bool Show(const std::string& message) override {
    shown = message;
    return true;
  }
  void Hide() override { hidden = true; }
  std::string shown;
  bool hidden = false;
};

class JobManagerTest : public ::testing::Test {
 protected:
  JobManagerTest() : recorder(&context.AppLock()), tree(&context.AppLock(), &recorder) {
    manager().SetObserver(&tree);
    manager().GetTerminator().SetTiming(test::ShortTiming());
  }
  ~JobManagerTest() override {
    manager().SetObserver(nullptr);
    EXPECT_EQ(tree.LockViolations(), 0) << "the tree was called under the application lock";
    EXPECT_EQ(recorder.LockViolations(), 0) << "a state was reported under the application lock";
  }

  CJobManager& manager() { return context.JobManager(); }
  // The tree item of the node listed with `id`.
  TreeItem ItemOf(int id) { return TreeRecorder::ItemOf(manager().FindEntry(id)->node->GetKey()); }

  std::shared_ptr<TestNode> AddNode(int id, bool userJob = true) {
    auto node = std::make_shared<TestNode>(id, userJob);
    manager().AddJob(node);
    return node;
  }
  static bool Waiting(CNodeService& node) {
    return WaitUntil([&] { return node.GetState() == CNodeService::kWaiting; });
  }

  test::BareEngine context;
  StateRecorder recorder;
  TreeRecorder tree;
};

TEST_F(JobManagerTest, LookupsByIdAcceptOnlyTheServiceAndJobRanges) {
  for (int id : {10, 11, 99, 100, 999, 1000, 1999, 2000}) AddNode(id);
  for (int id : {11, 99, 1000, 1999}) {
    EXPECT_NE(manager().FindJob(id), nullptr) << id;
    EXPECT_GE(manager().IndexOfJob(id), 0) << id;
  }
  for (int id : {10, 100, 999, 2000}) {
    EXPECT_EQ(manager().FindJob(id), nullptr) << id;
    EXPECT_EQ(manager().IndexOfJob(id), -1) << id;
    EXPECT_FALSE(manager().RunJobById(id, kTriggerRun).ok()) << id;
    EXPECT_EQ(manager().StopJobById(id), 1) << id;
    EXPECT_TRUE(manager().FindEntry(id).has_value()) << id;  // no range test there
  }
  EXPECT_FALSE(manager().GetEntry(8).has_value());
  manager().StartAll();
  EXPECT_EQ(manager().FindJob(30).get(), &manager().GetTerminator());
}

TEST_F(JobManagerTest, AddJobPutsJobsUnderJobsAndServicesUnderServices) {
  auto job = AddNode(1001);
  auto service = AddNode(11, false);
  auto stopping = std::make_shared<TestNode>(1002);
  stopping->RequestStop();
  manager().AddJob(stopping);

  const TreeRecorder::Item jobItem = tree.Get(ItemOf(1001));
  EXPECT_EQ(jobItem.parent, TreeRecorder::kJobsRoot);
  EXPECT_EQ(jobItem.text, "Node 1001");
  EXPECT_EQ(jobItem.image, kNodeStopped);
  EXPECT_EQ(jobItem.data, 1001);
  EXPECT_EQ(tree.Get(ItemOf(11)).parent, TreeRecorder::kServicesRoot);
  EXPECT_EQ(tree.Get(ItemOf(1002)).image, kNodeStartedMarked);
  EXPECT_EQ(job->Jobs(), &manager());
  EXPECT_NE(job->GetKey(), manager().FindEntry(11)->node->GetKey());
  EXPECT_EQ(manager().GetEntryCount(), 3);
}

TEST_F(JobManagerTest, StartAllAddsTheMembersAndStartsTheServicesByTheirFlags) {
  auto schedule = AddNode(11, false);
  schedule->GetIdentity().runOnLoad = 1;
  auto watchdog = AddNode(14, false);
  watchdog->GetIdentity().startOnLoad = 0;
  manager().StartAll();

  EXPECT_TRUE(manager().IsStarted());
  ASSERT_TRUE(WaitUntil([&] { return schedule->runs == 1; }));
  EXPECT_EQ(schedule->lastKind, kTriggerRun);
  EXPECT_EQ(watchdog->GetState(), CNodeService::kStopped);
  for (int member : {30, 31}) {
    std::optional<JobEntry> entry = manager().FindEntry(member);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(tree.Get(ItemOf(member)).image, kNodeStartedMarked);
    EXPECT_TRUE(recorder.WaitForCodes(member, {kNodeStartedMarked}));
  }
}

TEST_F(JobManagerTest, StopJobStopsOnlyAStartedNodeWithoutAPendingStop) {
  auto job = AddNode(1001);
  EXPECT_EQ(manager().StopJob(*job), 1);
  // Held in a run, the job keeps its stop pending until the test lets go.
  const Gate release;
  job->SetWork([release](TestNode&) { return release.Pass() ? 0 : 1; });
  job->Start();
  ASSERT_TRUE(Waiting(*job));
  job->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return job->runs == 1; }));
  EXPECT_EQ(manager().StopJobById(1001), 0);
  EXPECT_EQ(manager().StopJob(*job), 1);
  release.Open();
  ASSERT_TRUE(job->WaitForThreadEnd(20000));
  EXPECT_EQ(manager().StopJob(*job), 1);
}

TEST_F(JobManagerTest, RunAndActivateByIdReachTheJob) {
  auto job = AddNode(1001);
  EXPECT_TRUE(manager().RunJobById(1001, kTriggerReceive).ok());
  ASSERT_TRUE(WaitUntil([&] { return job->runs == 1; }));
  EXPECT_EQ(job->lastKind, kTriggerReceive);
  auto other = AddNode(1002);
  manager().ActivateJobById(1002);
  ASSERT_TRUE(Waiting(*other));
  EXPECT_EQ(other->runs, 0);
}

// A run asked for while the job is busy runs once the run under way has
// ended; a run that will not happen is refused with the reason.
TEST_F(JobManagerTest, RunJobByIdQueuesForABusyJobAndSaysWhyItRefuses) {
  auto job = AddNode(1001);
  const Gate release;
  std::atomic<bool> hold{true};
  job->SetWork([&, release](TestNode&) {
    if (hold.exchange(false)) release.Pass();
    return 0;
  });
  ASSERT_TRUE(manager().RunJobById(1001, kTriggerSend).ok());
  ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kBusy; }));
  ASSERT_TRUE(manager().RunJobById(1001, kTriggerReceive).ok());
  release.Open();
  ASSERT_TRUE(WaitUntil([&] { return job->runs == 2; }));
  EXPECT_EQ(job->lastKind, kTriggerReceive);

  EXPECT_EQ(manager().RunJobById(1005, kTriggerRun).message(), "there is no job 1005 to run");
  manager().SetObserver(nullptr);
  manager().Shutdown();
  const Status closing = manager().RunJobById(1001, kTriggerRun);
  EXPECT_NE(closing.message().find("shutting down"), std::string::npos) << closing.message();
}

// The console deletes its observer after unsetting it: once SetObserver has
// returned, no call of the old observer may still run or start.
TEST_F(JobManagerTest, NoCallOfAnUnsetObserverIsInFlightOrComesLater) {
  class SlowObserver final : public EngineObserver {
   public:
    void OnNodeAdded(const NodeInfo&) override { Call(); }
    void OnNodeRemoved(NodeKey) override { Call(); }
    void OnActionsChanged(NodeKey, int, const std::vector<std::string>&) override { Call(); }
    void OnNodeState(NodeKey, int, NodeStateCode) override { Call(); }
    void OnActionState(NodeKey, int, int, bool) override { Call(); }
    std::atomic<int> calls{0}, inFlight{0}, late{0};
    std::atomic<bool> unset{false};

   private:
    void Call() {
      if (unset) ++late;
      ++inFlight;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++calls;
      --inFlight;
    }
  } slow;
  manager().SetObserver(&slow);
  std::vector<std::shared_ptr<TestNode>> jobs;
  for (int id = 1001; id <= 1004; ++id) {
    jobs.push_back(AddNode(id));
    jobs.back()->Start();
  }
  std::atomic<bool> done{false};
  std::thread triggers([&] {
    while (!done) {
      for (auto& job : jobs) job->Trigger(kTriggerSend);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return slow.calls > 50; }));
  manager().SetObserver(nullptr);
  EXPECT_EQ(slow.inFlight, 0);
  slow.unset = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  done = true;
  triggers.join();
  for (auto& job : jobs) test::StopAndWait(*job);
  EXPECT_EQ(slow.late, 0);
}

TEST_F(JobManagerTest, ARemovedJobGoesWithItsItemOnceItsThreadEnded) {
  manager().StartAll();
  auto job = AddNode(1001);
  job->Start();
  ASSERT_TRUE(Waiting(*job));
  const TreeItem item = ItemOf(1001);
  std::weak_ptr<TestNode> weak = job;
  job.reset();

  manager().RemoveJob(1001);
  // 1 may follow when the thread ends before the mark is set.
  ASSERT_TRUE(WaitUntil([&] { return recorder.Codes(1001).size() >= 2; }));
  EXPECT_EQ(recorder.Codes(1001)[1], kNodeStopRequested);
  // A pass that came before the thread ended leaves the node to the next
  // one; the test does not wait for the terminator's period.
  ASSERT_TRUE(WaitUntil([&] {
    manager().GetTerminator().Trigger(kTriggerRun);
    return weak.expired();
  }));
  EXPECT_FALSE(manager().FindEntry(1001).has_value());
  EXPECT_FALSE(tree.Has(item));
}

// The stop-all of shutdown: a job busy in a long action sees its stop at
// once, so the wait ends in time and leaves nothing running or listed.
TEST_F(JobManagerTest, StopAllWithABusyJobEndsWhenTheJobSeesItsStop) {
  RecordingWaitWindow window;
  manager().SetWaitWindow(&window);
  auto service = AddNode(11, false);
  manager().StartAll();
  auto job = AddNode(1001);
  std::atomic<bool> cutShort{false};
  job->SetWork([&](TestNode& n) {
    cutShort = n.SleepUnlessStopped(10000);
    return cutShort ? 1 : 0;
  });
  job->Start();
  ASSERT_TRUE(Waiting(*job));
  job->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kBusy; }));
  std::weak_ptr<TestNode> weakJob = job, weakService = service;
  job.reset();
  service.reset();

  manager().StopAll(true);

  EXPECT_FALSE(manager().GetTerminator().TimedOut());
  EXPECT_TRUE(cutShort);
  EXPECT_EQ(manager().GetEntryCount(), 0);
  EXPECT_TRUE(weakJob.expired());
  EXPECT_TRUE(weakService.expired());
  EXPECT_TRUE(tree.Children(TreeRecorder::kServicesRoot).empty());
  EXPECT_TRUE(tree.Children(TreeRecorder::kJobsRoot).empty());
  EXPECT_FALSE(manager().GetTerminator().HasThread());
  EXPECT_FALSE(manager().GetCoreService().HasThread());
  EXPECT_EQ(window.shown, "Stopping active jobs. It may take 30 seconds");
  EXPECT_TRUE(window.hidden);

  // The next document starts the members again, one entry each.
  manager().StartAll();
  EXPECT_EQ(manager().GetEntryCount(), 2);
  EXPECT_EQ(tree.Children(TreeRecorder::kServicesRoot),
            (std::vector<std::string>{"Node Terminator Service", "Node Core Service"}));
}

// A job that ignores its stop outlasts the wait: the wait times out, the job
// stays listed and the removed entries' items stay until a later stop-all
// ends in time.
TEST_F(JobManagerTest, AStopAllThatTimesOutKeepsTheItemsUntilOneEndsInTime) {
  auto service = AddNode(11, false);
  manager().StartAll();
  service->Start();
  const TreeItem serviceItem = ItemOf(11);
  const Gate release;
  auto job = AddNode(1001);
  job->SetWork([&, release](TestNode&) { return release.Pass() ? 0 : 1; });
  job->Start();
  ASSERT_TRUE(Waiting(*job));
  job->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kBusy; }));

  manager().StopAll(true);
  EXPECT_TRUE(manager().GetTerminator().TimedOut());
  EXPECT_TRUE(manager().FindEntry(1001).has_value());
  EXPECT_FALSE(manager().FindEntry(11).has_value());
  EXPECT_TRUE(tree.Has(serviceItem));
  // The next document's node with the same id is the one found by id.
  auto successor = AddNode(1001);
  EXPECT_EQ(manager().FindJob(1001), successor);

  release.Open();
  ASSERT_TRUE(job->WaitForThreadEnd(20000));
  job.reset();
  manager().StopAll(true);
  EXPECT_FALSE(manager().GetTerminator().TimedOut());
  EXPECT_EQ(manager().GetEntryCount(), 0);
  EXPECT_FALSE(tree.Has(serviceItem));
}

// A shutdown that gives up on a job ignoring its stop names the job and
// keeps it listed, so nothing deletes it under its thread; once the job
// ends, a shutdown empties the list.
TEST_F(JobManagerTest, ABoundedShutdownNamesTheJobsStillRunningAndKeepsThem) {
  manager().StartAll();
  const Gate release;
  auto job = AddNode(1001);
  job->SetWork([&, release](TestNode&) { return release.Pass() ? 0 : 1; });
  job->Start();
  ASSERT_TRUE(Waiting(*job));
  job->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return job->GetState() == CNodeService::kBusy; }));

  // The member services may not have ended either once the job used up
  // the time: only the job is sure to be named.
  const std::vector<std::string> stillRunning = manager().Shutdown(200);
  EXPECT_NE(std::find(stillRunning.begin(), stillRunning.end(), "Node 1001"), stillRunning.end());
  EXPECT_TRUE(manager().FindEntry(1001).has_value());
  EXPECT_TRUE(job->HasThread());

  release.Open();
  EXPECT_TRUE(manager().Shutdown(20000).empty());
  EXPECT_EQ(manager().GetEntryCount(), 0);
  EXPECT_FALSE(job->HasThread());
}

// A console that handles reports only on its own thread, and serves none
// while it waits in the stop-all: any report a stopping node sent would hold
// that node until the wait gave up.
class ConsoleLikeListener final : public EngineObserver {
 public:
  void OnNodeAdded(const NodeInfo&) override { HoldWhileConsoleWaits(); }
  void OnNodeRemoved(NodeKey) override { HoldWhileConsoleWaits(); }
  void OnActionsChanged(NodeKey, int, const std::vector<std::string>&) override { HoldWhileConsoleWaits(); }
  void OnNodeState(NodeKey, int, NodeStateCode) override { HoldWhileConsoleWaits(); }
  void OnActionState(NodeKey, int, int, bool) override { HoldWhileConsoleWaits(); }
  std::atomic<std::thread::id> console{};
  std::atomic<bool> waiting{false};
  std::atomic<int> held{0};

 private:
  void HoldWhileConsoleWaits() {
    if (std::this_thread::get_id() == console.load()) return;
    if (waiting) ++held;
    while (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(JobManagerTest, NoStoppingNodeWaitsForTheConsoleDuringAStopAll) {
  ConsoleLikeListener console;
  console.console = std::this_thread::get_id();
  manager().SetObserver(&console);
  manager().StartAll();
  std::vector<std::shared_ptr<TestNode>> jobs;
  for (int id = 1001; id <= 1008; ++id) {
    jobs.push_back(AddNode(id));
    jobs.back()->Start();
  }
  for (auto& job : jobs) ASSERT_TRUE(Waiting(*job));
  jobs.clear();
  console.waiting = true;
  manager().StopAll(true);
  console.waiting = false;
  EXPECT_FALSE(manager().GetTerminator().TimedOut());
  EXPECT_EQ(console.held, 0);
  EXPECT_EQ(manager().GetEntryCount(), 0);
}

TEST_F(JobManagerTest, BeforeTheFirstStartAStopAllOnlyStopsAndMarks) {
  auto job = AddNode(1001);
  job->Start();
  ASSERT_TRUE(Waiting(*job));
  manager().StopAll(false);
  ASSERT_TRUE(job->WaitForThreadEnd(20000));
  EXPECT_TRUE(job->HasDeletionMark());
  EXPECT_EQ(manager().GetEntryCount(), 1);  // no terminator runs yet
}

// Adds, removals, runs, stops and lookups from several threads at once:
// no node is used after it is deleted or deleted under its thread (the
// sanitizers watch), and the closing stop-all deletes every one of them.
TEST_F(JobManagerTest, StressOfAddRemoveRunAndStopLeavesNothingBehind) {
  manager().StartAll();
  constexpr int kIds = 12;
  std::atomic<bool> done{false};
  std::mutex madeMutex;
  std::vector<std::weak_ptr<TestNode>> made;

  std::thread adder([&] {
    for (int i = 0; i < 60; ++i) {
      auto node = std::make_shared<TestNode>(1000 + i % kIds);
      node->SetWork([](TestNode& n) { return n.SleepUnlessStopped(1) ? 1 : 0; });
      {
        std::lock_guard lock(madeMutex);
        made.push_back(node);
      }
      manager().AddJob(node);
      if (i % 2 == 0) node->Start();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto worker = [&](int seed) {
    std::mt19937 rng(seed);
    while (!done) {
      const int id = 1000 + static_cast<int>(rng() % kIds);
      switch (rng() % 6) {
        case 0: manager().RemoveJob(id); break;
        case 1: manager().StopJobById(id); break;
        case 2: manager().ActivateJobById(id); break;
        case 3:
          if (auto node = manager().FindJob(id)) node->Trigger(kTriggerSend);
          break;
        case 4:
          if (auto node = manager().FindJob(id)) node->Start();
          break;
        case 5: (void)manager().RunJobById(id, kTriggerReceive); break;
      }
      for (int i = 0; i < manager().GetEntryCount(); ++i) manager().GetEntry(i);
    }
  };
  std::thread w1(worker, 1), w2(worker, 2), w3(worker, 3);
  adder.join();
  done = true;
  w1.join();
  w2.join();
  w3.join();

  manager().StopAll(true);
  EXPECT_FALSE(manager().GetTerminator().TimedOut());
  EXPECT_EQ(manager().GetEntryCount(), 0);
  std::lock_guard lock(madeMutex);
  for (const auto& weak : made) EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace kestrum
