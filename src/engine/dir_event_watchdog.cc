/*
 * Sets the watchdog's identity and holds one mutex while its triggers are copied out or replaced,
 * so a reader never gets a half-replaced list.
 */
#include "engine/dir_event_watchdog.h"

namespace kestrum {

CDirEventWatchdog::CDirEventWatchdog() {
  CNodeIdentity& id = GetIdentity();
  id.SetId(kId);
  id.SetName("Directory Event Watchdog");
  id.period = 5000;
  SetUserJob(false);
}

CExEventList CDirEventWatchdog::GetEventList() const {
  std::lock_guard lock(listMutex_);
  return list_;
}

void CDirEventWatchdog::SetEventList(const CExEventList& list) {
  std::lock_guard lock(listMutex_);
  list_.CopyFrom(list);
}

}  // namespace kestrum
