#pragma once

#include <optional>
#include <string>

namespace kestrum {

// A calendar date and time of day, read from a text by a format of letters
// and compared field by field. A new or rejected value is the invalid value
// (every field 0), which compares earlier than every valid date.
class CDateTimeValue final {
 public:
  // The invalid value.
  CDateTimeValue() = default;
  // The value that Parse(text, format) reads.
  CDateTimeValue(const char* text, const char* format) { Parse(text, format); }

  // Makes this the invalid value.
  void Clear() { *this = CDateTimeValue(); }

  // Stores the six fields; years 0-89 mean 2000-2089 and 90-99 mean
  // 1990-1999. Becomes the invalid value unless the year is at least 0, the
  // month 1-12 and the day within that month. The time of day is kept as
  // given.
  void Set(int year, int month, int day, int hour, int minute, int second);

  // Reads `text` by `format`, walking both with one index until either
  // ends: 'Y'/'y' year, 'M' month, 'D'/'d' day, 'H'/'h' hour, 'm' minute,
  // 'S'/'s' second take one digit each (a non-digit counts as 0); a text
  // '-', '/', '.' or ':' skips its position; a text 'P' makes an hour below
  // 12 an afternoon hour and a text 'A' makes hour 12 midnight. Then Set.
  void Parse(const char* text, const char* format);

  // Negative, 0 or positive as this value is earlier than, equal to or later
  // than `other`: the difference of the first of year, month, day, hour,
  // minute, second that differs. Validity takes no part.
  int Compare(const CDateTimeValue& other) const;

  // 1 when this value is later than `other`, else 0.
  int IsLaterThan(const CDateTimeValue& other) const { return Compare(other) > 0 ? 1 : 0; }

  // 1 when this value's year is a leap year, else 0.
  int IsLeapYear() const { return LeapYear(year_) ? 1 : 0; }

  // Days of this value's month in its year; 0 for a month outside 1-12.
  int DaysInMonth() const { return DaysIn(year_, month_); }

  int Year() const { return year_; }
  int Month() const { return month_; }
  int Day() const { return day_; }
  int Hour() const { return hour_; }
  int Minute() const { return minute_; }
  int Second() const { return second_; }
  // 1 when the fields hold a valid date, else 0.
  int Valid() const { return valid_; }

 private:
  static bool LeapYear(int year);
  static int DaysIn(int year, int month);

  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
  int valid_ = 0;
};

// True when the fields are a time that exports compare rows with: a year
// from 1000 on, a day within its month (leap years counted) and a time of
// day from 00:00:00 to 23:59:59. Stored run dates are checked with it too,
// so that none that is kept can fail an export.
bool IsSinceTime(int year, int month, int day, int hour, int minute, int second);

// The since-time of a job ("%4d-%02d-%02d %02d:%02d:%02d") as the text
// "YYYY-MM-DD HH:MM:SS" that stored times compare with; nothing when it is
// no such time.
std::optional<std::string> SinceTimeText(const std::string& since);

}  // namespace kestrum
