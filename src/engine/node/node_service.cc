#include "engine/node/node_service.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sleep.h"

namespace kestrum {

namespace {
// How often a run asked for looks again whether the thread on its way out
// has ended or a new one has begun.
constexpr int kExitPollMs = 10;
}  // namespace

CNodeService::CNodeService() = default;

CNodeService::~CNodeService() {
  if (HasThread()) {
    std::fprintf(stderr, "kestrum: node %d (%s) deleted while its thread runs\n", GetId(),
                 Name().c_str());
    std::abort();
  }
}

CNodeIdentity CNodeService::IdentitySnapshot() const {
  MutexLock lock(identityMutex_);
  return identity_;
}

void CNodeService::SetIdentity(const CNodeIdentity& identity) {
  MutexLock lock(identityMutex_);
  identity_ = identity;
}

int CNodeService::GetId() const {
  MutexLock lock(identityMutex_);
  return identity_.GetId();
}

std::string CNodeService::Name() const {
  MutexLock lock(identityMutex_);
  return identity_.GetName();
}

void CNodeService::SetName(std::string_view name) {
  MutexLock lock(identityMutex_);
  identity_.SetName(name);
}

CNodeService::RetryRule CNodeService::GetRetryRule() const {
  MutexLock lock(identityMutex_);
  return RetryRule{identity_.retryDelay, identity_.retryCount};
}

void CNodeService::SetRetryRule(RetryRule rule) {
  MutexLock lock(identityMutex_);
  identity_.retryDelay = rule.delayMs;
  identity_.retryCount = rule.count;
}

int CNodeService::Period() const {
  MutexLock lock(identityMutex_);
  return identity_.period;
}

int CNodeService::Start() {
  if (IsRetired()) return 1;
  {
    MutexLock lock(runMutex_);
    stopRequested_ = false;
    stopFd_.Clear();
    // A trigger given while no thread ran is stale; one given to a running
    // loop is a run somebody asked for and stays.
    if (!HasThread()) {
      trigger_.Reset();
      triggerPending_ = false;
      queuedKind_ = kTriggerNone;
      exiting_ = false;
    }
    stop_.Reset();
    wake_.Reset();
  }
  NotifyState(HasDeletionMark() ? kNodeStartedMarked : kNodeWaiting);
  return Resume();
}

void CNodeService::Trigger(int kind) {
  MutexLock lock(runMutex_);
  triggerKind_ = kind;
  triggerPending_ = true;
  trigger_.Set();
}

void CNodeService::Stop() {
  RequestStop();
  triggerKind_ = kTriggerStop;
  stop_.Set();
}

void CNodeService::RequestStop() {
  stopRequested_ = true;
  stopFd_.Set();
  NotifyState(kNodeStopRequested);
}

Status CNodeService::RunNow(int kind) {
  const std::string named = "job " + std::to_string(GetId()) + " (" + Name() + ")";
  if (IsRetired()) return Status::Error(named + " has been removed", ENOENT);
  for (;;) {
    // A loop on its way out (its retries used up, or past its last wait) is
    // let end before a new one starts, so the run is not handed to a thread
    // that will never take it. A thread started meanwhile clears the mark as
    // it begins and is not waited for: it may wait for runs for ever.
    while (exiting_.load() && HasThread()) (void)WaitForThreadEnd(kExitPollMs);
    if (state_ == kStopped && !HasThread() && Start() != 0)
      return Status::Error(named + " cannot be started: no thread could be made for it", EAGAIN);
    MutexLock lock(runMutex_);
    if (exiting_) continue;  // the loop began to end meanwhile
    return HandRun(named, kind);
  }
}

Status CNodeService::HandRun(const std::string& named, int kind) {
  if (stopRequested_) return Status::Error(named + " is stopping; run it again once it has stopped", EBUSY);
  if (state_ != kBusy && !triggerPending_) {
    triggerKind_ = kind;
    triggerPending_ = true;
    trigger_.Set();
    return Status::Ok();
  }
  if (queuedKind_ != kTriggerNone)
    return Status::Error(named + " is busy and already has a run waiting; ask again once that run has begun",
                         EBUSY);
  queuedKind_ = kind;
  return Status::Ok();
}

void CNodeService::Activate() {
  triggerKind_ = kTriggerActivate;
  if (state_ == kStopped) Start();
}

bool CNodeService::SleepUnlessStopped(int ms) {
  if (stopRequested_) return true;
  SleepUnlessSet(stop_, ms);
  return stopRequested_;
}

int CNodeService::LogForJob(int jobId, const char* message, const char* parameter) const {
  LogSink* sink = logSink_.load();
  return sink != nullptr ? sink->WriteLog(jobId, message, parameter) : 1;
}

void CNodeService::TakeQueuedRun() {
  if (queuedKind_ == kTriggerNone || stopRequested_) return;
  triggerKind_ = queuedKind_;
  queuedKind_ = kTriggerNone;
  triggerPending_ = true;
  trigger_.Set();
}

int CNodeService::Run() {
  enum { kTriggerEvent = 0, kStopEvent = 1 };
  int failures = 0;
  // A new thread: the one whose way out the mark told of has ended. A Start
  // that met that thread still ending left the mark set.
  exiting_ = false;
  for (;;) {
    {
      MutexLock lock(runMutex_);
      state_ = kWaiting;
      TakeQueuedRun();
    }
    const int period = Period();
    const int r = WaitForAny({&trigger_, &stop_, &wake_}, period < 0 ? kInfinite : period);
    {
      MutexLock lock(runMutex_);
      state_ = kBusy;
      if (r == kTriggerEvent) triggerPending_ = false;
    }
    for (;;) {  // once per run, again for each retry of a failed run
      YieldThread();
      if (r == kStopEvent) return 0;
      int result;
      if (r == kTriggerEvent) {
        NotifyState(kNodeBusy);
        result = OnTrigger();
      } else if (r == kWaitTimeout) {
        NotifyState(kNodeBusy);
        result = OnTimeout();
      } else {
        failures = 0;
        break;
      }
      NotifyState(kNodeWaiting);
      // A stop never starts the retry rule: retrying would repeat the very
      // steps (dial-ups, programs, job starts) the user asked to stop. The
      // wait then sees the stop, after a trigger that is pending.
      if (result == 0 || stopRequested_) {
        failures = 0;
        break;
      }
      ++failures;
      const RetryRule retry = GetRetryRule();
      if (SleepUnlessStopped(retry.delayMs)) break;
      if (failures > retry.count) {
        // The retries are used up; a run asked for meanwhile still runs.
        MutexLock lock(runMutex_);
        if (queuedKind_ == kTriggerNone) {
          exiting_ = true;
          return 0;
        }
        failures = 0;
        break;
      }
    }
  }
}

void CNodeService::OnExit() {
  NotifyState(kNodeStopped);
  MutexLock lock(runMutex_);
  state_ = kStopped;
  stopRequested_ = false;
  stopFd_.Clear();
  queuedKind_ = kTriggerNone;  // a stop drops the run that waited
  exiting_ = true;  // until the next Start: the thread is on its way out
}

void CNodeService::OnRestart() { NotifyState(HasDeletionMark() ? kNodeStartedMarked : kNodeWaiting); }

void CNodeService::NotifyState(NodeStateCode code) {
  NodeEvents* events = events_.load();
  if (events == nullptr) return;
  if (HasDeletionMark() && code != kNodeStartedMarked) return;
  events->OnNodeState(*this, code);
}

void CNodeService::NotifyActionState(int actionIndex, bool executing) {
  NodeEvents* events = events_.load();
  if (events != nullptr) events->OnActionState(*this, actionIndex, executing);
}

}  // namespace kestrum
