#pragma once

#include <mutex>

#include "engine/node_service.h"
#include "engine/sched_list.h"

namespace kestrum {

// The built-in service "Internal Schedule" (id 11): acts on jobs at times
// of day by its list of entries, looked at every 5 s.
class CInternalSchedule final : public CNodeService {
 public:
  static constexpr int kId = 11;

  CInternalSchedule();

  // A copy of the entries.
  CSchedList GetSchedList() const;
  // Replaces the entries by copies of `list`'s.
  void SetSchedList(const CSchedList& list);
  // Replaces the entries by copies of `other`'s.
  void CopyFrom(const CInternalSchedule& other) { SetSchedList(other.GetSchedList()); }

 protected:
  int OnTimeout() override { return RunWorkOnTimeout(); }

 private:
  mutable std::mutex listMutex_;  // the console replaces what the thread reads
  CSchedList list_;
};

}  // namespace kestrum
