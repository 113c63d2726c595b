#pragma once

#include <vector>

#include "engine/services/local_clock.h"
#include "engine/record/sched_list.h"

namespace kestrum {

// The entry's hour on the 24-hour clock: 12 AM is 0, 12 PM is 12, any other
// hour h is h before noon and h + 12 after.
int EntryHour24(const ScheduleEntry& entry);

// Whether `entry` names the minute `now` falls in: its hour and minute, and
// its weekday or its day of the month (either may match), or every day when
// both are -1.
bool EntryMatches(const ScheduleEntry& entry, const LocalTime& now);

// The entries of `list` that match `now`, in list order. Each is a firing,
// whatever its command.
std::vector<ScheduleEntry> DueEntries(const CSchedList& list, const LocalTime& now);

}  // namespace kestrum
