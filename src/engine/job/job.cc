/*
 * Runs a job's ordered actions and keeps its configuration steady while they run. A run holds
 * configMutex_ shared from start to end; the operations here that replace actions, settings or
 * tables go through LockForChange, which gets the mutex exclusively or refuses at once. Load and
 * Save pass through a JobRecord, so stream work happens outside the lock. ReconfigureAction edits
 * a clone unlocked and checks afterwards that the action is still in its place. tableListMutex_ is
 * an inner lock, taken after configMutex_ where both are needed.
 */
#include "engine/job/job.h"

#include <cerrno>
#include <utility>

#include "data/db_connection.h"
#include "engine/actions/action_table.h"
#include "engine/record/state_stream.h"
#include "platform/com/com_runtime.h"
#include "platform/com/thread_stop_slot.h"

namespace kestrum {

CJob::CJob() = default;

CJob::~CJob() {
  // The connection goes before the table list it was given.
  CloseDBLink();
}

int CJob::Start() {
  // Reset before the node starts; afterwards it could wipe out the count of a run that had already
  // begun.
  runsExecuted_ = 0;
  return CNodeService::Start();
}

int CJob::RunActions() {
  // Taken first, so it is released last: COM is down and the result is published before a change
  // can get in.
  std::shared_lock run(configMutex_);
  ++runsExecuted_;
  // A runner that throws ends the run as a failure; waiting callers must
  // still see it end.
  struct Completion {
    CJob& job;
    int result = 1;
    ~Completion() {
      // The result is stored before the count goes up, so a caller that sees the new count finds
      // this run's answer with it.
      job.lastRunResult_ = result;
      ++job.runsCompleted_;
    }
  } completion{*this};
  // The actions create their components on this thread, for this run only;
  // COM is set up before them and taken down after, also when one throws.
  struct ComForRun {
    ComForRun() { CoInitialize(); }
    ~ComForRun() { CoUninitialize(); }
  } com;
  // Components that block (a program's wait, a pause, a dial) give up when
  // this job is asked to stop.
  ThreadStopScope stopScope(StopRequestFd());
  for (int i = 0; i < actions_.GetCount(); ++i) {
    NotifyActionState(i, true);
    const int r = actions_.GetAt(i)->Run(*this);
    NotifyActionState(i, false);
    // The stop request is also looked at after the last action, so a run can answer 1 although
    // every action answered 0. An empty list answers 0.
    if (r != 0 || IsStopRequested()) return completion.result = 1;
  }
  return completion.result = 0;
}

Status CJob::RunJob(int id, int kind) {
  JobCommands* jobs = Jobs();
  if (jobs == nullptr)
    return Status::Error("job " + std::to_string(id) + " cannot be reached: job " + std::to_string(GetId()) +
                             " runs outside a job manager",
                         ENOENT);
  return jobs->RunJobById(id, kind);
}

int CJob::StopJob(int id) {
  JobCommands* jobs = Jobs();
  return jobs != nullptr ? jobs->StopJobById(id) : 1;
}

Status CJob::LockForChange(std::unique_lock<std::shared_mutex>* lock) const {
  *lock = std::unique_lock<std::shared_mutex>(configMutex_, std::try_to_lock);
  // The attempt never waits, since a blocking lock could hold up the caller for a whole run.
  if (lock->owns_lock()) return Status::Ok();
  return Status::Error("Job " + std::to_string(GetId()) + " (" + Name() +
                           ") is running its actions; its actions and settings can be changed once the run "
                           "has ended",
                       EBUSY);
}

int CJob::Load(CStateStream& stream) {
  // Read into a local record first, so a stream that fails halfway leaves the job untouched.
  JobRecord record;
  if (record.Load(stream) != 0) return 1;
  return SetFromRecord(std::move(record)).ok() ? 0 : 1;
}

int CJob::Save(CStateStream& stream) const { return ToRecord().Save(stream); }

JobRecord CJob::ToRecord() const {
  std::shared_lock read(configMutex_);
  JobRecord record;
  record.identity = IdentitySnapshot();
  for (int i = 0; i < actions_.GetCount(); ++i) record.actions.push_back(actions_.GetAt(i)->Clone());
  record.settings = settings_;
  {
    // Uses tableList_ directly: GetTableList would lock this same non-recursive mutex again.
    std::lock_guard list(tableListMutex_);
    if (tableList_) {
      for (int i = 0; i < tableList_->GetCount(); ++i) {
        record.tables.push_back(
            StoredTable{tableList_->GetName(i), tableList_->ReplColumnCount(i), tableList_->IsSelected(i)});
      }
    }
  }
  record.reserved = reserved_;
  return record;
}

Status CJob::SetFromRecord(JobRecord record) {
  std::unique_lock<std::shared_mutex> change;
  if (Status st = LockForChange(&change); !st.ok()) return st;
  SetIdentity(record.identity);
  actions_.RemoveAll();
  for (auto& action : record.actions) actions_.Add(std::move(action));
  settings_ = record.settings;
  // Must follow the settings, because the new list is made for their database type. It may leave
  // no list, in which case the record's tables are passed over.
  ReplaceTableList();
  if (CTableList* list = GetTableList()) {
    for (const StoredTable& table : record.tables) list->Add(table.name, table.selected, table.replColumnCount);
  }
  reserved_ = record.reserved;
  return Status::Ok();
}

Status CJob::CopyFrom(const CJob& source) {
  // Without this test a job copied onto itself would ask for a shared hold on the mutex it already
  // holds exclusively.
  if (&source == this) return Status::Ok();
  std::unique_lock<std::shared_mutex> change;
  if (Status st = LockForChange(&change); !st.ok()) return st;
  // A shared hold, so the source may be running its actions meanwhile.
  std::shared_lock read(source.configMutex_);
  actions_.RemoveAll();
  for (int i = 0; i < source.actions_.GetCount(); ++i) actions_.Add(source.actions_.GetAt(i)->Clone());
  settings_.CopyFrom(source.settings_);
  if (const CTableList* from = source.GetTableList()) {
    ReplaceTableList();
    if (CTableList* list = GetTableList()) list->CopyFrom(*from);
  }
  return Status::Ok();
}

Status CJob::AddAction(std::unique_ptr<CJobAction> action) {
  std::unique_lock<std::shared_mutex> change;
  if (Status st = LockForChange(&change); !st.ok()) return st;
  actions_.Add(std::move(action));
  return Status::Ok();
}

Status CJob::RemoveActionAt(int index) {
  std::unique_lock<std::shared_mutex> change;
  if (Status st = LockForChange(&change); !st.ok()) return st;
  actions_.RemoveAt(index);
  return Status::Ok();
}

Status CJob::MoveAction(int from, int to) {
  std::unique_lock<std::shared_mutex> change;
  if (Status st = LockForChange(&change); !st.ok()) return st;
  const int count = actions_.GetCount();
  // `to` may equal the count, meaning the end; `from` must name an existing action.
  if (from < 0 || from >= count || to < 0 || to > count) return Status::Ok();
  // Taking the action out first shifts the places behind it down by one.
  std::unique_ptr<CJobAction> moved = actions_.TakeAt(from);
  // With actions A, B, C, moving 0 to 2 leaves B, C after the take and inserts at 1, giving B, A,
  // C: A now stands before C, as asked.
  actions_.InsertAt(to > from ? to - 1 : to, std::move(moved));
  return Status::Ok();
}

Status CJob::ReconfigureAction(int index) {
  std::unique_ptr<CJobAction> edited;
  CJobAction* original = nullptr;
  {
    std::unique_lock<std::shared_mutex> change;
    if (Status st = LockForChange(&change); !st.ok()) return st;
    original = actions_.GetAt(index);
    if (original == nullptr) return Status::Ok();
    edited = original->Clone();
  }
  int32_t type = edited->GetRecord() != nullptr ? edited->GetRecord()->configType : 0;
  if (type == 0) {
    const ActionType* kind = FindKnownActionType(edited->actionId);
    // Used when the record is missing or has type 0: the action table gives the type by action id,
    // and its first entry stands in for an unknown id.
    type = kind != nullptr ? kind->configType : ActionTypes()[0].configType;
  }
  // No lock is held while the dialog is open: a run must not wait for it.
  if (edited->Configure(type, false, false) != 0) return Status::Ok();
  std::unique_lock<std::shared_mutex> change;
  if (Status st = LockForChange(&change); !st.ok()) return st;
  // `original` may have been deleted while no lock was held, so it is only compared here and used
  // after it is found at the same index.
  if (actions_.GetAt(index) != original) {
    return Status::Error("the actions of job " + std::to_string(GetId()) +
                             " changed while action " + std::to_string(index + 1) + " was being edited",
                         EAGAIN);
  }
  // Only the record moves over; the action object keeps its place in the list.
  original->SetRecord(edited->ReleaseRecord());
  return Status::Ok();
}

CTableList* CJob::GetTableList() const {
  // The lock covers reading the pointer, not the caller's later use of the list.
  std::lock_guard list(tableListMutex_);
  return tableList_.get();
}

void CJob::CreateTableList() {
  std::unique_lock<std::shared_mutex> change;
  if (!LockForChange(&change).ok()) return;
  ReplaceTableList();
}

}  // namespace kestrum
