/*
 * Waits for the first change in the watched directories and gives the matching job its command.
 * The worker thread uses its own copy of the trigger list, so the list can be replaced under the
 * mutex during a wait. A new list and a stop set the same wake-up; the stop request tells them
 * apart. Watches last for one run at most, while `reported_` lasts from run to run and keeps
 * repeated failures out of the log.
 */
#include "engine/services/dir_event_watchdog.h"

#include "engine/services/job_command.h"
#include "platform/text_field.h"
#include "platform/watch_wait.h"

namespace kestrum {

namespace {

std::string Directory(const EventTrigger& trigger) {
  return FieldText(trigger.directory, EventTrigger::kDirectoryWidth);
}

// Triggers alike in kind, subtree flag and directory share one key, such as "0/1/in", whatever
// their jobs, so a shared failure is logged once, for the first of them.
std::string TriggerKey(const EventTrigger& trigger) {
  return std::to_string(trigger.triggerType) + "/" + std::to_string(trigger.watchSubtree) + "/" +
         Directory(trigger);
}

}  // namespace

bool ChangeClassOfTriggerType(int type, ChangeClass* cls) {
  switch (type) {
    case 0:
      *cls = ChangeClass::kFileName;
      return true;
    case 1:
      *cls = ChangeClass::kAttributes;
      return true;
    case 2:
      *cls = ChangeClass::kSize;
      return true;
    case 3:
      *cls = ChangeClass::kLastWrite;
      return true;
    default:
      // `*cls` is left unset here, so a caller must test the answer before using it.
      return false;
  }
}

CDirEventWatchdog::CDirEventWatchdog() : BuiltInService(kId, "Directory Event Watchdog", kPeriodMs) {}

// While this destructor runs, EndThread's call of Stop still reaches the override in this class,
// which ends a wait; from a base destructor it would not.
CDirEventWatchdog::~CDirEventWatchdog() { EndThread(); }

void CDirEventWatchdog::CopyFrom(const CDirEventWatchdog& other) {
  if (&other == this) return;
  // GetEventList returns a copy and frees the other's lock before this one is taken, so the two
  // locks are not held together.
  SetEventList(other.GetEventList());
}

CExEventList CDirEventWatchdog::GetEventList() const {
  std::lock_guard lock(mutex_);
  return triggers_;
}

void CDirEventWatchdog::SetEventList(const CExEventList& list) {
  {
    std::lock_guard lock(mutex_);
    triggers_.CopyFrom(list);
  }
  wake_.Set();
}

int CDirEventWatchdog::Start() {
  wake_.Clear();
  return CNodeService::Start();
}

void CDirEventWatchdog::Stop() {
  // The stop request is set before the wake-up, so a run that sees the
  // wake-up also sees the request.
  CNodeService::Stop();
  wake_.Set();
}

int CDirEventWatchdog::RetryPeriodMs() const {
  const int period = Period();
  return period > 0 ? period : kPeriodMs;
}

void CDirEventWatchdog::ReportOnce(const EventTrigger& trigger, const std::string& message) {
  if (!reported_.insert(TriggerKey(trigger)).second) return;
  const std::string retry = "the Directory Event Watchdog tries again every " +
                            std::to_string(RetryPeriodMs() / 1000) + " s";
  LogForJob(trigger.jobId, message.c_str(), retry.c_str());
}

void CDirEventWatchdog::OpenWatch(const EventTrigger& trigger, std::unique_ptr<DirWatch>& watch) {
  if (watch) return;
  ChangeClass cls;
  if (!ChangeClassOfTriggerType(trigger.triggerType, &cls)) {
    ReportOnce(trigger, "Cannot watch directory \"" + Directory(trigger) +
                            "\": unknown kind of change " + std::to_string(trigger.triggerType) +
                            " (edit the trigger)");
    return;
  }
  Result<std::unique_ptr<DirWatch>> opened =
      DirWatch::Open(Directory(trigger), cls, trigger.watchSubtree != 0);
  if (!opened.ok()) {
    ReportOnce(trigger, opened.status().message());
    return;
  }
  // The trigger is watched again, so its next failure is news and gets logged.
  reported_.erase(TriggerKey(trigger));
  watch = std::move(opened.value());
}

int CDirEventWatchdog::OnTrigger() {
  using Kind = WatchWaitResult::Kind;
  for (;;) {  // once per list: a new list starts over
    const CExEventList list = GetEventList();
    const int n = list.GetCount();
    if (n == 0) return 0;
    if (!wake_.status().ok()) {
      // Without the wake-up no stop could end the wait: do not wait.
      ReportOnce(*list.GetAt(0), wake_.status().message());
      return 1;
    }
    std::vector<std::unique_ptr<DirWatch>> watches(n);
    for (;;) {
      bool allOpen = true;
      for (int i = 0; i < n; ++i) {
        OpenWatch(*list.GetAt(i), watches[i]);
        if (!watches[i]) allOpen = false;
      }
      // Unopened watches stay in `order` as null, so `r.index` fits the list and `watches` alike.
      // With all open there is nothing to retry, and -1 is passed instead of the period.
      std::vector<DirWatch*> order(n);
      for (int i = 0; i < n; ++i) order[i] = watches[i].get();
      const WatchWaitResult r = WaitForChange(order, wake_, allOpen ? -1 : RetryPeriodMs());
      if (r.kind == Kind::kChanged) {
        const EventTrigger trigger = *list.GetAt(r.index);
        watches.clear();
        if (Status st = IssueJobCommand(Jobs(), trigger.jobId, trigger.action); !st.ok())
          LogForJob(trigger.jobId, "ERROR : ", st.message().c_str());
        return 0;
      }
      if (r.kind == Kind::kLost) {
        const EventTrigger& trigger = *list.GetAt(r.index);
        ReportOnce(trigger, "Directory \"" + Directory(trigger) +
                                "\" is no longer watched: it was removed, renamed or unmounted");
        // The next pass tries at once to reopen it, while the open watches stay as they are.
        watches[r.index].reset();
        continue;
      }
      if (r.kind == Kind::kFailed) return 1;
      if (r.kind == Kind::kWoken) {
        if (IsStopRequested()) return 1;
        // Cleared before the list is read again: a list set after this line sets the wake-up anew
        // and is not missed.
        wake_.Clear();
        // A stop that came between the look and the clear set its request first.
        if (IsStopRequested()) return 1;
        break;  // a new list
      }
      // Time-out: try the unwatched directories again.
    }
  }
}

}  // namespace kestrum
