#pragma once

#include <atomic>
#include <cstdint>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/manager/engine_observer.h"
#include "engine/manager/job_manager.h"
#include "engine/node/node_events.h"
#include "engine/node/node_service.h"
#include "engine/record/sched_list.h"
#include "engine/services/local_clock.h"
#include "engine/services/node_terminator.h"
#include "platform/event.h"
#include "platform/thread_lock.h"
#include "support/wait_until.h"

namespace kestrum::test {

// Records the state reports of nodes, and counts reports made while the
// application lock was held (there must be none). Nodes report to it
// directly, or a TreeRecorder hands on what the job manager reports.
class StateRecorder final : public NodeEvents {
 public:
  explicit StateRecorder(CThreadLock* appLock = nullptr) : appLock_(appLock) {}

  void OnNodeState(const CNodeService& node, NodeStateCode code) override { RecordState(node.GetId(), code); }
  void OnActionState(const CNodeService& node, int actionIndex, bool executing) override {
    RecordAction(node.GetId(), actionIndex, executing);
  }
  void RecordState(int nodeId, int code) {
    CheckLock();
    std::lock_guard lock(mutex_);
    codes_[nodeId].push_back(code);
  }
  void RecordAction(int jobId, int actionIndex, bool executing) {
    CheckLock();
    std::lock_guard lock(mutex_);
    actions_[jobId].emplace_back(actionIndex, executing ? 1 : 0);
  }

  std::vector<int> Codes(int nodeId) const {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(nodeId);
    return it == codes_.end() ? std::vector<int>() : it->second;
  }
  std::vector<std::pair<int, int>> Actions(int jobId) const {
    std::lock_guard lock(mutex_);
    auto it = actions_.find(jobId);
    return it == actions_.end() ? std::vector<std::pair<int, int>>() : it->second;
  }
  // Waits until node `nodeId` reported exactly `expected` so far.
  bool WaitForCodes(int nodeId, const std::vector<int>& expected) const {
    return WaitUntil([&] { return Codes(nodeId).size() >= expected.size(); }) && Codes(nodeId) == expected;
  }
  int LockViolations() const { return lockViolations_.load(); }

 private:
  void CheckLock() {
    if (appLock_ != nullptr && appLock_->HeldByCurrentThread()) ++lockViolations_;
  }

  CThreadLock* appLock_;
  mutable std::mutex mutex_;
  std::map<int, std::vector<int>> codes_;
  std::map<int, std::vector<std::pair<int, int>>> actions_;
  std::atomic<int> lockViolations_{0};
};

// A handle of an item of a TreeRecorder; 0 is no item.
using TreeItem = std::intptr_t;

// The console's tree as an observer of the job manager keeps it, in memory:
// two roots, an item per node (its image the node's state) and an item per
// action of a job. Hands the state reports on to `states`, if given.
class TreeRecorder final : public EngineObserver {
 public:
  struct Item {
    TreeItem parent = 0;
    std::string text;
    int image = 0;
    long data = 0;
  };
  static constexpr TreeItem kServicesRoot = 1;
  static constexpr TreeItem kJobsRoot = 2;

  explicit TreeRecorder(CThreadLock* appLock = nullptr, StateRecorder* states = nullptr)
      : appLock_(appLock), states_(states) {
    items_[kServicesRoot] = Item{0, "Build-in Services", 0, 0};
    items_[kJobsRoot] = Item{0, "Jobs", 0, 0};
  }

  // The item of the node listed as `key`.
  static TreeItem ItemOf(NodeKey key) { return static_cast<TreeItem>(key) + kFirstNodeItem; }

  void OnNodeAdded(const NodeInfo& node) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    items_[ItemOf(node.key)] =
        Item{node.kind == NodeKind::kJob ? kJobsRoot : kServicesRoot, node.name, node.state, node.id};
  }
  void OnNodeRemoved(NodeKey key) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    EraseWithChildren(ItemOf(key));
  }
  void OnActionsChanged(NodeKey key, int jobId, const std::vector<std::string>& names) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    const TreeItem job = ItemOf(key);
    for (TreeItem child : ChildrenOf(job)) EraseWithChildren(child);
    for (const std::string& name : names) items_[nextAction_++] = Item{job, name, kActionImage, 0};
  }
  void OnNodeState(NodeKey key, int id, NodeStateCode state) override {
    CheckLock();
    {
      std::lock_guard lock(mutex_);
      auto it = items_.find(ItemOf(key));
      if (it != items_.end()) it->second.image = state;
    }
    if (states_ != nullptr) states_->RecordState(id, state);
  }
  void OnActionState(NodeKey, int jobId, int actionIndex, bool executing) override {
    CheckLock();
    if (states_ != nullptr) states_->RecordAction(jobId, actionIndex, executing);
  }

  bool Has(TreeItem item) const {
    std::lock_guard lock(mutex_);
    return items_.count(item) != 0;
  }
  Item Get(TreeItem item) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(item);
    return it == items_.end() ? Item{} : it->second;
  }
  // The texts of `parent`'s children, in insertion order.
  std::vector<std::string> Children(TreeItem parent) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (TreeItem child : ChildrenOf(parent)) texts.push_back(items_.at(child).text);
    return texts;
  }
  int LockViolations() const { return lockViolations_.load(); }

  // The console's image of an action item.
  static constexpr int kActionImage = 8;

 private:
  static constexpr TreeItem kFirstNodeItem = 100;
  static constexpr TreeItem kFirstActionItem = TreeItem{1} << 40;

  std::vector<TreeItem> ChildrenOf(TreeItem parent) const {
    std::vector<TreeItem> children;
    for (const auto& [id, item] : items_) {
      if (item.parent == parent) children.push_back(id);
    }
    return children;
  }
  void EraseWithChildren(TreeItem item) {
    for (TreeItem child : ChildrenOf(item)) EraseWithChildren(child);
    items_.erase(item);
  }
  void CheckLock() {
    if (appLock_ != nullptr && appLock_->HeldByCurrentThread()) ++lockViolations_;
  }

  CThreadLock* appLock_;
  StateRecorder* states_;
  mutable std::mutex mutex_;
  std::map<TreeItem, Item> items_;
  TreeItem nextAction_ = kFirstActionItem;
  std::atomic<int> lockViolations_{0};
};

// A job manager with its application lock and nothing else: no built-in
// services, nothing started.
struct BareEngine {
  CJobManager& JobManager() { return manager; }
  CThreadLock& AppLock() { return lock; }

  CThreadLock lock;
  CJobManager manager{lock};
};

// A node whose work the test controls. By default the work succeeds.
class TestNode final : public CNodeService {
 public:
  using Work = std::function<int(TestNode&)>;

  explicit TestNode(int id, bool userJob = true) {
    GetIdentity().SetId(id);
    GetIdentity().SetName("Node " + std::to_string(id));
    GetIdentity().retryDelay = 5;
    SetUserJob(userJob);
  }
  ~TestNode() override {
    if (HasThread()) {
      SetEvents(nullptr);
      Stop();
      WaitForThreadEnd(kInfinite);
    }
  }

  void SetWork(Work work) {
    std::lock_guard lock(mutex_);
    work_ = std::move(work);
  }
  void SetTimeoutWork(Work work) {
    std::lock_guard lock(mutex_);
    timeoutWork_ = std::move(work);
  }
  // `step` runs on the node's thread after its exit, before the thread is gone.
  void SetAfterExit(std::function<void()> step) {
    std::lock_guard lock(mutex_);
    afterExit_ = std::move(step);
  }

  std::atomic<int> runs{0};
  std::atomic<int> timeouts{0};
  std::atomic<int> lastKind{kTriggerNone};

 protected:
  int OnTrigger() override {
    // The kind first: tests wait on the run count, then read the kind.
    lastKind = GetTriggerKind();
    ++runs;
    return Call(work_);
  }
  int OnTimeout() override {
    ++timeouts;
    return Call(timeoutWork_);
  }
  void OnExit() override {
    CNodeService::OnExit();
    std::function<void()> step;
    {
      std::lock_guard lock(mutex_);
      step = afterExit_;
    }
    if (step) step();
  }

 private:
  int Call(Work& work) {
    Work w;
    {
      std::lock_guard lock(mutex_);
      w = work;
    }
    return w ? w(*this) : 0;
  }

  std::mutex mutex_;
  Work work_;
  Work timeoutWork_;
  std::function<void()> afterExit_;
};

// Holds a node's work until the test opens it. Copies share one event, so a
// work that still waits after the test's body ended (a failed assertion, or
// a run counted before its work began) touches no freed memory; the wait is
// bounded, so such a test fails instead of hanging in its node's stop.
class Gate final {
 public:
  // Lets one held work (or the next one to come) go on.
  void Open() const { event_->Set(); }
  // Waits until opened; false after a minute.
  bool Pass() const { return event_->Wait(60000); }

 private:
  std::shared_ptr<Event> event_ = std::make_shared<Event>();
};

// Stops `node` and waits for its thread.
inline void StopAndWait(CNodeService& node) {
  node.Stop();
  node.WaitForThreadEnd(kInfinite);
}

// The terminator's pauses shrunk, for tests that watch the order of things,
// not their pace.
inline CNodeTerminator::Timing ShortTiming() {
  CNodeTerminator::Timing fast;
  fast.passStartMs = 5;
  fast.perEntryMs = 2;
  fast.passEndMs = 1;
  fast.turnMs = 20;
  fast.afterWaitMs = 5;
  return fast;
}

// A schedule entry for every day at `hour24`:`minute`, giving `command`
// to job `jobId`.
inline ScheduleEntry DailyAt(int hour24, int minute, int jobId, int command) {
  ScheduleEntry e;
  e.day = -1;
  e.weekday = -1;
  e.am = hour24 < 12 ? 1 : 0;
  e.hour = hour24 % 12 == 0 ? 12 : hour24 % 12;
  e.minute = minute;
  e.jobId = jobId;
  e.action = command;
  return e;
}

// The local time now, taken clear of a minute's end (waiting into the next
// minute if needed), so an entry for this minute is still current when a
// schedule checks it.
inline kestrum::LocalTime NowClearOfMinuteEnd() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_sec >= 55) std::this_thread::sleep_for(std::chrono::seconds(61 - tm.tm_sec));
  return SystemLocalClock().Now();
}

}  // namespace kestrum::test
