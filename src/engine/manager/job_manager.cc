/*
 * Keeps the list of nodes, both user jobs and services, and carries starts, stops, loads, saves
 * and reports between them, the observer and the job document. Lookups hand out shared pointers
 * taken under listMutex_, so a node can leave the list while a caller still uses it. Stopping has
 * two steps: the node gets its stop request, then the terminator service is triggered. Built-in
 * services must be listed before Load, which fills those it finds, and Load must precede StartAll
 * for the loaded start flags to count.
 */
#include "engine/manager/job_manager.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "engine/actions/action_table.h"
#include "engine/services/activity_log.h"
#include "engine/services/dir_event_watchdog.h"
#include "engine/services/internal_schedule.h"
#include "engine/document/job_set_document.h"
#include "engine/job/job.h"
#include "platform/registry_key.h"
#include "platform/sleep.h"

namespace kestrum {

namespace {
constexpr int kHighestJobId = 1999;

// Ids 11 to 99 and 1000 to 1999 can be looked up; 500 or 2000 finds nothing, even when a node with
// that id is listed.
bool IdInLookupRange(int id) { return (id >= 11 && id <= 99) || (id >= 1000 && id <= kHighestJobId); }
}  // namespace

CJobManager::CJobManager(CThreadLock& appLock)
    : appLock_(appLock),
      terminator_(std::make_shared<CNodeTerminator>(static_cast<NodeRoster&>(*this))),
      coreService_(std::make_shared<CNodeCoreService>()) {}

CJobManager::~CJobManager() { Shutdown(); }

// Answers the names of the nodes still running when the time is up. The list is then kept, so none
// of them loses its entry while its thread runs.
std::vector<std::string> CJobManager::Shutdown(int waitMs) {
  // Set first: from here on RunJobById and ActivateJobById refuse new work.
  closing_ = true;
  // The console may be gone by now: nodes that end from here on report
  // nothing.
  SetObserver(nullptr);
  std::vector<std::shared_ptr<CNodeService>> nodes = Nodes();
  for (auto& node : nodes) node->SetEvents(nullptr);
  // No node may be deleted under its running thread: ask every running one
  // to stop and wait for it, the member services last.
  for (auto& node : nodes) {
    if (!node->IsMemberService() && node->HasThread()) node->Stop();
  }
  // One deadline serves all the waits: with 5000 ms given and 3000 spent on the first node, the
  // next gets at most 2000. Every node was asked to stop before the first wait, so they can end
  // side by side.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  auto remaining = [&]() -> int {
    if (waitMs == kInfinite) return kInfinite;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  };
  std::vector<std::string> stillRunning;
  for (auto& node : nodes) {
    if (!node->IsMemberService() && !node->WaitForThreadEnd(remaining())) stillRunning.push_back(node->Name());
  }
  for (CNodeService* member : {static_cast<CNodeService*>(terminator_.get()),
                               static_cast<CNodeService*>(coreService_.get())}) {
    member->SetEvents(nullptr);
    if (member->HasThread()) member->Stop();
    if (!member->WaitForThreadEnd(remaining())) stillRunning.push_back(member->Name());
  }
  if (!stillRunning.empty()) return stillRunning;
  std::vector<JobEntry> entries;
  {
    MutexLock lock(listMutex_);
    // Swapped out so that the nodes are released after the mutex is let go, when `entries` leaves
    // the function.
    entries.swap(entries_);
  }
  return stillRunning;
}

void CJobManager::SetObserver(EngineObserver* observer) {
  std::unique_lock lock(observerMutex_);  // waits for the calls in flight
  observer_ = observer;
}

void CJobManager::AddJob(std::shared_ptr<CNodeService> node) {
  if (!node) return;
  // The key tells nodes apart where ids repeat. Key and links are set before the node can be found
  // through the list.
  node->SetKey(nextKey_.fetch_add(1));
  node->SetLinks(this, this);
  {
    // The application lock is taken before the list lock, and both are let go before the observer
    // is called.
    CThreadLockGuard app(appLock_);
    MutexLock lock(listMutex_);
    entries_.push_back(JobEntry{node});
  }
  // A node listed with a stop request (the member services) shows as the
  // started marked nodes do.
  NodeInfo info{node->GetKey(), node->GetId(), node->Name(),
                node->IsUserJob() ? NodeKind::kJob : NodeKind::kService,
                node->IsStopRequested() ? kNodeStartedMarked : kNodeStopped};
  Notify([&](EngineObserver& o) { o.OnNodeAdded(info); });
  RefreshActionItems(*node);
  // Done last, so the observer hears of the node and its actions before any state that the node
  // reports.
  node->SetEvents(this);
}

std::vector<std::string> CJobManager::ActionNames(const CNodeService& node) {
  std::vector<std::string> names;
  if (const auto* job = dynamic_cast<const CJob*>(&node)) {
    for (int i = 0; i < job->GetActionCount(); ++i)
      names.emplace_back(ActionTypes()[FindActionType(job->GetActionAt(i)->actionId)].name);
  }
  return names;
}

void CJobManager::RefreshActionItems(CNodeService& node) {
  if (!node.IsUserJob()) return;
  {
    MutexLock lock(listMutex_);
    // Compared by address, because two listed nodes can have the same id.
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const JobEntry& e) { return e.node.get() == &node; });
    if (it == entries_.end()) return;
  }
  const std::vector<std::string> names = ActionNames(node);
  Notify([&](EngineObserver& o) { o.OnActionsChanged(node.GetKey(), node.GetId(), names); });
}

void CJobManager::OnNodeState(const CNodeService& node, NodeStateCode code) {
  Notify([&](EngineObserver& o) { o.OnNodeState(node.GetKey(), node.GetId(), code); });
}

void CJobManager::OnActionState(const CNodeService& node, int actionIndex, bool executing) {
  Notify([&](EngineObserver& o) { o.OnActionState(node.GetKey(), node.GetId(), actionIndex, executing); });
}

void CJobManager::ReportRemoved(const std::vector<NodeKey>& keys) {
  Notify([&](EngineObserver& o) {
    for (NodeKey key : keys) o.OnNodeRemoved(key);
  });
}

int CJobManager::WriteLog(int jobId, const char* message, const char* parameter) {
  // The shared pointer keeps the log alive during the write, even if it leaves the list meanwhile.
  std::shared_ptr<CActivityLog> log = GetActivityLog();
  return log ? log->WriteLog(jobId, message, parameter) : 1;
}

int CJobManager::StopJob(CNodeService& node) {
  // A node just started reads as stopped until its thread reaches the wait;
  // its thread tells the truth.
  const bool stopped = node.GetState() == CNodeService::kStopped && !node.HasThread();
  // 1 means nothing was asked, as the node is stopped or already stopping. The 0 below means the
  // request was made, not that the thread has ended.
  if (stopped || node.IsStopRequested()) return 1;
  node.Stop();
  YieldThread();
  terminator_->Trigger(kTriggerRun);
  return 0;
}

int CJobManager::StopJobById(int id) {
  std::shared_ptr<CNodeService> node = FindJob(id);
  if (!node) return 1;
  return StopJob(*node);
}

Status CJobManager::RunJobById(int id, int kind) {
  if (closing_) return Status::Error("job " + std::to_string(id) + " is not run: the engine is shutting down", ECANCELED);
  std::shared_ptr<CNodeService> node = FindJob(id);
  if (!node) return Status::Error("there is no job " + std::to_string(id) + " to run", ENOENT);
  return node->RunNow(kind);
}

void CJobManager::ActivateJobById(int id) {
  std::shared_ptr<CNodeService> node = FindJob(id);
  if (node && !closing_) node->Activate();
}

void CJobManager::RemoveJob(int id) {
  std::shared_ptr<CNodeService> node;
  {
    MutexLock lock(listMutex_);
    const int i = IndexOfJobLocked(id);
    if (i < 0) return;
    node = entries_[i].node;
  }
  // The answer does not matter, since a node that is already stopped must be marked too. StopJob
  // triggers the terminator only when it made a request, and before the mark is set, so the
  // trigger below is needed in both cases.
  StopJob(*node);
  node->SetDeletionMark(true);
  terminator_->SetCollect(false);
  terminator_->Trigger(kTriggerRun);
}

void CJobManager::StopAll(bool collect) {
  terminator_->SetCollect(collect);
  for (auto& node : Nodes()) {
    // The member services are left alone; the terminator is one of them and is needed for the wait
    // below.
    if (node->IsMemberService()) continue;
    // Marked first, the node reports nothing more: a report sent as its
    // thread ends could otherwise reach a console that is busy waiting here.
    node->SetDeletionMark(true);
    StopJob(*node);
  }
  // Waiting relies on the terminator, which only StartAll starts; before that it is just
  // triggered.
  if (started_) {
    terminator_->WaitForStopAll();
  } else {
    terminator_->Trigger(kTriggerRun);
  }
}

void CJobManager::CreateBuiltInServices() {
  AddJob(std::make_shared<CInternalSchedule>());
  AddJob(std::make_shared<CActivityLog>());
  AddJob(std::make_shared<CDirEventWatchdog>());
}

void CJobManager::Restart() {
  StopAll(false);
  CreateBuiltInServices();
  StartAll();
}

Result<int> CJobManager::NextJobSeq() {
  auto fail = [](const std::string& why) {
    return Status::Error("Cannot give the new job an id: " + why);
  };
  CRegistryKey key("JobSeq", kProductKey, HKEY_LOCAL_MACHINE);
  Result<int> stored = key.ReadIntChecked();
  if (!stored.ok()) return fail(stored.status().message());
  // Above every job this manager knows as well as the counter, so a job
  // never takes over the registry key of another.
  int floor = std::max(1000, highestLoadedJobId_.load());
  for (const auto& node : Nodes()) {
    if (node->IsUserJob()) floor = std::max(floor, node->GetId());
  }
  // With 1005 stored and job 1010 loaded, `wanted` is 1011 and the counter is raised by 6. If
  // another process raises it to 1007 first, the same 6 gives 1013, still above both. A stored 0
  // gives 1001.
  const int wanted = std::max(*stored, floor) + 1;
  auto usedUp = [&](int seq) {
    return fail("the job ids 1001 to 1999 are used up (\"JobSeq\" in HKEY_LOCAL_MACHINE\\" +
                std::string(kProductKey) + " would be " + std::to_string(seq) +
                "); jobs with higher ids could not be reached by id");
  };
  // Checked before the counter is raised, so a refusal here leaves it as it was.
  if (wanted > kHighestJobId) return usedUp(wanted);
  int reserved = 0;
  if (!key.IncrementInt(wanted - *stored, &reserved)) return fail(key.status().message());
  // Another process may have counted meanwhile: the block that ends at
  // `reserved` is ours all the same.
  if (reserved > kHighestJobId) return usedUp(reserved);
  return reserved;
}

Status CJobManager::Load(CStateStream& stream) {
  JobSetDocument doc;
  // The document is read completely before anything is applied, so a failed load leaves the nodes
  // as they were.
  Status status = doc.Load(stream);
  if (status.ok()) ApplyDocument(doc);
  return status;
}

Status CJobManager::LoadFile(const std::string& path) {
  JobSetDocument doc;
  Status status = doc.LoadFile(path);
  if (status.ok()) ApplyDocument(doc);
  return status;
}

void CJobManager::Save(CStateStream& stream) const { MakeDocument().Save(stream); }

Status CJobManager::SaveFile(const std::string& path) const { return MakeDocument().SaveFile(path); }

// Adds to the jobs already listed and moves the records out of `doc`, whose jobs are used up
// afterwards.
void CJobManager::ApplyDocument(JobSetDocument& doc) {
  for (StoredJob& stored : doc.jobs) {
    auto job = std::make_shared<CJob>();
    job->SetFromRecord(std::move(stored.record));  // the identity it repeats
    int highest = highestLoadedJobId_.load();
    // Raises the highest id and never lowers it: a failed exchange reloads `highest`, and the loop
    // ends once another thread has stored an id at least as high.
    while (job->GetId() > highest && !highestLoadedJobId_.compare_exchange_weak(highest, job->GetId())) {
    }
    // Read before the job is listed, while no other thread reaches it.
    const CNodeIdentity identity = job->IdentitySnapshot();
    AddJob(job);
    if (identity.startOnLoad) job->Start();
    // A job just started waits for its first run: the run cannot be refused.
    if (identity.runOnLoad) (void)job->RunNow(kTriggerRun);
  }
  auto setFlags = [](CNodeService& service, const ServiceFlags& flags) {
    // The whole identity is read and written back, so only the two flags change. They start
    // nothing here; StartAll acts on them.
    CNodeIdentity identity = service.IdentitySnapshot();
    identity.startOnLoad = flags.startOnLoad;
    identity.runOnLoad = flags.runOnLoad;
    service.SetIdentity(identity);
  };
  if (auto log = GetActivityLog()) {
    setFlags(*log, doc.logFlags);
    log->SetSettings(doc.logSettings);
  }
  if (auto schedule = GetSchedule()) {
    setFlags(*schedule, doc.scheduleFlags);
    schedule->SetSchedList(doc.schedule);
  }
  // For a document older than this version, the watchdog keeps the flags and event list it has.
  if (auto watchdog = GetDirEventWatchdog(); watchdog && doc.version >= JobSetDocument::kOldestWatchdogVersion) {
    setFlags(*watchdog, doc.watchdogFlags);
    watchdog->SetEventList(doc.triggers);
  }
}

JobSetDocument CJobManager::MakeDocument() const {
  JobSetDocument doc;
  for (const auto& node : Nodes()) {
    if (!node->IsUserJob()) continue;
    if (auto* job = dynamic_cast<const CJob*>(node.get())) {
      JobRecord record = job->ToRecord();
      // Copied before the record is moved away, because the document holds the identity both in
      // front of the record and inside it.
      CNodeIdentity identity = record.identity;
      doc.jobs.push_back(StoredJob{identity, std::move(record)});
    }
  }
  auto flagsOf = [](const CNodeService& service) {
    const CNodeIdentity identity = service.IdentitySnapshot();
    return ServiceFlags{identity.startOnLoad, identity.runOnLoad};
  };
  if (auto log = GetActivityLog()) {
    doc.logFlags = flagsOf(*log);
    doc.logSettings = log->GetSettings();
  }
  if (auto schedule = GetSchedule()) {
    doc.scheduleFlags = flagsOf(*schedule);
    doc.schedule = schedule->GetSchedList();
  }
  if (auto watchdog = GetDirEventWatchdog()) {
    doc.watchdogFlags = flagsOf(*watchdog);
    doc.triggers = watchdog->GetEventList();
  }
  return doc;
}

void CJobManager::StartAll() {
  // The member services start whatever their flags say, the terminator first because StopJob
  // relies on it. The built-in services below follow their flags, and user jobs are not started
  // here.
  AddJob(terminator_);
  terminator_->Start();
  AddJob(coreService_);
  coreService_->Start();
  for (int id : {kScheduleId, kActivityLogId, kDirEventWatchdogId}) {
    std::shared_ptr<CNodeService> service = FindJob(id);
    if (!service) continue;
    const CNodeIdentity identity = service->IdentitySnapshot();
    if (identity.startOnLoad) service->Start();
    // A service just started waits for its first run: the run cannot be refused.
    if (identity.runOnLoad) (void)service->RunNow(kTriggerRun);
  }
  started_ = true;
}

std::shared_ptr<CNodeService> CJobManager::FindJob(int id) const {
  MutexLock lock(listMutex_);
  const int i = IndexOfJobLocked(id);
  // Copied under the lock, so the node lives on for the caller even when it is taken off the list
  // right after.
  return i < 0 ? nullptr : entries_[i].node;
}

int CJobManager::IndexOfJob(int id) const {
  MutexLock lock(listMutex_);
  return IndexOfJobLocked(id);
}

// The caller holds listMutex_. With a marked 1001 at index 0 and a new 1001 at index 2 the answer
// is 2; without the new one it is 0.
int CJobManager::IndexOfJobLocked(int id) const {
  if (!IdInLookupRange(id)) return -1;
  // After a stop-all that timed out, old nodes marked for deletion can stay
  // listed before new ones with the same id: the new one is meant.
  int marked = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CNodeService& node = *entries_[i].node;
    if (node.GetId() != id) continue;
    if (!node.HasDeletionMark()) return static_cast<int>(i);
    if (marked < 0) marked = static_cast<int>(i);
  }
  return marked;
}

std::optional<JobEntry> CJobManager::FindEntry(int id) const {
  MutexLock lock(listMutex_);
  for (const JobEntry& e : entries_) {
    // Unlike FindJob, this takes the first match, marked for deletion or not, and knows no id
    // range.
    if (e.node->GetId() == id) return e;
  }
  return std::nullopt;
}

std::optional<JobEntry> CJobManager::GetEntry(int index) const {
  MutexLock lock(listMutex_);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return std::nullopt;
  return entries_[index];
}

int CJobManager::GetEntryCount() const {
  MutexLock lock(listMutex_);
  return static_cast<int>(entries_.size());
}

std::shared_ptr<CActivityLog> CJobManager::GetActivityLog() const {
  // Null when no node has this id or the node found is of another class.
  return std::dynamic_pointer_cast<CActivityLog>(FindJob(kActivityLogId));
}

std::shared_ptr<CInternalSchedule> CJobManager::GetSchedule() const {
  return std::dynamic_pointer_cast<CInternalSchedule>(FindJob(kScheduleId));
}

std::shared_ptr<CDirEventWatchdog> CJobManager::GetDirEventWatchdog() const {
  return std::dynamic_pointer_cast<CDirEventWatchdog>(FindJob(kDirEventWatchdogId));
}

std::vector<std::shared_ptr<CNodeService>> CJobManager::Nodes() const {
  // A snapshot, so callers can stop nodes and wait for them without holding the list lock; nodes
  // added later are not in it.
  MutexLock lock(listMutex_);
  std::vector<std::shared_ptr<CNodeService>> nodes;
  nodes.reserve(entries_.size());
  for (const JobEntry& e : entries_) nodes.push_back(e.node);
  return nodes;
}

std::shared_ptr<CNodeService> CJobManager::NodeAt(int index) const {
  MutexLock lock(listMutex_);
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[index].node;
}

std::shared_ptr<CNodeService> CJobManager::TakeNodeAt(int index) {
  MutexLock lock(listMutex_);
  // `index` must name a listed entry. The node is moved out first, so erasing the entry does not
  // release it and the caller decides when it goes.
  std::shared_ptr<CNodeService> node = std::move(entries_[index].node);
  entries_.erase(entries_.begin() + index);
  return node;
}

}  // namespace kestrum
