#include "engine/services/node_terminator.h"

#include "engine/services/wait_window.h"
#include "platform/sleep.h"
#include "platform/thread_lock.h"

namespace kestrum {

CNodeTerminator::CNodeTerminator(NodeRoster& roster) : roster_(roster) {
  CNodeIdentity& id = GetIdentity();
  id.SetId(kId);
  id.SetName("Node Terminator Service");
  id.period = 60000;
  SetUserJob(false);
  SetMemberService(true);
  SetDeletionMark(true);
  RequestStop();  // preset: its tree item shows 7 from the start
}

void CNodeTerminator::Trigger(int kind) {
  SetDeletionMark(true);
  CNodeService::Trigger(kind);
}

void CNodeTerminator::OnExit() {
  CNodeService::OnExit();
  done_.Set();
}

int CNodeTerminator::OnTrigger() {
  // The pauses give nodes told to stop just before the pass time to end; a
  // stop of the terminator itself cuts them short.
  SleepUnlessStopped(timing_.passStartMs);
  std::vector<NodeKey> toReport;
  std::vector<std::shared_ptr<CNodeService>> removed;
  {
    CThreadLockGuard app(roster_.AppLock());
    // Additions wait for AppLock, and only this pass removes entries, so
    // the indexes stay valid through the walk.
    for (int i = 0; i < roster_.GetEntryCount(); ++i) {
      SleepUnlessStopped(timing_.perEntryMs);
      std::shared_ptr<CNodeService> entry = roster_.NodeAt(i);
      if (!entry) break;
      CNodeService& node = *entry;
      if (!node.HasDeletionMark()) continue;
      // A member service only counts as ended; any other node is retired so
      // that nobody who still holds it can start it again.
      const bool gone = node.IsMemberService() ? node.IsEnded() : node.RetireIfEnded();
      if (!gone) continue;
      std::shared_ptr<CNodeService> taken = roster_.TakeNodeAt(i);
      if (collect_) {
        MutexLock lock(collectedMutex_);
        collected_.push_back(taken->GetKey());
      } else {
        toReport.push_back(taken->GetKey());
      }
      removed.push_back(std::move(taken));
      // The entry that moved into place i is looked at by the next pass.
    }
    SleepUnlessStopped(timing_.passEndMs);
    CountEntries();
  }
  // Removals are reported only after AppLock is released, so the console
  // never waits for AppLock while this thread waits for the console.
  if (!toReport.empty()) roster_.ReportRemoved(toReport);
  removed.clear();  // deletes the nodes nobody else holds; their threads ended
  return 0;
}

void CNodeTerminator::CountEntries() {
  int entries = 0;
  int members = 0;
  for (const auto& node : roster_.Nodes()) {
    ++entries;
    if (node->IsMemberService()) ++members;
  }
  entryCount_ = entries;
  memberCount_ = members;
}

void CNodeTerminator::WaitForStopAll() {
  timedOut_ = false;
  collect_ = true;
  MarkEnded();
  roster_.CoreService().MarkEnded();
  roster_.CoreService().Stop();
  // Counts from a pass long ago (or none yet) could stop the terminator
  // before it removed anything.
  {
    CThreadLockGuard app(roster_.AppLock());
    CountEntries();
  }
  WaitWindow* window = roster_.GetWaitWindow();
  const bool shown = window != nullptr && window->Show(kStopAllMessage);
  done_.Reset();
  for (int turn = 1;; ++turn) {
    const bool ended = done_.Wait(timing_.turnMs);
    { CThreadLockGuard app(roster_.AppLock()); }  // lets a pass under way finish
    Trigger(kTriggerRun);
    if (entryCount_ <= memberCount_) Stop();
    if (turn >= timing_.turns) {
      timedOut_ = true;
      break;
    }
    if (ended) break;
  }
  SleepFor(timing_.afterWaitMs);
  if (shown) window->Hide();
  if (timedOut_) return;  // the removals wait until a stop-all ends in time
  std::vector<NodeKey> keys;
  {
    MutexLock lock(collectedMutex_);
    keys.swap(collected_);
  }
  if (!keys.empty()) roster_.ReportRemoved(keys);
}

}  // namespace kestrum
