#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/services/local_clock.h"
#include "engine/node/node_service.h"
#include "engine/node/node_state_listener.h"
#include "engine/services/node_terminator.h"
#include "engine/manager/node_tree.h"
#include "engine/record/sched_list.h"
#include "platform/thread_lock.h"
#include "support/wait_until.h"

namespace kestrum::test {

// Records the state reports of nodes, and counts reports made while the
// application lock was held (there must be none).
class StateRecorder final : public NodeStateListener {
 public:
  explicit StateRecorder(CThreadLock* appLock = nullptr) : appLock_(appLock) {}

  void OnNodeState(int nodeId, int code) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    codes_[nodeId].push_back(code);
  }
  void OnActionState(int jobId, int actionIndex, int executing) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    actions_[jobId].emplace_back(actionIndex, executing);
  }

  std::vector<int> Codes(int nodeId) const {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(nodeId);
    return it == codes_.end() ? std::vector<int>() : it->second;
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

// A tree in memory with two roots, like the console's.
class TreeRecorder final : public NodeTree {
 public:
  struct Item {
    TreeItem parent = 0;
    std::string text;
    int image = 0;
    long data = 0;
    bool expanded = false;
  };
  static constexpr TreeItem kServicesRoot = 1;
  static constexpr TreeItem kJobsRoot = 2;

  explicit TreeRecorder(CThreadLock* appLock = nullptr) : appLock_(appLock) {
    items_[kServicesRoot] = Item{0, "Build-in Services", 0, 0, false};
    items_[kJobsRoot] = Item{0, "Jobs", 0, 0, false};
  }

  TreeItem InsertItem(TreeItem parent, const std::string& text, int image, long data) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    const TreeItem item = next_++;
    items_[item] = Item{parent, text, image, data, false};
    return item;
  }
  void DeleteItem(TreeItem item) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    EraseWithChildren(item);
  }
  void SetItemData(TreeItem item, long data) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    items_[item].data = data;
  }
  void ExpandItem(TreeItem item) override {
    CheckLock();
    std::lock_guard lock(mutex_);
    items_[item].expanded = true;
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
    for (const auto& [id, item] : items_) {
      if (item.parent == parent) texts.push_back(item.text);
    }
    return texts;
  }
  int LockViolations() const { return lockViolations_.load(); }

 private:
  void EraseWithChildren(TreeItem item) {
    std::vector<TreeItem> children;
    for (const auto& [id, it] : items_) {
      if (it.parent == item) children.push_back(id);
    }
    for (TreeItem child : children) EraseWithChildren(child);
    items_.erase(item);
  }
  void CheckLock() {
    if (appLock_ != nullptr && appLock_->HeldByCurrentThread()) ++lockViolations_;
  }

  CThreadLock* appLock_;
  mutable std::mutex mutex_;
  std::map<TreeItem, Item> items_;
  TreeItem next_ = 100;
  std::atomic<int> lockViolations_{0};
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
      SetNotifyWindow(nullptr);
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
