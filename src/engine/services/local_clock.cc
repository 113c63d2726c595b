/*
 * Fills a LocalTime from the system time; localtime_r writes to the caller's own buffer.
 */
#include "engine/services/local_clock.h"

#include <ctime>

namespace kestrum {

LocalTime SystemLocalClock::Now() const {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return LocalTime{tm.tm_hour, tm.tm_min, tm.tm_mday, tm.tm_wday};
}

}  // namespace kestrum
