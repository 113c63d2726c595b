#pragma once

#include <mutex>

#include "engine/ex_event_list.h"
#include "engine/node_service.h"

namespace kestrum {

// The built-in service "Directory Event Watchdog" (id 14): acts on jobs
// when a watched directory changes, by its list of triggers.
class CDirEventWatchdog final : public CNodeService {
 public:
  static constexpr int kId = 14;

  CDirEventWatchdog();

  // A copy of the triggers.
  CExEventList GetEventList() const;
  // Replaces the triggers by copies of `list`'s.
  void SetEventList(const CExEventList& list);
  // Replaces the triggers by copies of `other`'s.
  void CopyFrom(const CDirEventWatchdog& other) { SetEventList(other.GetEventList()); }

 protected:
  int OnTimeout() override { return RunWorkOnTimeout(); }

 private:
  mutable std::mutex listMutex_;  // the console replaces what the thread reads
  CExEventList list_;
};

}  // namespace kestrum
