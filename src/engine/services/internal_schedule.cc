/*
 * Turns schedule entries into job commands. A check copies the entries due at the clock's current
 * minute under the mutex, then issues their commands and pauses with the mutex free, so the
 * setters need not wait out a pass.
 */
#include "engine/services/internal_schedule.h"

#include "engine/services/job_command.h"
#include "engine/services/schedule_match.h"

namespace kestrum {

CInternalSchedule::CInternalSchedule()
    : BuiltInService(kId, "Internal Schedule", kPeriodMs), clock_(std::make_shared<SystemLocalClock>()) {}

// The thread runs this class's OnTrigger and uses its members, so it must end before they are
// destroyed.
CInternalSchedule::~CInternalSchedule() { EndThread(); }

void CInternalSchedule::CopyFrom(const CInternalSchedule& other) {
  if (&other == this) return;
  // The getter's copy releases the other object's mutex before this one is taken, so two services
  // copying each other cannot deadlock.
  SetSchedList(other.GetSchedList());
}

CSchedList CInternalSchedule::GetSchedList() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void CInternalSchedule::SetSchedList(const CSchedList& list) {
  std::lock_guard lock(mutex_);
  entries_.CopyFrom(list);
}

void CInternalSchedule::SetClock(std::shared_ptr<const LocalClock> clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

void CInternalSchedule::SetPauseAfterFiring(int ms) {
  std::lock_guard lock(mutex_);
  pauseMs_ = ms;
}

int CInternalSchedule::OnTrigger() {
  std::vector<ScheduleEntry> due;
  int pauseMs;
  {
    std::lock_guard lock(mutex_);
    due = DueEntries(entries_, clock_->Now());
    pauseMs = pauseMs_;
  }
  if (due.empty()) return 0;
  for (const ScheduleEntry& entry : due) {
    // Checked before each command, so a stop in mid-pass leaves the remaining due entries without
    // theirs.
    if (IsStopRequested()) return 0;
    if (Status st = IssueJobCommand(Jobs(), entry.jobId, entry.action); !st.ok())
      LogForJob(entry.jobId, "ERROR : ", st.message().c_str());
  }
  // The pause keeps an entry from firing again within its minute; a stop
  // request must not wait for it, or the stop-all would give up first.
  SleepUnlessStopped(pauseMs);
  return 0;
}

}  // namespace kestrum
