#include "engine/services/log_entry.h"

#include <cstdio>

namespace kestrum {

std::string CLogEntry::Line() const {
  std::string line = time;
  line += "; ";
  line += std::to_string(jobId);
  line += "; ";
  line += message;
  line += "; ";
  if (parameter) line += *parameter;
  line += "\r\n";
  return line;
}

std::string TimeText(std::time_t t) {
  // Spelled out rather than taken from the locale: the log's readers expect
  // these names on every machine.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                              kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec, local.tm_year + 1900);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace kestrum
