/*
 * Sets the schedule service's identity and guards its entries with one mutex, so copying them out
 * and replacing them cannot overlap.
 */
#include "engine/internal_schedule.h"

namespace kestrum {

CInternalSchedule::CInternalSchedule() {
  CNodeIdentity& id = GetIdentity();
  id.SetId(kId);
  id.SetName("Internal Schedule");
  id.period = 5000;
  SetUserJob(false);
}

CSchedList CInternalSchedule::GetSchedList() const {
  std::lock_guard lock(listMutex_);
  return list_;
}

void CInternalSchedule::SetSchedList(const CSchedList& list) {
  std::lock_guard lock(listMutex_);
  list_.CopyFrom(list);
}

}  // namespace kestrum
