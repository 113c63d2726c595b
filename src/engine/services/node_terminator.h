#pragma once

#include <atomic>
#include <vector>

#include "engine/node/node_service.h"
#include "engine/services/node_roster.h"
#include "platform/event.h"
#include "platform/mutex.h"

namespace kestrum {

// The "Node Terminator Service" (id 30), a member of the job manager: its
// passes delete the listed nodes that bear the deletion mark once their
// threads have ended, and it carries out the waiting part of the stop-all.
class CNodeTerminator final : public CNodeService {
 public:
  static constexpr int kId = 30;
  static constexpr const char* kStopAllMessage = "Stopping active jobs. It may take 30 seconds";

  // The pauses of a pass and of the stop-all wait, in milliseconds. Nodes
  // told to stop get the pass's pauses to end before they are looked at.
  struct Timing {
    int passStartMs = 500;
    int perEntryMs = 200;
    int passEndMs = 100;
    int turnMs = 1000;
    int turns = 31;
    int afterWaitMs = 1000;
  };

  explicit CNodeTerminator(NodeRoster& roster);

  // Sets the deletion mark again, then triggers like any node.
  void Trigger(int kind) override;

  // The stop-all's wait, on the thread that runs the stop-all: triggers
  // passes until one left only the member services' entries and the
  // terminator ended, or for at most `turns` turns; then reports the
  // removed entries unless the wait timed out.
  void WaitForStopAll();

  // 1: a pass keeps the removed entries for the stop-all to report; 0: the
  // pass reports them itself.
  void SetCollect(bool collect) { collect_.store(collect); }
  bool TimedOut() const { return timedOut_.load(); }
  void SetTiming(const Timing& timing) { timing_ = timing; }
  const Timing& GetTiming() const { return timing_; }

 protected:
  // The pass.
  int OnTrigger() override;
  int OnTimeout() override { return RunWorkOnTimeout(); }
  // Ends like any node, then signals the stop-all that the thread ended.
  void OnExit() override;

 private:
  // Counts the listed entries and those of member services.
  void CountEntries();

  NodeRoster& roster_;
  Event done_{Event::Mode::kManualReset};
  std::atomic<bool> collect_{false};
  std::atomic<bool> timedOut_{false};
  std::atomic<int> entryCount_{0};
  std::atomic<int> memberCount_{0};
  Mutex collectedMutex_;
  std::vector<NodeKey> collected_ GUARDED_BY(collectedMutex_);
  Timing timing_;  // set before the terminator starts
};

}  // namespace kestrum
