#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

// One queued line of the activity log.
struct CLogEntry {
  int jobId = 0;
  std::string time;  // TimeText of the moment the entry was queued
  std::string message;
  std::optional<std::string> parameter;  // none when the caller gave none

  // The line as the file holds it: "<time>; <job id>; <message>; <parameter>"
  // and CR LF; the "; " before the parameter is there also without one.
  // Message and parameter are written as LogText gives them.
  std::string Line() const;
};

// `text` as a log line may hold it: control characters, which could end the
// line and forge another (a partner's names and a server's replies reach
// the log), are written as escapes: \r, \n and \t, other C0 characters and
// DEL as \xHH, C1 characters and the Unicode line and paragraph separators
// as \uHHHH. Everything else stays as it is.
std::string LogText(std::string_view text);

// `t` as local time in the 24-character form "Thu Dec 03 04:05:06 2026":
// English names and a two-digit day whatever the user's locale.
std::string TimeText(std::time_t t);

}  // namespace kestrum
