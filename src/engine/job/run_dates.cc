#include "engine/job/run_dates.h"

#include <cstdio>

#include "data/date_time_value.h"

namespace kestrum {

std::string FormatRunDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool IsRunDate(std::string_view text) {
  // "YYYY-MM-DD HH:MM:SS": digits everywhere but the four separators.
  if (text.size() != 19) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    if (separator) {
      if (c != (i == 10 ? ' ' : (i < 10 ? '-' : ':'))) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  // The same check as the export's since-time, so a stored date that passes
  // here never fails an export.
  return IsSinceTime(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2));
}

}  // namespace kestrum
