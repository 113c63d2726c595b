#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/logic/int_field.h"
#include "console/logic/service_settings.h"
#include "platform/status.h"

namespace kestrum::console {

inline constexpr IntRange kDayRange{1, 31};
inline constexpr IntRange kHourRange{1, 12};
inline constexpr IntRange kMinuteRange{0, 59};
inline constexpr IntRange kLogSizeRange{0, INT32_MAX};

// What the date-time dialog's controls hold.
struct ScheduleForm {
  enum class Period { kMonthly, kWeekly, kDaily };

  Period period = Period::kMonthly;
  std::string dayText = "1";
  int weekdayIndex = 0;  // in the weekday list, 0 Sunday
  std::string hourText = "10";
  std::string minuteText = "0";
  bool am = true;
  int actionIndex = 0;  // in the action list, 0 send
};

// The control of the date-time dialog whose value was refused.
enum class ScheduleField { kNone, kDay, kHour, kMinute };

// The schedule entry for `jobId` that the dialog's values make: the day only
// when monthly (else -1), the weekday only when weekly (else -1). Refuses
// the first value that is no integer or lies outside its range (day 1-31
// also while unused, hour 1-12, minute 0-59) with the entry's message, and
// names its control in `bad`.
Result<ScheduleItem> MakeScheduleEntry(const ScheduleForm& form, int32_t jobId, ScheduleField* bad = nullptr);

// Ok when `directory` can be watched as typed: not empty, and short enough
// for its stored field (cutting it would name another directory).
Status CheckEventDirectory(std::string_view directory);
// Ok when `name` can name the log file: not empty, and short enough for its
// stored field.
Status CheckLogFileName(std::string_view name);

}  // namespace kestrum::console
