#include "engine/node/node_service.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/node_test_support.h"
#include "platform/event.h"

namespace kestrum {
namespace {

using test::Gate;
using test::StateRecorder;
using test::TestNode;
using test::WaitUntil;

class NodeServiceTest : public ::testing::Test {
 protected:
  NodeServiceTest() : node(1001) { node.SetEvents(&recorder); }
  ~NodeServiceTest() override { test::StopAndWait(node); }

  bool Waiting() {
    return WaitUntil([&] { return node.GetState() == CNodeService::kWaiting; });
  }

  // The first exit of the node's thread, held open after its exit steps
  // until `answered` (at most 300 ms); `open` tells that it is held.
  struct ExitWindow {
    std::atomic<bool> open{false};
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<ExitWindow> HoldFirstExitOpen() {
    auto window = std::make_shared<ExitWindow>();  // the node's thread may outlive the test's body
    node.SetAfterExit([window, first = std::make_shared<std::atomic<bool>>(true)] {
      if (!first->exchange(false)) return;
      window->open = true;
      WaitUntil([&] { return window->answered.load(); }, 300);
    });
    return window;
  }

  StateRecorder recorder;
  TestNode node;
};

TEST_F(NodeServiceTest, ATriggeredRunReportsBusyThenWaitingAndAStopEndsTheThread) {
  ASSERT_EQ(node.Start(), 0);
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerReceive);
  ASSERT_TRUE(recorder.WaitForCodes(1001, {2, 0, 2}));
  EXPECT_EQ(node.lastKind, kTriggerReceive);
  node.Stop();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(recorder.Codes(1001), (std::vector<int>{2, 0, 2, 6, 1}));
  EXPECT_EQ(node.GetState(), CNodeService::kStopped);
  EXPECT_TRUE(node.IsEnded());
  EXPECT_EQ(node.timeouts, 0);  // period -1: no periodic work
}

// The retry rule: a failed run is run again after the retry delay while the
// failures do not exceed the retry count; then the node stops itself.
TEST_F(NodeServiceTest, AFailingRunIsRetriedUntilTheFailuresExceedTheRetryCount) {
  struct Case {
    int retryCount;
    int expectedRuns;
    std::vector<int> expectedCodes;
  };
  for (const Case& c : {Case{0, 1, {2, 0, 2, 1}}, Case{2, 3, {2, 0, 2, 0, 2, 0, 2, 1}}}) {
    SCOPED_TRACE(c.retryCount);
    StateRecorder rec;
    TestNode failing(1002);
    failing.SetEvents(&rec);
    failing.GetIdentity().retryCount = c.retryCount;
    failing.SetWork([](TestNode&) { return 1; });
    failing.Start();
    ASSERT_TRUE(WaitUntil([&] { return failing.GetState() == CNodeService::kWaiting; }));
    failing.Trigger(kTriggerSend);
    ASSERT_TRUE(failing.WaitForThreadEnd(20000));
    EXPECT_EQ(failing.runs, c.expectedRuns);
    EXPECT_EQ(rec.Codes(1002), c.expectedCodes);
    EXPECT_EQ(failing.GetState(), CNodeService::kStopped);
  }
}

// The console edits a running node's name and retry rule while the node's
// thread reads them; the new rule governs the next failure.
TEST_F(NodeServiceTest, TheNameAndRetryRuleChangeSafelyWhileTheNodeRuns) {
  node.SetRetryRule({1, 1000000});
  std::atomic<int> namesSeen{0};
  node.SetWork([&](TestNode& n) {
    if (!n.Name().empty()) ++namesSeen;
    return 1;  // always fails: the loop keeps reading the retry rule
  });
  ASSERT_EQ(node.Start(), 0);
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerRun);
  std::thread editor([&] {
    for (int i = 0; i < 200; ++i) {
      node.SetName("Renamed " + std::to_string(i));
      node.SetRetryRule({1, 1000000 + i});
      EXPECT_EQ(node.IdentitySnapshot().GetId(), 1001);
    }
  });
  editor.join();
  node.SetRetryRule({1, 0});  // the next failure ends the loop
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(node.Name(), "Renamed 199");
  EXPECT_GT(namesSeen.load(), 0);
}

TEST_F(NodeServiceTest, ASuccessResetsTheFailureCount) {
  node.GetIdentity().retryCount = 1;
  node.SetWork([](TestNode& n) { return n.runs % 2 == 1 ? 1 : 0; });  // fail, succeed, fail, ...
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerRun);
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 2 && node.GetState() == CNodeService::kWaiting; }));
  node.Trigger(kTriggerRun);
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 4 && node.GetState() == CNodeService::kWaiting; }));
  EXPECT_TRUE(node.HasThread());  // failures counted from 1 again, so no stop
}

TEST_F(NodeServiceTest, APeriodRunsThePeriodicWorkAndATriggerTheTriggeredWork) {
  node.GetIdentity().period = 2;
  node.Start();
  ASSERT_TRUE(WaitUntil([&] { return node.timeouts >= 3; }));
  EXPECT_EQ(node.runs, 0);
  node.Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 1; }));
}

// A stop during a run ends the run and the thread: no retry, and no retry
// delay before the thread ends.
TEST_F(NodeServiceTest, AStopDuringARunEndsTheThreadWithoutARetry) {
  node.GetIdentity().retryCount = 3;
  node.GetIdentity().retryDelay = 3600 * 1000;
  std::atomic<bool> cutShort{false};
  node.SetWork([&](TestNode& n) {
    cutShort = n.SleepUnlessStopped(kInfinite);  // a long action that watches for stops
    return n.IsStopRequested() ? 1 : 0;
  });
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerSend);
  // The busy report, not the busy state: the state changes before the report.
  ASSERT_TRUE(recorder.WaitForCodes(1001, {2, 0}));
  node.Stop();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_TRUE(cutShort);
  EXPECT_EQ(node.runs, 1);
  EXPECT_EQ(recorder.Codes(1001), (std::vector<int>{2, 0, 6, 2, 1}));
}

TEST_F(NodeServiceTest, AWorkThatNeverChecksEndsTheThreadWhenItReturns) {
  const Gate release;
  node.GetIdentity().retryCount = 3;
  node.SetWork([&, release](TestNode&) { return release.Pass() ? 1 : 1; });
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return node.GetState() == CNodeService::kBusy; }));
  node.Stop();
  EXPECT_TRUE(node.HasThread());
  release.Open();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(node.runs, 1);
}

// Both pending when the loop comes to wait: the trigger runs first (with the
// stop's trigger kind), then the stop ends the thread.
TEST_F(NodeServiceTest, APendingTriggerRunsBeforeAPendingStop) {
  const Gate release;
  node.SetWork([&, release](TestNode& n) {
    if (n.runs == 1) release.Pass();
    return 0;
  });
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return node.GetState() == CNodeService::kBusy; }));
  node.Trigger(kTriggerReceive);
  node.Stop();
  release.Open();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(node.runs, 2);
  EXPECT_EQ(node.lastKind, kTriggerStop);
}

TEST_F(NodeServiceTest, RunNowStartsAStoppedNodeTriggersAWaitingOneAndQueuesForABusyOne) {
  ASSERT_TRUE(node.RunNow(kTriggerSend).ok());  // stopped: started, then triggered
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 1; }));
  EXPECT_EQ(node.lastKind, kTriggerSend);
  ASSERT_TRUE(Waiting());
  ASSERT_TRUE(node.RunNow(kTriggerReceive).ok());  // waiting: triggered
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 2; }));
  EXPECT_EQ(node.lastKind, kTriggerReceive);

  const Gate release;
  std::atomic<bool> hold{true};
  node.SetWork([&, release](TestNode&) {
    if (hold.exchange(false)) release.Pass();
    return 0;
  });
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 3; }));  // held in its work
  EXPECT_TRUE(node.RunNow(kTriggerRun).ok());  // busy: runs once this run ended
  const Status second = node.RunNow(kTriggerReceive);
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.message().find("already has a run waiting"), std::string::npos) << second.message();
  EXPECT_EQ(node.lastKind, kTriggerSend) << "the run under way keeps its kind";
  release.Open();
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 4; }));
  EXPECT_EQ(node.lastKind, kTriggerRun);
  ASSERT_TRUE(Waiting());
  node.Stop();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(node.runs, 4);
}

// A stop is the newer word: the run that waited is dropped, and a node on
// its way to stopping refuses runs, saying so.
TEST_F(NodeServiceTest, AStopDropsTheQueuedRunAndAStoppingNodeRefusesRuns) {
  const Gate release;
  node.SetWork([&, release](TestNode&) { return release.Pass() ? 0 : 1; });
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return node.GetState() == CNodeService::kBusy; }));
  ASSERT_TRUE(node.RunNow(kTriggerReceive).ok());
  node.Stop();
  const Status refused = node.RunNow(kTriggerRun);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("is stopping"), std::string::npos) << refused.message();
  release.Open();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(node.runs, 1);
  // Stopped, it runs again when asked.
  ASSERT_TRUE(node.RunNow(kTriggerReceive).ok());
  release.Open();
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 2; }));
  EXPECT_EQ(node.lastKind, kTriggerReceive);
}

// A run asked for while the node retries a failed run still runs after the
// retries are used up, though the failures would otherwise end the loop.
TEST_F(NodeServiceTest, ARunQueuedDuringRetriesRunsAfterThem) {
  node.GetIdentity().retryCount = 1;
  std::atomic<bool> queued{false};
  node.SetWork([&](TestNode& n) {
    if (!queued.exchange(true)) {
      EXPECT_TRUE(n.RunNow(kTriggerRun).ok());
    }
    return n.lastKind == kTriggerRun ? 0 : 1;
  });
  ASSERT_TRUE(node.RunNow(kTriggerSend).ok());
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 3; }));  // the run, its retry, the queued run
  EXPECT_EQ(node.lastKind, kTriggerRun);
  ASSERT_TRUE(Waiting());
}

// A run asked for while the thread is on its way out, past its loop, is not
// handed to that thread: it waits for it to end and runs on a new one.
TEST_F(NodeServiceTest, ARunAskedForWhileTheThreadEndsRunsOnANewThread) {
  node.GetIdentity().retryCount = 0;
  node.SetWork([](TestNode& n) { return n.runs == 1 ? 1 : 0; });  // the first run fails: the loop ends
  // A run answered while the exit is held would be handed to a thread that
  // ends without taking it.
  const auto window = HoldFirstExitOpen();
  ASSERT_TRUE(node.RunNow(kTriggerSend).ok());
  ASSERT_TRUE(WaitUntil([&] { return window->open.load(); }));
  const Status answer = node.RunNow(kTriggerRun);
  window->answered = true;
  EXPECT_TRUE(answer.ok()) << answer.message();
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 2; }));
  EXPECT_EQ(node.lastKind, kTriggerRun);
}

// A start given while a stopped thread takes its last steps is not lost:
// the thread runs its loop again, and the node reports waiting after stopped.
TEST_F(NodeServiceTest, AStartWhileTheThreadEndsKeepsTheNodeRunning) {
  const auto window = HoldFirstExitOpen();
  ASSERT_EQ(node.Start(), 0);
  ASSERT_TRUE(Waiting());
  node.Stop();
  ASSERT_TRUE(WaitUntil([&] { return window->open.load(); }));
  EXPECT_EQ(node.Start(), 0);
  window->answered = true;
  ASSERT_TRUE(WaitUntil([&] { return recorder.Codes(1001).size() >= 5; }));
  EXPECT_FALSE(node.WaitForThreadEnd(200)) << "the start was lost: the thread ended";
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerRun);
  EXPECT_TRUE(recorder.WaitForCodes(1001, {2, 6, 1, 2, 2, 0, 2}));
}

TEST_F(NodeServiceTest, ActivateStartsAStoppedNodeWithoutRunningIt) {
  node.Activate();
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(node.GetTriggerKind(), kTriggerActivate);
  EXPECT_EQ(node.runs, 0);
  EXPECT_EQ(recorder.Codes(1001), (std::vector<int>{2}));
}

TEST_F(NodeServiceTest, ANodeBearingTheDeletionMarkReportsOnly7WhenStarted) {
  node.SetDeletionMark(true);
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 1; }));
  node.Stop();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(recorder.Codes(1001), (std::vector<int>{7}));
}

TEST_F(NodeServiceTest, AStoppedNodeStartsAgainOnANewThread) {
  for (int round = 1; round <= 3; ++round) {
    node.Start();
    ASSERT_TRUE(Waiting());
    node.Trigger(kTriggerRun);
    ASSERT_TRUE(WaitUntil([&] { return node.runs == round; }));
    node.Stop();
    ASSERT_TRUE(node.WaitForThreadEnd(20000));
  }
}

// An exception out of the work ends the thread like a stop; the node can be
// started again.
TEST_F(NodeServiceTest, AnExceptionFromTheWorkEndsTheThreadAndReportsStopped) {
  node.SetWork([](TestNode& n) -> int {
    if (n.runs == 1) throw std::runtime_error("broken work");
    return 0;
  });
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerRun);
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_EQ(recorder.Codes(1001), (std::vector<int>{2, 0, 1}));
  node.Start();
  ASSERT_TRUE(Waiting());
  node.Trigger(kTriggerRun);
  ASSERT_TRUE(WaitUntil([&] { return node.runs == 2; }));
}

TEST_F(NodeServiceTest, ARetiredNodeNeverStartsAgain) {
  node.Start();
  ASSERT_TRUE(Waiting());
  EXPECT_FALSE(node.RetireIfEnded());  // its thread runs
  node.Stop();
  ASSERT_TRUE(node.WaitForThreadEnd(20000));
  EXPECT_TRUE(node.RetireIfEnded());
  EXPECT_EQ(node.Start(), 1);
  EXPECT_FALSE(node.HasThread());
  const Status refused = node.RunNow(kTriggerRun);
  EXPECT_NE(refused.message().find("has been removed"), std::string::npos) << refused.message();
  EXPECT_EQ(node.runs, 0);
}

}  // namespace
}  // namespace kestrum
