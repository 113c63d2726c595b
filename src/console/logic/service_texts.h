#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/logic/service_settings.h"

namespace kestrum::console {

// The names of commands 0 to 3 as the schedule and event pages show them.
inline constexpr std::array<const char*, 4> kActionNames = {"Send", "Receive", "Activate", "Stop"};
// The weekday names of the schedule's grid, 0 Sunday to 6 Saturday.
inline constexpr std::array<const char*, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                             "Thursday", "Friday", "Saturday"};
// The weekday list of the date-time dialog: its own spelling of Thursday is
// the one users of earlier versions know.
inline constexpr std::array<const char*, 7> kWeekdayChoices = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                               "Thrusday", "Friday", "Saturday"};
// The texts of trigger types 0 to 3.
inline constexpr std::array<const char*, 4> kTriggerTexts = {
    "Rename, create or delete a file", "Attribute change in watching directory",
    "File size change in the watched directory", "Last write-time file change"};

// The name of command `action`; a value no name belongs to (a damaged or
// foreign document) shows as its number.
std::string ActionText(int32_t action);
// The grid's four texts of a schedule entry: action, "Monthly", "Weekly" or
// "Daily", the day or weekday, and the time as "%d:%d AM" or "... PM".
std::array<std::string, 4> ScheduleRowTexts(const ScheduleItem& item);
// The grid's four texts of a trigger: action, trigger text, directory, and
// "Yes" or "No" for the subdirectories.
std::array<std::string, 4> EventRowTexts(const EventItem& item);

// The indexes, in list order, of the records that act on job `jobId`.
template <typename Item>
std::vector<int> IndexesOfJob(const std::vector<Item>& items, int32_t jobId) {
  std::vector<int> rows;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].jobId == jobId) rows.push_back(static_cast<int>(i));
  }
  return rows;
}

}  // namespace kestrum::console
