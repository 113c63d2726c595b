/*
 * Checks dialog values before they become settings. MakeScheduleEntry passes its three number
 * texts through ParseIntField and fills the entry only once all have passed; the two name checks
 * refuse a text that is too long rather than shorten it.
 */
#include "console/logic/service_forms.h"

namespace kestrum::console {

Result<ScheduleItem> MakeScheduleEntry(const ScheduleForm& form, int32_t jobId, ScheduleField* bad) {
  // The table order decides which refusal is reported: with day and hour both wrong, the day is
  // named. The texts are references into form, not copies.
  const struct {
    ScheduleField field;
    const std::string& text;
    IntRange range;
  } checks[] = {
      {ScheduleField::kDay, form.dayText, kDayRange},
      {ScheduleField::kHour, form.hourText, kHourRange},
      {ScheduleField::kMinute, form.minuteText, kMinuteRange},
  };
  int32_t values[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    Result<int32_t> value = ParseIntField(checks[i].text, checks[i].range);
    if (!value.ok()) {
      if (bad != nullptr) *bad = checks[i].field;
      return value.status();
    }
    values[i] = *value;
  }
  // Clears a refusal left in the caller's variable by an earlier try.
  if (bad != nullptr) *bad = ScheduleField::kNone;
  ScheduleItem item;
  // Weekly with index 2 at 3:05 PM gives day -1, weekday 2, am 0, hour 3 and minute 5; daily
  // leaves both day and weekday at -1.
  item.day = form.period == ScheduleForm::Period::kMonthly ? values[0] : -1;
  item.weekday = form.period == ScheduleForm::Period::kWeekly ? form.weekdayIndex : -1;
  item.am = form.am ? 1 : 0;
  item.hour = values[1];
  item.minute = values[2];
  item.jobId = jobId;
  item.action = form.actionIndex;
  return item;
}

Status CheckEventDirectory(std::string_view directory) {
  if (directory.empty()) return Status::Error("Please enter the directory to watch.");
  // size() counts bytes, not letters: 125 two-byte letters make 250 and are refused.
  if (directory.size() > EventItem::kDirectoryMaxBytes) {
    return Status::Error("The directory is " + std::to_string(directory.size()) +
                         " bytes long; a trigger holds at most 249 (letters outside ASCII take 2 to 4). "
                         "Please choose a directory with a shorter path.");
  }
  return Status::Ok();
}

Status CheckLogFileName(std::string_view name) {
  if (name.empty()) return Status::Error("Please enter the name of the log file.");
  if (name.size() > LogSettingsValues::kFileNameMaxBytes) {
    return Status::Error("The log file name is " + std::to_string(name.size()) +
                         " bytes long; it may be at most 127 (letters outside ASCII take 2 to 4).");
  }
  return Status::Ok();
}

}  // namespace kestrum::console
