#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/services/built_in_service.h"
#include "engine/record/ex_event_list.h"
#include "platform/dir_watch.h"
#include "platform/wake_fd.h"

namespace kestrum {

// The built-in service "Directory Event Watchdog" (id 14): watches the
// directories of its triggers and, at the first change of a trigger's kind,
// gives the trigger's job its command; when several triggers see changes,
// the first in list order wins. Then it rests for its period before it
// watches again. A directory that cannot be watched is logged once and
// tried again every period, while the other triggers stay watched. A stop
// request ends a wait for changes at once.
class CDirEventWatchdog final : public BuiltInService {
 public:
  static constexpr int kId = 14;
  static constexpr int kPeriodMs = 5000;

  // The service with its fixed identity and no triggers.
  CDirEventWatchdog();
  // Stops a thread that still runs and waits for it.
  ~CDirEventWatchdog() override;

  // Replaces the triggers with copies of `other`'s; the console edits a copy
  // and writes it back this way.
  void CopyFrom(const CDirEventWatchdog& other);
  // A copy of the triggers.
  CExEventList GetEventList() const;
  // Replaces the triggers; a wait in progress starts over on the new list.
  void SetEventList(const CExEventList& list);

  // Clears a wake-up left from an earlier stop, then starts as every node.
  int Start() override;
  // Asks the node to stop and ends a wait for changes.
  void Stop() override;

 protected:
  // The directory watch: answers 0 after acting on a change (or with no
  // triggers), 1 when a stop ended the wait.
  int OnTrigger() override;

 private:
  // Opens the watch of trigger `i` into `watches[i]` unless it is open;
  // logs a failure once until the trigger can be watched again.
  void OpenWatch(const EventTrigger& trigger, std::unique_ptr<DirWatch>& watch);
  // Logs `message` for `trigger` unless it was logged since the trigger was
  // last watched.
  void ReportOnce(const EventTrigger& trigger, const std::string& message);
  int RetryPeriodMs() const;

  mutable std::mutex mutex_;  // the console writes the list while the thread reads it
  CExEventList triggers_;
  WakeFd wake_;  // set by Stop and by a new list
  // Triggers whose failure was logged; only the worker thread uses it.
  std::set<std::string> reported_;
};

// The change class of stored trigger type `type` (0 file name, 1 attributes,
// 2 size, 3 last write); false for another value.
bool ChangeClassOfTriggerType(int type, ChangeClass* cls);

}  // namespace kestrum
