#include "console/logic/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

namespace kestrum::console {
namespace {

// Workers push while the console's thread drains: every report arrives
// once, each worker's in its own order, and no push waits for a drain.
TEST(UiQueue, ManyWorkersOneConsoleThread) {
  constexpr int kWorkers = 8;
  constexpr int kEach = 2000;
  std::atomic<int> wakes{0};
  UiQueue queue([&] { wakes.fetch_add(1); });

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&queue, w] {
      for (int i = 0; i < kEach; ++i) queue.Push(NodeStateChanged{1001 + w, i, std::nullopt, {}});
    });
  }
  std::map<int, int> next;
  int received = 0;
  while (received < kWorkers * kEach) {
    for (UiEvent& e : queue.Drain()) {
      auto& s = std::get<NodeStateChanged>(e);
      ASSERT_EQ(s.code, next[s.nodeId]) << "node " << s.nodeId;
      ++next[s.nodeId];
      ++received;
    }
  }
  for (auto& t : workers) t.join();
  EXPECT_TRUE(queue.Drain().empty());
  EXPECT_GE(wakes.load(), 1);
}

// The wake comes only when the queue turns non-empty: one post per batch.
TEST(UiQueue, WakesOncePerBatch) {
  int wakes = 0;
  UiQueue queue([&] { ++wakes; });
  queue.Push(NodeRemoved{1001});
  queue.Push(NodeRemoved{1002});
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.Drain().size(), 2u);
  queue.Push(ActionProgress{1001, 0, true});
  EXPECT_EQ(wakes, 2);
}

// After Close no report is kept and the wake's target is never called
// again, also while workers go on pushing.
TEST(UiQueue, CloseDropsLaterReportsAndTheWake) {
  std::atomic<bool> closed{false};
  std::atomic<int> wakesAfterClose{0};
  UiQueue queue([&] {
    if (closed.load()) wakesAfterClose.fetch_add(1);
  });
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop.load()) queue.Push(NodeRemoved{1});
  });
  while (queue.Drain().empty()) std::this_thread::yield();
  queue.Close();
  closed.store(true);
  for (int i = 0; i < 1000; ++i) queue.Push(NodeRemoved{2});
  stop.store(true);
  worker.join();
  EXPECT_TRUE(queue.Drain().empty());
  EXPECT_EQ(wakesAfterClose.load(), 0);
}

}  // namespace
}  // namespace kestrum::console
