#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/node/job_commands.h"
#include "engine/node/log_sink.h"
#include "engine/node/node_events.h"
#include "engine/node/trigger_kind.h"
#include "engine/node/worker_thread.h"
#include "engine/record/node_identity.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/status.h"
#include "platform/wake_fd.h"

namespace kestrum {

// The base of every job and built-in service: one worker thread that waits
// for a trigger, a stop request or the end of the node's period, runs the
// node's work (OnTrigger, OnTimeout), retries a failed run by the node's
// retry rule, and reports each state change to its NodeEvents. Through its
// links it reaches the activity log and the other jobs.
// Start, Stop, Trigger, RunNow and Activate may be called from any thread.
class CNodeService : public CWorkerThread {
 public:
  // The loop's state.
  enum State : int { kStopped = 0, kBusy = 1, kWaiting = 2 };

  CNodeService();
  ~CNodeService() override;

  // Starts the node: clears a pending stop request and pending signals,
  // reports 2 (7 while it bears the deletion mark) and lets the thread run.
  // Answers 0, or 1 when the node was retired or no thread could be made.
  virtual int Start();
  // Runs OnTrigger with `kind` at the loop's next wait; a node that is not
  // started only keeps the kind.
  virtual void Trigger(int kind);
  // Asks the node to stop: the loop ends at its next wait (after a trigger
  // that is pending), a busy run at the work's next stop check; a stopped
  // run is not retried.
  virtual void Stop();
  // Runs the work with `kind`: at once when the node waits (a stopped node
  // is started first), else once the run under way has ended. One run can
  // wait so; a second request, or one for a node that is stopping or
  // retired, is refused with the reason. A stop drops the waiting run.
  [[nodiscard]] Status RunNow(int kind);
  // Keeps trigger kind 3 and starts the node if it is stopped; runs nothing.
  void Activate();
  // Reports 6 and sets the stop request, without waking the loop.
  void RequestStop();
  // True once a stop was requested since the node was started; the work
  // asks between its steps.
  bool IsStopRequested() const { return stopRequested_.load(); }
  // Sleeps `ms` (kInfinite: until a stop), cut short by a stop request;
  // answers true when a stop was requested.
  bool SleepUnlessStopped(int ms);
  // A descriptor that is readable while a stop is requested, for waits
  // beside other descriptors (the components of a job's actions).
  int StopRequestFd() const { return stopFd_.fd(); }

  // Sets the receiver of state reports (none: nothing is reported).
  void SetEvents(NodeEvents* events) { events_.store(events); }
  // Sets where the node's log lines go and whom its commands to other jobs
  // reach (none: nothing is logged, no command is carried out).
  void SetLinks(LogSink* log, JobCommands* jobs) {
    logSink_.store(log);
    jobCommands_.store(jobs);
  }
  // The node's log lines, carrying its id.
  JobLog Log() const { return JobLog(logSink_.load(), GetId()); }
  // Queues a log line for job `jobId` (another job's, for commands given
  // to it); 0 queued, 1 refused or no log.
  int LogForJob(int jobId, const char* message, const char* parameter = nullptr) const;
  // The commands to other jobs; null when the node is not linked.
  JobCommands* Jobs() const { return jobCommands_.load(); }
  // The key of the node's listing; 0 while not listed.
  NodeKey GetKey() const { return key_.load(); }
  void SetKey(NodeKey key) { key_.store(key); }

  // The identity for setting a node up, before it is listed or started,
  // while no other thread can reach it. Once it runs, use the locked
  // accessors below: the console edits the name and retry rule while the
  // node's thread reads them.
  CNodeIdentity& GetIdentity() NO_THREAD_SAFETY_ANALYSIS { return identity_; }
  const CNodeIdentity& GetIdentity() const NO_THREAD_SAFETY_ANALYSIS { return identity_; }
  // A copy of the whole identity, taken under its lock.
  CNodeIdentity IdentitySnapshot() const EXCLUDES(identityMutex_);
  // Replaces the whole identity under its lock.
  void SetIdentity(const CNodeIdentity& identity) EXCLUDES(identityMutex_);
  int GetId() const EXCLUDES(identityMutex_);
  // A copy of the name.
  std::string Name() const EXCLUDES(identityMutex_);
  // Sets the name (cut between characters to the field, as the field does).
  void SetName(std::string_view name) EXCLUDES(identityMutex_);
  // How a failed run is retried: after `delayMs`, at most `count` times.
  struct RetryRule {
    int32_t delayMs;
    int32_t count;
  };
  RetryRule GetRetryRule() const EXCLUDES(identityMutex_);
  void SetRetryRule(RetryRule rule) EXCLUDES(identityMutex_);
  // The period of the node's wake-ups in ms; -1: none.
  int Period() const EXCLUDES(identityMutex_);

  int GetState() const { return state_.load(); }
  int GetTriggerKind() const { return triggerKind_.load(); }
  bool IsUserJob() const { return userJob_; }
  bool IsMemberService() const { return memberService_; }
  bool HasDeletionMark() const { return deletionMark_.load(); }
  void SetDeletionMark(bool mark) { deletionMark_.store(mark); }

 protected:
  // The worker loop.
  int Run() override;
  // Reports 1 (unless marked) and leaves the node stopped.
  void OnExit() override;
  // A start met the thread leaving: reports the node waiting again, as the
  // start did before the exit reported it stopped.
  void OnRestart() override;
  int ReportId() const override { return GetId(); }

  // Periodic work; base: none, answers 0.
  virtual int OnTimeout() { return 0; }
  // Triggered work; answers 0 for success. Base: none, answers 0.
  virtual int OnTrigger() { return 0; }
  // The built-in services' OnTimeout: their work runs on every trigger and
  // at every end of their period.
  int RunWorkOnTimeout() { return OnTrigger(); }

  // Reports `code` to the listener; a node bearing the deletion mark
  // reports nothing but 7.
  void NotifyState(NodeStateCode code);
  // Reports a job's action progress (also while marked).
  void NotifyActionState(int actionIndex, bool executing);

  void SetUserJob(bool userJob) { userJob_ = userJob; }
  void SetMemberService(bool member) { memberService_ = member; }
  void SetTriggerKind(int kind) { triggerKind_.store(kind); }

 private:
  // A leaf lock: nothing else is taken while it is held.
  mutable Mutex identityMutex_;
  CNodeIdentity identity_ GUARDED_BY(identityMutex_);
  Event trigger_;
  Event stop_;
  Event wake_;  // only returns the loop to waiting
  // Hands a waiting run to the loop once the one under way has ended;
  // runMutex_ orders it with the loop's changes of state.
  void TakeQueuedRun() REQUIRES(runMutex_);
  // RunNow's hand-over to a loop that runs: a trigger, or the one queued run.
  Status HandRun(const std::string& named, int kind) REQUIRES(runMutex_);

  std::atomic<NodeEvents*> events_{nullptr};
  std::atomic<LogSink*> logSink_{nullptr};
  std::atomic<JobCommands*> jobCommands_{nullptr};
  std::atomic<NodeKey> key_{0};
  bool userJob_ = true;
  bool memberService_ = false;
  std::atomic<int> state_{kStopped};
  std::atomic<bool> stopRequested_{false};
  WakeFd stopFd_;  // set with stopRequested_
  std::atomic<bool> deletionMark_{false};
  std::atomic<int> triggerKind_{kTriggerNone};
  Mutex runMutex_;
  bool triggerPending_ GUARDED_BY(runMutex_) = false;  // a trigger the loop has not taken
  int queuedKind_ GUARDED_BY(runMutex_) = kTriggerNone;  // the run that waits, if any
  // The loop has ended or gives up after failed runs; cleared by the next
  // Start, or by the next thread as it begins.
  std::atomic<bool> exiting_{false};
};

}  // namespace kestrum
