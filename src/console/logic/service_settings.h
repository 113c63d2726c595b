#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace kestrum::console {

// Ids of the built-in services whose settings the console edits.
inline constexpr int kScheduleServiceId = 11;
inline constexpr int kActivityLogServiceId = 12;
inline constexpr int kDirEventServiceId = 14;

// A user job as the schedule and event pages offer it.
struct JobChoice {
  int32_t id = 0;
  std::string name;
};

// One entry of the Internal Schedule, as the console edits it.
struct ScheduleItem {
  int32_t day = 1;      // 1-31, or -1 for any
  int32_t weekday = -1; // 0 Sunday to 6 Saturday, or -1 for any
  int32_t am = 1;       // 1 before noon
  int32_t hour = 10;    // 1-12
  int32_t minute = 0;   // 0-59
  int32_t jobId = 0;
  int32_t action = 0;   // 0 send, 1 receive, 2 activate, 3 stop

  bool operator==(const ScheduleItem&) const = default;
};

// One trigger of the Directory Event Watchdog, as the console edits it.
struct EventItem {
  // The stored field holds this many bytes of text.
  static constexpr size_t kDirectoryMaxBytes = 249;

  std::string directory;
  int32_t triggerType = 0;   // 0 file name, 1 attributes, 2 size, 3 last write
  int32_t watchSubtree = 0;  // 1: subdirectories too
  int32_t jobId = 0;
  int32_t action = 0;        // 0 send, 1 receive, 2 activate, 3 stop

  bool operator==(const EventItem&) const = default;
};

// The Activity Log's settings, as the console edits them.
struct LogSettingsValues {
  // The stored field holds this many bytes of text.
  static constexpr size_t kFileNameMaxBytes = 127;

  std::string fileName;
  int32_t sizeLimitKb = 600;
  int32_t inTempDirectory = 1;

  bool operator==(const LogSettingsValues&) const = default;
};

// The settings of the running built-in services, by copy: a dialog edits
// the copy and writes it back whole on OK.
class ServiceSettingsStore {
 public:
  virtual ~ServiceSettingsStore() = default;
  // The user jobs listed now, in list order.
  virtual std::vector<JobChoice> UserJobs() = 0;
  // A copy of the Internal Schedule's entries; fails when it is not listed.
  [[nodiscard]] virtual Result<std::vector<ScheduleItem>> ReadSchedule() = 0;
  // Replaces the running schedule's entries.
  [[nodiscard]] virtual Status WriteSchedule(const std::vector<ScheduleItem>& items) = 0;
  // A copy of the Directory Event Watchdog's triggers.
  [[nodiscard]] virtual Result<std::vector<EventItem>> ReadEvents() = 0;
  // Replaces the running watchdog's triggers; refuses, changing nothing, a
  // directory that does not fit its field.
  [[nodiscard]] virtual Status WriteEvents(const std::vector<EventItem>& items) = 0;
  // A copy of the Activity Log's settings.
  [[nodiscard]] virtual Result<LogSettingsValues> ReadLogSettings() = 0;
  // Replaces the running log's settings; refuses, changing nothing, a file
  // name that does not fit its field.
  [[nodiscard]] virtual Status WriteLogSettings(const LogSettingsValues& values) = 0;
};

}  // namespace kestrum::console
