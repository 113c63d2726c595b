/*
 * Converts through mktime, which counts years from 1900 and months from 0.
 */
#include "support/local_time.h"

namespace kestrum::test {

std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // Zero would claim standard time even in summer.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace kestrum::test
