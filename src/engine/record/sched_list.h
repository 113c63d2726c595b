#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/record/record_list.h"

namespace kestrum {

// One entry of the Internal Schedule: when (day or weekday, 12-hour time)
// and what (command on a job). Stored, 28 bytes: Day, Weekday, Hour, Minute,
// AM, Action, JobId.
struct ScheduleEntry {
  static constexpr size_t kStoredSize = 28;
  static constexpr const char* kCountName = "the schedule's entry count";

  int32_t day = 0;      // 1-31, or -1 for any
  int32_t weekday = 0;  // 0 Sunday to 6 Saturday, or -1 for any
  int32_t am = 0;       // 1 before noon
  int32_t hour = 0;     // 1-12
  int32_t minute = 0;   // 0-59
  int32_t jobId = 0;
  int32_t action = 0;   // 0 send, 1 receive, 2 activate, 3 stop

  int Load(CStateStream& stream);
  void Save(CStateStream& stream) const;
};

// The Internal Schedule's entries.
class CSchedList final : public CRecordList<ScheduleEntry> {
 public:
  std::unique_ptr<CParamRecord> Clone() const override {
    return std::make_unique<CSchedList>(*this);
  }
  // Replaces the entries with copies of `other`'s.
  void CopyFrom(const CSchedList& other) { entries_ = other.entries_; }
};

}  // namespace kestrum
