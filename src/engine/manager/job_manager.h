#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/manager/job_entry.h"
#include "engine/services/node_core_service.h"
#include "engine/node/node_state_listener.h"
#include "engine/services/node_terminator.h"
#include "engine/manager/node_tree.h"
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
// mirrors them in the console's tree, and finds, runs, stops and removes
// them for everybody else. Lookups hand out shared references, so a node
// found by one thread stays alive while the terminator removes it.
class CJobManager final {
 public:
  static constexpr int kScheduleId = 11;
  static constexpr int kActivityLogId = 12;
  static constexpr int kDirEventWatchdogId = 14;

  // Member services made, not started; empty list; no tree. `appLock` is
  // the application-wide lock that guards changes of the node list.
  explicit CJobManager(CThreadLock& appLock);
  // Shutdown, then deletes the member services.
  ~CJobManager();
  CJobManager(const CJobManager&) = delete;
  CJobManager& operator=(const CJobManager&) = delete;

  // Stops every listed node and the member services, waits for their
  // threads and empties the list; by-id runs are refused from then on.
  void Shutdown();

  // Binds the console's tree and its two roots; nullptr: no tree.
  void SetTree(NodeTree* tree, TreeItem servicesRoot, TreeItem jobsRoot);
  // The receiver of every added node's state reports.
  void SetNotifyWindow(NodeStateListener* listener) { listener_.store(listener); }
  // The window the stop-all shows while it waits; nullptr: none.
  void SetWaitWindow(WaitWindow* window) { waitWindow_.store(window); }

  // Lists the node and gives it its tree item (and its action items).
  void AddJob(std::shared_ptr<CNodeService> node);
  // Rebuilds the action items of a user job; nothing for a service.
  void RefreshActionItems(CNodeService& node);
  // Stops the node, marks it for deletion and lets the terminator delete it
  // with its tree item once its thread has ended.
  void RemoveJob(int id);
  // Stops a started node without a pending stop request and triggers the
  // terminator; 0 stopped, 1 nothing to do.
  int StopJob(CNodeService& node);
  // StopJob of the node with `id`; 1 when there is none.
  int StopJobById(int id);
  // RunNow of the node with `id` (blocks 100 ms); 0, or 1 when there is none.
  int RunJobById(int id, int kind);
  // Activate of the node with `id`, when there is one.
  void ActivateJobById(int id);
  // Stops every node but the member services and marks it for deletion;
  // once started, waits for the terminator to remove them (at most 31
  // turns), else only triggers the terminator. `collect` 1: the wait deletes
  // the removed tree items itself.
  void StopAll(bool collect);
  // Creates and adds the schedule (11), the activity log (12) and the
  // directory-event service (14), not started; answers 0.
  int CreateBuiltInServices();
  // Adds and starts the member services; starts and runs the schedule, the
  // activity log and the directory-event service by their flags.
  int StartAll();
  // For a new document: StopAll (collect 0), CreateBuiltInServices,
  // StartAll; answers StartAll's answer.
  int Restart();
  // A new user-job id, above "JobSeq" (below 1000 counting as 1000) and
  // above every job id listed or loaded, reserved in "JobSeq" so that no
  // two jobs, in this process or another, get the same one. Fails when the
  // registry cannot be read or written or the ids up to 1999 are used up.
  Result<int> NextJobSeq();

  // Reads a whole job set from `stream` and, only when all of it could be
  // read, creates its jobs (adding, starting and running each by its
  // flags, in the order of the document) and gives the built-in services
  // their stored flags and settings. On failure nothing changes and the
  // answer says what is wrong and where.
  Status Load(CStateStream& stream);
  // Load from the file at `path`.
  Status LoadFile(const std::string& path);
  // Writes the listed user jobs in list order and the built-in services'
  // flags and settings; what is counted is what is written.
  void Save(CStateStream& stream) const;
  // Save to the file at `path`, replacing it whole.
  Status SaveFile(const std::string& path) const;

  // The node with `id` (11 to 99 or 1000 to 1999), preferring one that is
  // not marked for deletion; none for other ids.
  std::shared_ptr<CNodeService> FindJob(int id) const;
  // The list index of FindJob's node, or -1.
  int IndexOfJob(int id) const;
  // A copy of the first entry with `id` (any id), or none.
  std::optional<JobEntry> FindEntry(int id) const;
  // A copy of the entry at `index`, or none outside the list.
  std::optional<JobEntry> GetEntry(int index) const;
  int GetEntryCount() const;
  std::shared_ptr<CActivityLog> GetActivityLog() const;
  std::shared_ptr<CInternalSchedule> GetSchedule() const;
  std::shared_ptr<CDirEventWatchdog> GetDirEventWatchdog() const;

  CNodeTerminator& GetTerminator() { return *terminator_; }
  CNodeCoreService& GetCoreService() { return *coreService_; }
  CThreadLock& AppLock() { return appLock_; }
  bool IsStarted() const { return started_.load(); }

 private:
  friend class CNodeTerminator;

  // Every listed node, in list order.
  std::vector<std::shared_ptr<CNodeService>> Nodes() const;
  // The index FindJob and IndexOfJob answer; caller holds listMutex_.
  int IndexOfJobLocked(int id) const;
  // Removes and answers the entry at `index`; for the terminator's pass.
  JobEntry TakeEntryAt(int index);
  // Creates the document's jobs and sets the services from `doc`.
  void Apply(JobSetDocument& doc);
  // The job set as it stands: the user jobs of one look at the list.
  JobSetDocument MakeDocument() const;
  NodeTree* Tree() const { return tree_.load(); }

  CThreadLock& appLock_;
  std::atomic<NodeTree*> tree_{nullptr};
  std::atomic<TreeItem> servicesRoot_{0};
  std::atomic<TreeItem> jobsRoot_{0};
  std::atomic<NodeStateListener*> listener_{nullptr};
  std::atomic<WaitWindow*> waitWindow_{nullptr};
  std::shared_ptr<CNodeTerminator> terminator_;
  std::shared_ptr<CNodeCoreService> coreService_;
  // Guards entries_ for the moment of each read or change; AppLock is taken
  // as well where whole passes must not interleave with additions.
  mutable std::mutex listMutex_;
  std::vector<JobEntry> entries_;
  std::atomic<bool> started_{false};
  std::atomic<bool> closing_{false};
  std::atomic<int> highestLoadedJobId_{0};
};

}  // namespace kestrum
