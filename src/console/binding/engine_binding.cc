/*
 * Implements the console's engine interface over a job manager that it owns. Commands go from the
 * console to the manager, most of them by looking a node up by id; settings and lists cross as
 * copies in the console's own types. Reports come the other way, on the engine's threads: the
 * observer methods record what a later replay needs and push an event to the attached queue, all
 * under one mutex. Work that may wait long runs on a helper thread while the calling thread pumps.
 * Destruction detaches the queue first and then shuts the engine down.
 */
#include "console/binding/engine_binding.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "console/binding/job_draft_binding.h"
#include "console/logic/abandon.h"
#include "console/logic/ui_queue.h"
#include "engine/document/job_set_document.h"
#include "engine/job/job.h"
#include "engine/manager/engine_observer.h"
#include "engine/manager/job_manager.h"
#include "engine/node/node_service.h"
#include "engine/node/trigger_kind.h"
#include "engine/services/activity_log.h"
#include "engine/services/dir_event_watchdog.h"
#include "engine/services/internal_schedule.h"
#include "platform/text_field.h"
#include "platform/thread_lock.h"

namespace kestrum::console {
namespace {

// The pause between two pump calls; finished work may go unnoticed for about this long.
constexpr auto kPumpEvery = std::chrono::milliseconds(50);
// As long as the stop-all waits for the terminator (31 turns of a second).
constexpr int kShutdownWaitMs = 31000;

// The engine, bound to the console through copies of its reports.
class EngineBinding final : public ConsoleEngine, private EngineObserver {
 public:
  // Reports may arrive once the observer is set; in the constructor's body the mutex and maps they
  // use already exist.
  EngineBinding() { Manager().SetObserver(this); }

  // The shutdown has to happen in this body: the mutex and the maps are declared after the
  // manager, so they are destroyed before it, and a report arriving then would use dead members.
  ~EngineBinding() override {
    Attach(nullptr);
    // Unsets the observer first. A node that ignores its stop must not keep
    // the console from ending, nor be deleted under its thread.
    std::vector<std::string> stillRunning = Manager().Shutdown(kShutdownWaitMs);
    if (!stillRunning.empty()) EndWithNodesRunning("the shutdown", stillRunning);
  }

  // Replays the known nodes to a new queue, each with its actions and then its last state code if
  // one was reported. The mutex is held throughout, so a new report comes either before the
  // replay, and is part of it, or after it. The queue is not owned: detach it with null before it
  // goes away.
  void Attach(UiQueue* queue) override {
    std::lock_guard lock(mutex_);
    sink_ = queue;
    if (sink_ == nullptr) return;
    for (const auto& [key, node] : nodes_) {
      NodeAdded added{node.id, node.userJob, node.name, node.image, node.actions};
      sink_->Push(added);
      if (auto code = lastCodes_.find(node.id); code != lastCodes_.end()) {
        sink_->Push(StateReport(node.id, code->second));
      }
    }
  }

  // Used by NewJobSet and OpenJobSet, while StopAll is given its own. Left empty, those two block
  // the calling thread until their work is done.
  void SetPump(std::function<void()> pump) override { pump_ = std::move(pump); }

  std::optional<NodeFacts> Facts(int id) override {
    // The shared pointer keeps the node alive for the reads below even if it is removed from the
    // list meanwhile.
    std::shared_ptr<CNodeService> node = Manager().FindJob(id);
    if (!node) return std::nullopt;
    NodeFacts facts;
    // Member service is tested first, so it wins over user job should a node answer yes to both.
    facts.kind = node->IsMemberService() ? NodeFacts::Kind::kMemberService
                 : node->IsUserJob()     ? NodeFacts::Kind::kUserJob
                                         : NodeFacts::Kind::kService;
    switch (node->GetState()) {
      case CNodeService::kBusy:
        facts.state = NodeFacts::State::kBusy;
        break;
      case CNodeService::kWaiting:
        facts.state = NodeFacts::State::kWaiting;
        break;
      // Any state besides busy and waiting is shown as stopped.
      default:
        facts.state = NodeFacts::State::kStopped;
        break;
    }
    facts.stopRequested = node->IsStopRequested();
    facts.marked = node->HasDeletionMark();
    return facts;
  }

  std::optional<NodeSettings> ReadSettings(int id) override {
    std::shared_ptr<CNodeService> node = Manager().FindJob(id);
    if (!node) return std::nullopt;
    // Id, name and retry values all come from this one copy, not from separate reads of the live
    // node.
    const CNodeIdentity identity = node->IdentitySnapshot();
    NodeSettings s;
    s.id = identity.GetId();
    s.name = identity.GetName();
    s.userJob = node->IsUserJob();
    s.retryDelayMs = identity.retryDelay;
    s.retryCount = identity.retryCount;
    return s;
  }

  // For a node that is no user job the name given is ignored and only the retry rule is set.
  Status WriteSettings(const NodeSettings& s) override {
    std::shared_ptr<CNodeService> node = Manager().FindJob(s.id);
    if (!node) return Status::Error("The node " + std::to_string(s.id) + " is no longer listed.");
    // The node's thread reads these while it runs: set them under its lock.
    if (node->IsUserJob()) node->SetName(s.name);
    node->SetRetryRule({s.retryDelayMs, s.retryCount});
    return Status::Ok();
  }

  Status RunNode(int id, int kind) override {
    return Manager().RunJobById(id, kind);
  }

  void ActivateNode(int id) override { Manager().ActivateJobById(id); }
  void StopNode(int id) override { Manager().StopJobById(id); }
  void RemoveNode(int id) override { Manager().RemoveJob(id); }

  Result<NodeSettings> NewJobSettings() override {
    Result<int> id = Manager().NextJobSeq();
    if (!id.ok()) return id.status();
    // A throwaway job, made only to read the default name and retry values. Nothing is listed
    // until AddJob is called with the settings returned here.
    CJob defaults;
    NodeSettings s;
    s.id = *id;
    s.name = defaults.GetIdentity().GetName();
    s.userJob = true;
    s.retryDelayMs = defaults.GetIdentity().retryDelay;
    s.retryCount = defaults.GetIdentity().retryCount;
    return s;
  }

  // The job is filled in before the manager gets it and before its thread starts, so the direct
  // writes to its identity and settings need no lock.
  Status AddJob(const NodeSettings& s, const JobPaths& paths) override {
    auto job = std::make_shared<CJob>();
    job->GetIdentity().SetId(s.id);
    job->GetIdentity().SetName(s.name);
    job->GetIdentity().retryDelay = s.retryDelayMs;
    job->GetIdentity().retryCount = s.retryCount;
    CJobSettings& settings = job->GetSettings();
    CopyToField(settings.localDir, CJobSettings::kLocalDirWidth, paths.exchangeDir);
    CopyToField(settings.idIndexPath, CJobSettings::kIdIndexPathWidth, paths.idIndexPath);
    Manager().AddJob(job);
    if (job->Start() != 0) return Status::Error("The job's thread could not be started.");
    return Status::Ok();
  }

  Result<std::unique_ptr<JobDraft>> DraftJob(int id) override {
    // The cast gives null for an unlisted id as well as for a service, so both meet the same
    // refusal.
    std::shared_ptr<CJob> job = std::dynamic_pointer_cast<CJob>(Manager().FindJob(id));
    if (!job) return Status::Error("The node " + std::to_string(id) + " is no user job: it has no actions to edit.");
    return MakeJobDraft(Manager(), std::move(job));
  }

  StopAllOutcome StopAll(const std::function<void()>& pump) override {
    RunPumping([this] { Manager().StopAll(true); }, pump);
    StopAllOutcome outcome;
    // Read after RunPumping returned, when the stop has ended and the answer is final.
    outcome.timedOut = Manager().GetTerminator().TimedOut();
    if (outcome.timedOut) {
      for (int i = 0; i < Manager().GetEntryCount(); ++i) {
        std::optional<JobEntry> entry = Manager().GetEntry(i);
        // An entry may be gone between the count and this call, hence the test. Member services
        // are left out of the names even if they still have a thread.
        if (entry && entry->node->HasThread() && !entry->node->IsMemberService()) {
          outcome.stillRunning.push_back(entry->node->Name());
        }
      }
    }
    return outcome;
  }

  Status NewJobSet() override {
    RunPumping([this] { Manager().Restart(); }, pump_);
    return Status::Ok();
  }

  Status OpenJobSet(const std::string& path) override {
    // Read whole first: a file that cannot be read changes nothing.
    JobSetDocument doc;
    Status parsed = doc.LoadFile(path);
    if (!parsed.ok()) return parsed;
    // The order matters: the old nodes stop first, the built-in services exist before the document
    // is applied, and threads start only once everything is set. The captured document outlives
    // the work, as RunPumping waits for its end.
    RunPumping(
        [&] {
          Manager().StopAll(false);
          Manager().CreateBuiltInServices();
          Manager().ApplyDocument(doc);
          Manager().StartAll();
        },
        pump_);
    return Status::Ok();
  }

  Status SaveJobSet(const std::string& path) override { return Manager().SaveFile(path); }

  std::vector<JobChoice> UserJobs() override {
    std::vector<JobChoice> jobs;
    for (int i = 0; i < Manager().GetEntryCount(); ++i) {
      std::optional<JobEntry> entry = Manager().GetEntry(i);
      // A job marked for deletion is not offered as a choice, though it is still listed.
      if (!entry || !entry->node->IsUserJob() || entry->node->HasDeletionMark()) continue;
      jobs.push_back({entry->node->GetId(), entry->node->Name()});
    }
    return jobs;
  }

  Result<std::vector<ScheduleItem>> ReadSchedule() override {
    std::shared_ptr<CInternalSchedule> schedule = Manager().GetSchedule();
    if (!schedule) return NotListed("Internal Schedule");
    // A local copy, so the entries referred to in the loop stay valid whatever happens to the
    // service's list.
    const CSchedList list = schedule->GetSchedList();
    std::vector<ScheduleItem> items;
    for (int i = 0; i < list.GetCount(); ++i) {
      const ScheduleEntry& e = *list.GetAt(i);
      items.push_back({e.day, e.weekday, e.am, e.hour, e.minute, e.jobId, e.action});
    }
    return items;
  }

  // Replaces the whole schedule in one call: entries missing from the items are dropped, and no
  // items at all leave it empty.
  Status WriteSchedule(const std::vector<ScheduleItem>& items) override {
    std::shared_ptr<CInternalSchedule> schedule = Manager().GetSchedule();
    if (!schedule) return NotListed("Internal Schedule");
    CSchedList list;
    for (const ScheduleItem& item : items) {
      ScheduleEntry e;
      e.day = item.day;
      e.weekday = item.weekday;
      e.am = item.am;
      e.hour = item.hour;
      e.minute = item.minute;
      e.jobId = item.jobId;
      e.action = item.action;
      list.Add(e);
    }
    schedule->SetSchedList(list);
    return Status::Ok();
  }

  Result<std::vector<EventItem>> ReadEvents() override {
    std::shared_ptr<CDirEventWatchdog> watchdog = Manager().GetDirEventWatchdog();
    if (!watchdog) return NotListed("Directory Event Watchdog");
    const CExEventList list = watchdog->GetEventList();
    std::vector<EventItem> items;
    for (int i = 0; i < list.GetCount(); ++i) {
      const EventTrigger& t = *list.GetAt(i);
      // The directory sits in a fixed-width field, so it is read with that width.
      items.push_back({FieldText(t.directory, EventTrigger::kDirectoryWidth), t.triggerType, t.watchSubtree,
                       t.jobId, t.action});
    }
    return items;
  }

  // The new list is built aside and set only after every item passed, so a refusal at the third
  // item leaves the watchdog's triggers as they were.
  Status WriteEvents(const std::vector<EventItem>& items) override {
    std::shared_ptr<CDirEventWatchdog> watchdog = Manager().GetDirEventWatchdog();
    if (!watchdog) return NotListed("Directory Event Watchdog");
    CExEventList list;
    for (const EventItem& item : items) {
      // A cut directory would name another one: refused whole.
      if (!FitsField(item.directory, EventTrigger::kDirectoryWidth)) {
        return Status::Error("The directory \"" + item.directory + "\" is too long for a trigger; nothing was changed.");
      }
      EventTrigger t;
      CopyToField(t.directory, EventTrigger::kDirectoryWidth, item.directory);
      t.triggerType = item.triggerType;
      t.watchSubtree = item.watchSubtree;
      t.jobId = item.jobId;
      t.action = item.action;
      list.Add(t);
    }
    watchdog->SetEventList(list);
    return Status::Ok();
  }

  Result<LogSettingsValues> ReadLogSettings() override {
    std::shared_ptr<CActivityLog> log = Manager().GetActivityLog();
    if (!log) return NotListed("Activity Log");
    const CLogSettings settings = log->GetSettings();
    return LogSettingsValues{FieldText(settings.fileName, CLogSettings::kFileNameWidth), settings.sizeLimit,
                             settings.inTempDirectory};
  }

  Status WriteLogSettings(const LogSettingsValues& values) override {
    std::shared_ptr<CActivityLog> log = Manager().GetActivityLog();
    if (!log) return NotListed("Activity Log");
    if (!FitsField(values.fileName, CLogSettings::kFileNameWidth)) {
      return Status::Error("The log file name \"" + values.fileName + "\" is too long; nothing was changed.");
    }
    // Starts from the current settings, so a field that the console's values do not carry keeps
    // its value.
    CLogSettings settings = log->GetSettings();
    CopyToField(settings.fileName, CLogSettings::kFileNameWidth, values.fileName);
    settings.sizeLimit = values.sizeLimitKb;
    settings.inTempDirectory = values.inTempDirectory;
    log->SetSettings(settings);
    return Status::Ok();
  }

 private:
  // What is kept of a node to announce it again to a queue attached later. The image is the one
  // reported when the node was added; later state codes are kept apart.
  struct NodeRecord {
    int id = 0;
    bool userJob = false;
    std::string name;
    int image = 1;
    std::vector<std::string> actions;
  };

  CJobManager& Manager() { return manager_; }

  static Status NotListed(const std::string& name) {
    return Status::Error("The service \"" + name + "\" is not listed; open or create a job set first.");
  }


  // Runs `work` on a thread of its own while this thread calls `pump`, so
  // the console stays painted during the engine's long waits.
  static void RunPumping(const std::function<void()>& work, const std::function<void()>& pump) {
    // With nothing to pump the work runs right here, and its exceptions pass straight to the
    // caller.
    if (!pump) {
      work();
      return;
    }
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        // An exception leaving a thread's function would end the process, so it is carried over to
        // the calling thread. The plain variable needs no lock, because it is read only after the
        // join.
        failure = std::current_exception();
      }
      done = true;
    });
    while (!done.load()) {
      pump();
      std::this_thread::sleep_for(kPumpEvery);
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
  }

  // Name and counters are filled in for user jobs only. For a service, or a node no longer listed,
  // the cast gives null and the report carries just the id and the code.
  NodeStateChanged StateReport(int id, int code) {
    NodeStateChanged report;
    report.nodeId = id;
    report.code = code;
    std::shared_ptr<CNodeService> node = Manager().FindJob(id);
    if (auto* job = dynamic_cast<CJob*>(node.get())) {
      report.name = job->Name();
      report.counters = JobCounters{job->GetRunsExecuted(), job->GetRowsInserted(), job->GetRowsUpdated(),
                                    job->GetRowsDeleted()};
    }
    return report;
  }

  // Call with the mutex held, which protects the sink. Without a queue the event is dropped; what
  // the records hold reaches the next queue through Attach.
  void Push(UiEvent event) {
    if (sink_ != nullptr) sink_->Push(std::move(event));
  }

  // EngineObserver, on the engine's threads: the console's tree is made
  // from the reports.
  void OnNodeAdded(const NodeInfo& info) override {
    std::lock_guard lock(mutex_);
    NodeRecord node{info.id, info.kind == NodeKind::kJob, info.name, info.state, {}};
    nodes_[info.key] = node;
    Push(NodeAdded{node.id, node.userJob, node.name, node.image, {}});
  }

  void OnNodeRemoved(NodeKey key) override {
    std::lock_guard lock(mutex_);
    auto node = nodes_.find(key);
    // A key that was not recorded has nothing to announce or erase.
    if (node == nodes_.end()) return;
    // Pushed before the erase, which would invalidate the record the id is read from.
    Push(NodeRemoved{node->second.id});
    nodes_.erase(node);
  }

  void OnActionsChanged(NodeKey key, int jobId, const std::vector<std::string>& names) override {
    std::lock_guard lock(mutex_);
    auto node = nodes_.find(key);
    if (node == nodes_.end()) return;
    // Stored as well as pushed, so that a replay announces the node with its current action names.
    node->second.actions = names;
    Push(ActionsChanged{jobId, names});
  }

  void OnNodeState(NodeKey, int nodeId, NodeStateCode code) override {
    // Built before the mutex is taken, so the manager lookup and the counter reads do not hold up
    // other reports.
    NodeStateChanged report = StateReport(nodeId, code);
    std::lock_guard lock(mutex_);
    lastCodes_[nodeId] = code;
    Push(std::move(report));
  }

  void OnActionState(NodeKey, int jobId, int actionIndex, bool executing) override {
    std::lock_guard lock(mutex_);
    // Progress is not recorded: a queue attached while an action runs hears of that action only
    // with its next report.
    Push(ActionProgress{jobId, actionIndex, executing});
  }

  // Declared before the manager, which is constructed with it, and therefore destroyed after it.
  CThreadLock appLock_;
  CJobManager manager_{appLock_};
  std::function<void()> pump_;
  // Guards the sink, so that no report is under way once Attach(nullptr)
  // returned, and the records of the items.
  std::mutex mutex_;
  UiQueue* sink_ = nullptr;
  std::map<NodeKey, NodeRecord> nodes_;
  // Keyed by node id, unlike the records, which use the observer's key.
  std::map<int, int> lastCodes_;
};

}  // namespace

std::unique_ptr<ConsoleEngine> MakeEngineBinding() { return std::make_unique<EngineBinding>(); }

}  // namespace kestrum::console
