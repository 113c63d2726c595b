#pragma once

#include <memory>
#include <mutex>

#include "engine/services/built_in_service.h"
#include "engine/services/local_clock.h"
#include "engine/record/sched_list.h"

namespace kestrum {

// The built-in service "Internal Schedule" (id 11): every 5 s, and when
// triggered, gives the jobs of the entries that name the current minute
// their commands, then pauses a minute so that no entry fires twice in it.
// A stop request ends the pause at once.
class CInternalSchedule final : public BuiltInService {
 public:
  static constexpr int kId = 11;
  static constexpr int kPeriodMs = 5000;
  static constexpr int kPauseAfterFiringMs = 60000;

  // The service with its fixed identity and no entries, on the system clock.
  CInternalSchedule();
  // Stops a thread that still runs and waits for it.
  ~CInternalSchedule() override;

  // Replaces the entries with copies of `other`'s; the console edits a copy
  // and writes it back this way.
  void CopyFrom(const CInternalSchedule& other);
  // A copy of the entries.
  CSchedList GetSchedList() const;
  // Replaces the entries; takes effect at the next check.
  void SetSchedList(const CSchedList& list);

  // Tests put their own clock in, and shorten the pause after a firing.
  void SetClock(std::shared_ptr<const LocalClock> clock);
  void SetPauseAfterFiring(int ms);

 protected:
  // The schedule check.
  int OnTrigger() override;

 private:
  mutable std::mutex mutex_;  // the console writes the list while the thread reads it
  CSchedList entries_;
  std::shared_ptr<const LocalClock> clock_;
  int pauseMs_ = kPauseAfterFiringMs;
};

}  // namespace kestrum
