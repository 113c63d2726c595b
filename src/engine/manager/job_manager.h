#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/manager/engine_observer.h"
#include "engine/manager/job_entry.h"
#include "engine/node/job_commands.h"
#include "engine/node/log_sink.h"
#include "engine/node/node_events.h"
#include "engine/services/node_core_service.h"
#include "engine/services/node_roster.h"
#include "engine/services/node_terminator.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/status.h"
#include "platform/thread_lock.h"

namespace kestrum {

class CActivityLog;
class CDirEventWatchdog;
class CInternalSchedule;
class CStateStream;
class JobSetDocument;
class WaitWindow;

// Owns every node of the running system (user jobs and built-in services),
// reports them to its observer, and finds, runs, stops and removes them for
// everybody else. Lookups hand out shared references, so a node found by
// one thread stays alive while the terminator removes it. It is the log
// sink and the job commands of every node it lists.
class CJobManager final : public LogSink, public JobCommands, private NodeEvents, private NodeRoster {
 public:
  static constexpr int kScheduleId = 11;
  static constexpr int kActivityLogId = 12;
  static constexpr int kDirEventWatchdogId = 14;

  // Member services made, not started; empty list; no observer. `appLock`
  // is the application-wide lock that guards changes of the node list.
  explicit CJobManager(CThreadLock& appLock);
  // Shutdown, then deletes the member services.
  ~CJobManager() override;
  CJobManager(const CJobManager&) = delete;
  CJobManager& operator=(const CJobManager&) = delete;

  // Stops every listed node and the member services, waits at most
  // `waitMs` in all (kInfinite: no limit) for their threads and, when all
  // ended, empties the list; by-id runs are refused from then on. The
  // observer is unset first: it hears nothing of the shutdown. Answers the
  // names of the nodes whose threads still run: the list keeps them, since
  // no node may be deleted under its thread, so a caller that gives up on
  // them must end the process without deleting the manager.
  std::vector<std::string> Shutdown(int waitMs = kInfinite);

  // Sets the observer (null: none). Once this returns, the observer it
  // replaced gets no more calls and none is in flight; so it must not be
  // called from within an observer call.
  void SetObserver(EngineObserver* observer);
  // The window the stop-all shows while it waits; nullptr: none.
  void SetWaitWindow(WaitWindow* window) { waitWindow_.store(window); }

  // Lists the node, links it to this manager and reports it (and a user
  // job's actions) to the observer.
  void AddJob(std::shared_ptr<CNodeService> node);
  // Reports the actions of a user job to the observer again, after they
  // changed; nothing for a service or a node not listed.
  void RefreshActionItems(CNodeService& node);
  // Stops the node, marks it for deletion and lets the terminator delete it
  // (and report it removed) once its thread has ended.
  void RemoveJob(int id);
  // Stops a started node without a pending stop request and triggers the
  // terminator; 0 stopped, 1 nothing to do.
  int StopJob(CNodeService& node);
  // StopJob of the node with `id`; 1 when there is none.
  int StopJobById(int id) override;
  // RunNow of the node with `id`: it runs now, or once its current run has
  // ended; an error says why it will not (no such node, closing, the node
  // is stopping or already has a run waiting).
  [[nodiscard]] Status RunJobById(int id, int kind) override;
  // Activate of the node with `id`, when there is one.
  void ActivateJobById(int id) override;
  // Queues a line for the current activity log and wakes it: 0 queued, 1
  // refused or no activity log.
  int WriteLog(int jobId, const char* message, const char* parameter) override;
  // Stops every node but the member services and marks it for deletion;
  // once started, waits for the terminator to remove them (at most 31
  // turns), else only triggers the terminator. `collect` 1: the removals
  // are reported when the wait ends in time.
  void StopAll(bool collect);
  // Creates and adds the schedule (11), the activity log (12) and the
  // directory-event service (14), not started.
  void CreateBuiltInServices();
  // Adds and starts the member services; starts and runs the schedule, the
  // activity log and the directory-event service by their flags.
  void StartAll();
  // For a new document: StopAll (collect 0), CreateBuiltInServices,
  // StartAll.
  void Restart();
  // A new user-job id, above "JobSeq" (below 1000 counting as 1000) and
  // above every job id listed or loaded, reserved in "JobSeq" so that no
  // two jobs, in this process or another, get the same one. Fails when the
  // registry cannot be read or written or the ids up to 1999 are used up.
  [[nodiscard]] Result<int> NextJobSeq();

  // Reads a whole job set from `stream` and, only when all of it could be
  // read, creates its jobs (adding, starting and running each by its
  // flags, in the order of the document) and gives the built-in services
  // their stored flags and settings. On failure nothing changes and the
  // answer says what is wrong and where.
  [[nodiscard]] Status Load(CStateStream& stream);
  // Load from the file at `path`.
  [[nodiscard]] Status LoadFile(const std::string& path);
  // The second half of a load, for a caller that reads the file first and
  // clears the running set only once it could be read: creates the
  // document's jobs (adding, starting and running each by its flags) and
  // gives the built-in services their stored flags and settings.
  void ApplyDocument(JobSetDocument& doc);
  // Writes the listed user jobs in list order and the built-in services'
  // flags and settings; what is counted is what is written.
  void Save(CStateStream& stream) const;
  // Save to the file at `path`, replacing it whole.
  [[nodiscard]] Status SaveFile(const std::string& path) const;

  // The node with `id` (11 to 99 or 1000 to 1999), preferring one that is
  // not marked for deletion; none for other ids.
  std::shared_ptr<CNodeService> FindJob(int id) const;
  // The list index of FindJob's node, or -1.
  int IndexOfJob(int id) const;
  // A copy of the first entry with `id` (any id), or none.
  std::optional<JobEntry> FindEntry(int id) const;
  // A copy of the entry at `index`, or none outside the list.
  std::optional<JobEntry> GetEntry(int index) const;
  int GetEntryCount() const override;
  std::shared_ptr<CActivityLog> GetActivityLog() const;
  std::shared_ptr<CInternalSchedule> GetSchedule() const;
  std::shared_ptr<CDirEventWatchdog> GetDirEventWatchdog() const;

  CNodeTerminator& GetTerminator() { return *terminator_; }
  CNodeCoreService& GetCoreService() { return *coreService_; }
  CThreadLock& AppLock() override { return appLock_; }
  bool IsStarted() const { return started_.load(); }

 private:
  // NodeEvents: a listed node's reports, handed on to the observer.
  void OnNodeState(const CNodeService& node, NodeStateCode code) override;
  void OnActionState(const CNodeService& node, int actionIndex, bool executing) override;
  // NodeRoster: the terminator's view of the list.
  std::vector<std::shared_ptr<CNodeService>> Nodes() const override;
  std::shared_ptr<CNodeService> NodeAt(int index) const override;
  std::shared_ptr<CNodeService> TakeNodeAt(int index) override;
  void ReportRemoved(const std::vector<NodeKey>& keys) override;
  WaitWindow* GetWaitWindow() const override { return waitWindow_.load(); }
  CNodeService& CoreService() override { return *coreService_; }

  // Calls `call` with the observer, if any, holding off SetObserver meanwhile.
  template <class Call>
  void Notify(Call&& call) const {
    std::shared_lock lock(observerMutex_);
    if (observer_ != nullptr) call(*observer_);
  }
  // The names of a job's actions, in order; empty for a service.
  static std::vector<std::string> ActionNames(const CNodeService& node);
  // The index FindJob and IndexOfJob answer; caller holds listMutex_.
  int IndexOfJobLocked(int id) const REQUIRES(listMutex_);
  // The job set as it stands: the user jobs of one look at the list.
  JobSetDocument MakeDocument() const;

  CThreadLock& appLock_;
  // Held shared by every observer call, exclusively by SetObserver.
  mutable std::shared_mutex observerMutex_;
  // The analysis knows no shared_mutex: guarded by observerMutex_.
  EngineObserver* observer_ = nullptr;
  std::atomic<WaitWindow*> waitWindow_{nullptr};
  std::atomic<NodeKey> nextKey_{1};
  std::shared_ptr<CNodeTerminator> terminator_;
  std::shared_ptr<CNodeCoreService> coreService_;
  // Guards entries_ for the moment of each read or change; AppLock is taken
  // as well where whole passes must not interleave with additions.
  mutable Mutex listMutex_;
  std::vector<JobEntry> entries_ GUARDED_BY(listMutex_);
  std::atomic<bool> started_{false};
  std::atomic<bool> closing_{false};
  std::atomic<int> highestLoadedJobId_{0};
};

}  // namespace kestrum
