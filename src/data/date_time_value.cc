/*
 * Turns date texts into six numeric fields that can be checked and compared. Parse gathers digits
 * by the format's letters and hands them to Set, the one place where a date is accepted; whatever
 * Set refuses stays the invalid value. IsSinceTime adds the checks on the time of day that Set
 * leaves out, and SinceTimeText uses it to accept a job's time before writing it in fixed width.
 */
#include "data/date_time_value.h"

#include <cstdio>

#include <climits>

namespace kestrum {

namespace {

enum Field { kNone = -1, kYear, kMonth, kDay, kHour, kMinute, kSecond };

Field FieldOf(char letter) {
  switch (letter) {
    case 'Y': case 'y': return kYear;
    // Case matters for this letter alone: 'M' is the month and 'm' the minute.
    case 'M': return kMonth;
    case 'D': case 'd': return kDay;
    case 'H': case 'h': return kHour;
    case 'm': return kMinute;
    case 'S': case 's': return kSecond;
    default: return kNone;
  }
}

bool IsSeparator(char c) { return c == '-' || c == '/' || c == '.' || c == ':'; }

// Texts come from partners' files: a long run of digits saturates rather
// than overflows.
int AppendDigit(int acc, int digit) {
  // Widened before the multiplication: from a saturated 2147483647, the digit 9 gives 21474836479,
  // which fits here but not in an int.
  long long next = static_cast<long long>(acc) * 10 + digit;
  return next > INT_MAX ? INT_MAX : static_cast<int>(next);
}

}  // namespace

bool CDateTimeValue::LeapYear(int year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int CDateTimeValue::DaysIn(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

void CDateTimeValue::Set(int year, int month, int day, int hour, int minute, int second) {
  // Cleared first, so that the early return below leaves the invalid value and not the former
  // date.
  Clear();
  // Two-digit years are placed before the date is checked: 7 becomes 2007 and 95 becomes 1995,
  // while 100 and above stay.
  if (year < 90) {
    year += 2000;
  } else if (year < 100) {
    year += 1900;
  }
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return;
  year_ = year;
  month_ = month;
  day_ = day;
  hour_ = hour;
  minute_ = minute;
  second_ = second;
  valid_ = 1;
}

void CDateTimeValue::Parse(const char* text, const char* format) {
  Clear();
  int acc[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; text[i] != '\0' && format[i] != '\0'; ++i) {
    char c = text[i];
    if (IsSeparator(c)) continue;
    // A blank under a field letter counts as 0, so " 5" under "DD" reads 5 but "5 " reads 50.
    int digit = c >= '0' && c <= '9' ? c - '0' : 0;
    Field f = FieldOf(format[i]);
    if (f != kNone) acc[f] = AppendDigit(acc[f], digit);
    // 12 PM is noon and 12 AM midnight; other hours follow the 12-hour clock.
    if (c == 'P' && acc[kHour] < 12) acc[kHour] += 12;
    // Both markers change the hour gathered so far, so they must follow its digits: "02 PM" gives
    // 2 + 12 = 14.
    if (c == 'A' && acc[kHour] == 12) acc[kHour] = 0;
  }
  // Fields the text never reached are still 0, and a month or day of 0 makes Set refuse the date.
  Set(acc[kYear], acc[kMonth], acc[kDay], acc[kHour], acc[kMinute], acc[kSecond]);
}

int CDateTimeValue::Compare(const CDateTimeValue& other) const {
  const int mine[6] = {year_, month_, day_, hour_, minute_, second_};
  const int theirs[6] = {other.year_, other.month_, other.day_, other.hour_, other.minute_, other.second_};
  // The first differing field decides: 2024-01-01 against 2023-12-31 gives 1 from the year, and
  // the months are not looked at.
  for (int i = 0; i < 6; ++i) {
    if (mine[i] == theirs[i]) continue;
    // Hours and minutes are not range-checked: keep the sign where the
    // difference would not fit.
    long long diff = static_cast<long long>(mine[i]) - theirs[i];
    if (diff > INT_MAX) return INT_MAX;
    if (diff < -INT_MAX) return -INT_MAX;
    return static_cast<int>(diff);
  }
  return 0;
}

bool IsSinceTime(int year, int month, int day, int hour, int minute, int second) {
  // Below 1000 Set would read the year as two digits.
  if (year < 1000) return false;
  CDateTimeValue date;
  date.Set(year, month, day, hour, minute, second);
  return date.Valid() && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::optional<std::string> SinceTimeText(const std::string& since) {
  int y, mo, d, h, mi, s, used = 0;
  // %n stores how many characters were read and is not counted among the six; comparing it with
  // the size refuses trailing text.
  if (std::sscanf(since.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      static_cast<size_t>(used) != since.size())
    return std::nullopt;
  if (!IsSinceTime(y, mo, d, h, mi, s)) return std::nullopt;
  char text[96];
  // Written anew with leading zeros, "2024-3-5 7:05:09" becomes "2024-03-05 07:05:09", so that
  // comparing texts also compares times.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return std::string(text);
}

}  // namespace kestrum
