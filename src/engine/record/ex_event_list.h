#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/record/record_list.h"

namespace kestrum {

// One trigger of the Directory Event Watchdog: which directory, which kind
// of change, and what command on which job. Stored, 266 bytes: TriggerType,
// Action, JobId, WatchSubtree, Directory (250 bytes).
struct EventTrigger {
  // The directory is held at its stored width, so what fits here is what
  // the document keeps (249 bytes of text).
  static constexpr size_t kDirectoryWidth = 250;
  static constexpr size_t kStoredSize = 266;
  static constexpr const char* kCountName = "the directory watch's trigger count";

  char directory[kDirectoryWidth] = {};
  int32_t triggerType = 0;   // 0 file name, 1 attributes, 2 size, 3 last write
  int32_t watchSubtree = 0;  // 1: subdirectories too
  int32_t jobId = 0;
  int32_t action = 0;        // 0 send, 1 receive, 2 activate, 3 stop

  int Load(CStateStream& stream);
  void Save(CStateStream& stream) const;
};

// The Directory Event Watchdog's triggers.
class CExEventList final : public CRecordList<EventTrigger> {
 public:
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CExEventList>(*this);
  }
  // Replaces the triggers with copies of `other`'s.
  void CopyFrom(const CExEventList& other) { entries_ = other.entries_; }
};

}  // namespace kestrum
