#include "engine/node/node_service.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sleep.h"

namespace kestrum {

namespace {
// The time a stopped node gets to reach its wait before RunNow triggers it.
constexpr int kRunNowStartMs = 100;
}  // namespace

CNodeService::CNodeService() = default;

CNodeService::~CNodeService() {
  if (HasThread()) {
    std::fprintf(stderr, "kestrum: node %d (%s) deleted while its thread runs\n", GetId(),
                 identity_.GetName());
    std::abort();
  }
}

int CNodeService::Start() {
  if (IsRetired()) return 1;
  stopRequested_ = false;
  stopFd_.Clear();
  trigger_.Reset();
  stop_.Reset();
  wake_.Reset();
  NotifyState(HasDeletionMark() ? kNodeStartedMarked : kNodeWaiting);
  return Resume();
}

void CNodeService::Trigger(int kind) {
  triggerKind_ = kind;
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

void CNodeService::RunNow(int kind) {
  if (state_ == kStopped) Start();
  SleepFor(kRunNowStartMs);
  if (state_ == kWaiting) Trigger(kind);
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

int CNodeService::Run() {
  enum { kTriggerEvent = 0, kStopEvent = 1 };
  int failures = 0;
  for (;;) {
    state_ = kWaiting;
    const int period = identity_.period;
    const int r = WaitForAny({&trigger_, &stop_, &wake_}, period < 0 ? kInfinite : period);
    state_ = kBusy;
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
      if (SleepUnlessStopped(identity_.retryDelay)) break;
      if (failures > identity_.retryCount) return 0;
    }
  }
}

void CNodeService::OnExit() {
  NotifyState(kNodeStopped);
  state_ = kStopped;
  stopRequested_ = false;
  stopFd_.Clear();
}

void CNodeService::NotifyState(int code) {
  NodeStateListener* listener = listener_.load();
  if (listener == nullptr) return;
  if (HasDeletionMark() && code != kNodeStartedMarked) return;
  listener->OnNodeState(GetId(), code);
}

void CNodeService::NotifyActionState(int actionIndex, int executing) {
  NodeStateListener* listener = listener_.load();
  if (listener != nullptr) listener->OnActionState(GetId(), actionIndex, executing);
}

}  // namespace kestrum
