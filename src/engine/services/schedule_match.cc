/*
 * Picks the entries due at a given local time, comparing on the 24-hour clock.
 */
#include "engine/services/schedule_match.h"

namespace kestrum {

int EntryHour24(const ScheduleEntry& entry) {
  if (entry.hour == 12) return entry.am ? 0 : 12;
  return entry.am ? entry.hour : entry.hour + 12;
}

bool EntryMatches(const ScheduleEntry& entry, const LocalTime& now) {
  if (EntryHour24(entry) != now.hour || entry.minute != now.minute) return false;
  // An unset -1 equals no real weekday (0-6) or day (1-31), so with weekday 1 and day -1 the entry
  // fires on Mondays only.
  return entry.weekday == now.weekday || entry.day == now.day ||
         (entry.weekday == -1 && entry.day == -1);
}

std::vector<ScheduleEntry> DueEntries(const CSchedList& list, const LocalTime& now) {
  std::vector<ScheduleEntry> due;
  for (int i = 0; i < list.GetCount(); ++i) {
    const ScheduleEntry* entry = list.GetAt(i);
    if (EntryMatches(*entry, now)) due.push_back(*entry);
  }
  return due;
}

}  // namespace kestrum
