#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace kestrum {

// One queued line of the activity log.
struct CLogEntry {
  int jobId = 0;
  std::string time;  // TimeText of the moment the entry was queued
  std::string message;
  std::optional<std::string> parameter;  // none when the caller gave none

  // The line as the file holds it: "<time>; <job id>; <message>; <parameter>"
  // and CR LF; the "; " before the parameter is there also without one.
  std::string Line() const;
};

// `t` as local time in the 24-character form "Thu Dec 03 04:05:06 2026":
// English names and a two-digit day whatever the user's locale.
std::string TimeText(std::time_t t);

}  // namespace kestrum
