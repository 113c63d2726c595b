#include "engine/services/node_terminator.h"

#include "engine/manager/job_manager.h"
#include "engine/manager/wait_window.h"
#include "platform/sleep.h"

namespace kestrum {

CNodeTerminator::CNodeTerminator(CJobManager& manager) : manager_(manager) {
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
  std::vector<TreeItem> toDelete;
  std::vector<std::shared_ptr<CNodeService>> removed;
  {
    CThreadLockGuard app(manager_.AppLock());
    // Additions wait for AppLock, and only this pass removes entries, so
    // the indexes stay valid through the walk.
    for (int i = 0; i < manager_.GetEntryCount(); ++i) {
      SleepUnlessStopped(timing_.perEntryMs);
      std::optional<JobEntry> entry = manager_.GetEntry(i);
      if (!entry) break;
      CNodeService& node = *entry->node;
      if (!node.HasDeletionMark()) continue;
      // A member service only counts as ended; any other node is retired so
      // that nobody who still holds it can start it again.
      const bool gone = node.IsMemberService() ? node.IsEnded() : node.RetireIfEnded();
      if (!gone) continue;
      JobEntry taken = manager_.TakeEntryAt(i);
      if (taken.item != 0) {
        if (collect_) {
          std::lock_guard lock(collectedMutex_);
          collected_.push_back(taken.item);
        } else {
          toDelete.push_back(taken.item);
        }
      }
      removed.push_back(std::move(taken.node));
      // The entry that moved into place i is looked at by the next pass.
    }
    SleepUnlessStopped(timing_.passEndMs);
    CountEntries();
  }
  // The tree hears of removals only after AppLock is released, so the
  // console never waits for AppLock while this thread waits for the console.
  if (NodeTree* tree = manager_.Tree()) {
    for (TreeItem item : toDelete) tree->DeleteItem(item);
  }
  removed.clear();  // deletes the nodes nobody else holds; their threads ended
  return 0;
}

void CNodeTerminator::CountEntries() {
  int entries = 0;
  int members = 0;
  for (const auto& node : manager_.Nodes()) {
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
  manager_.GetCoreService().MarkEnded();
  manager_.GetCoreService().Stop();
  // Counts from a pass long ago (or none yet) could stop the terminator
  // before it removed anything.
  {
    CThreadLockGuard app(manager_.AppLock());
    CountEntries();
  }
  WaitWindow* window = manager_.waitWindow_.load();
  const bool shown = window != nullptr && window->Show(kStopAllMessage);
  done_.Reset();
  for (int turn = 1;; ++turn) {
    const bool ended = done_.Wait(timing_.turnMs);
    { CThreadLockGuard app(manager_.AppLock()); }  // lets a pass under way finish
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
  if (timedOut_) return;  // the items stay until a stop-all ends in time
  std::vector<TreeItem> items;
  {
    std::lock_guard lock(collectedMutex_);
    items.swap(collected_);
  }
  if (NodeTree* tree = manager_.Tree()) {
    for (TreeItem item : items) tree->DeleteItem(item);
  }
}

}  // namespace kestrum
