/*
 * Checks how CDateTimeValue turns text or numbers into six fields and a validity flag, and how two
 * values compare. The table tests feed a text with its format, or a year to Set, and read the
 * fields back through the getters. A refused date is expected to come back with every field 0, so
 * tests compare all seven numbers and not the flag alone.
 */
#include "data/date_time_value.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

constexpr const char* kOdbc = "YYYY-MM-DD HH:mm:ss";

struct Fields {
  int year, month, day, hour, minute, second, valid;
};

Fields Of(const CDateTimeValue& v) {
  return {v.Year(), v.Month(), v.Day(), v.Hour(), v.Minute(), v.Second(), v.Valid()};
}

// One string per value makes a failed EXPECT_EQ print all the fields. Seven ints of at most 11
// characters, 12 fixed ones and the zero byte need 90 of the 96 bytes.
std::string Show(const Fields& f) {
  char buf[96];
  snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d valid=%d", f.year, f.month, f.day, f.hour,
           f.minute, f.second, f.valid);
  return buf;
}

TEST(DateTimeValue, ParseReadsByFormat) {
  struct Case { const char* text; const char* format; Fields want; };
  const Fields invalid = {0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"2000-02-29 13:05:09", kOdbc, {2000, 2, 29, 13, 5, 9, 1}},
      {"1900-02-29 13:05:09", kOdbc, invalid},  // not a leap year
      {"2001-02-29 13:05:09", kOdbc, invalid},
      {"2024-01-00 00:00:00", kOdbc, invalid},  // day 0
      {"2024-13-01 00:00:00", kOdbc, invalid},  // month 13
      {"2024-12-31 25:75:00", kOdbc, {2024, 12, 31, 25, 75, 0, 1}},  // time not range-checked
      {"2024-03-07 10:11:12.123456", kOdbc, {2024, 3, 7, 10, 11, 12, 1}},  // format ends first
      {"2024-03-07 10", kOdbc, {2024, 3, 7, 10, 0, 0, 1}},  // text ends first
      {"02/29/2000 01:02:03", "MM/DD/YYYY HH:mm:ss", {2000, 2, 29, 1, 2, 3, 1}},
      {"99-06-01", "YY-MM-DD", {1999, 6, 1, 0, 0, 0, 1}},
      {"45-06-01", "YY-MM-DD", {2045, 6, 1, 0, 0, 0, 1}},
      {"89-06-01", "YY-MM-DD", {2089, 6, 1, 0, 0, 0, 1}},
      {"90-06-01", "YY-MM-DD", {1990, 6, 1, 0, 0, 0, 1}},
      {"2024-x6-01", "YYYY-MM-DD", {2024, 6, 1, 0, 0, 0, 1}},  // a non-digit counts as 0
      {"", kOdbc, invalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(Of(CDateTimeValue(c.text, c.format))), Show(c.want)) << c.text;
  }
}

// The mark stands where the format has its last blank. P adds 12 except to 12 itself (01P is 13,
// 12P stays 12), and A turns 12 into 0.
TEST(DateTimeValue, TwelveHourClockMarks) {
  struct Case { const char* text; int hour; };
  const Case cases[] = {
      {"2024-01-02 01P", 13}, {"2024-01-02 11P", 23}, {"2024-01-02 12P", 12},
      {"2024-01-02 12A", 0},  {"2024-01-02 01A", 1},
  };
  for (const Case& c : cases) {
    CDateTimeValue v(c.text, "YYYY-MM-DD HH ");
    EXPECT_EQ(v.Hour(), c.hour) << c.text;
    EXPECT_EQ(v.Valid(), 1) << c.text;
  }
}

// Oversized numbers stop at INT_MAX and the date stays valid. The two later values differ only in
// the hour, INT_MAX against INT_MIN + 1; their difference does not fit an int, so Compare cannot
// rely on subtracting.
TEST(DateTimeValue, HugeDigitRunsDoNotOverflow) {
  CDateTimeValue v("99999999999999999999-01-01", "YYYYYYYYYYYYYYYYYYYY-MM-DD");
  EXPECT_EQ(v.Year(), INT_MAX);
  EXPECT_EQ(v.Valid(), 1);
  CDateTimeValue h("2024-01-01 9999999999999", "YYYY-MM-DD HHHHHHHHHHHHH");
  EXPECT_EQ(h.Hour(), INT_MAX);
  CDateTimeValue low;
  low.Set(2024, 1, 1, INT_MIN + 1, 0, 0);
  EXPECT_GT(h.Compare(low), 0);
  EXPECT_LT(low.Compare(h), 0);
}

TEST(DateTimeValue, SetAppliesTwoDigitYearRule) {
  struct Case { int year; int stored; };
  // Below 90 a year gains 2000, which takes -5 to 1995; 90 to 99 gain 1900; from 100 on it is
  // kept.
  const Case cases[] = {{0, 2000}, {89, 2089}, {90, 1990}, {99, 1999}, {100, 100}, {-5, 1995}, {2024, 2024}};
  for (const Case& c : cases) {
    CDateTimeValue v;
    v.Set(c.year, 1, 31, 0, 0, 0);
    EXPECT_EQ(v.Year(), c.stored) << c.year;
    EXPECT_EQ(v.Valid(), 1) << c.year;
  }
  CDateTimeValue v;
  // Adding 2000 would still leave -1000, and the whole value is refused.
  v.Set(-3000, 1, 1, 0, 0, 0);
  EXPECT_EQ(Show(Of(v)), Show({0, 0, 0, 0, 0, 0, 0}));
}

TEST(DateTimeValue, CompareGoesFieldByField) {
  CDateTimeValue a("2024-05-06 07:08:09", kOdbc);
  CDateTimeValue same("2024-05-06 07:08:09", kOdbc);
  CDateTimeValue second_later("2024-05-06 07:08:10", kOdbc);
  // Month, day and hour are all greater than those of a, so the result is right only if the year
  // decides first.
  CDateTimeValue year_earlier("2023-12-31 23:59:59", kOdbc);
  EXPECT_EQ(a.Compare(same), 0);
  EXPECT_EQ(a.IsLaterThan(same), 0);
  EXPECT_EQ(same.IsLaterThan(a), 0);
  EXPECT_EQ(second_later.IsLaterThan(a), 1);
  EXPECT_EQ(a.IsLaterThan(second_later), 0);
  EXPECT_EQ(a.Compare(year_earlier), 1);
  // An unreadable stored time (the invalid value) is earlier than any date.
  CDateTimeValue invalid("", kOdbc);
  EXPECT_EQ(a.IsLaterThan(invalid), 1);
  EXPECT_EQ(invalid.IsLaterThan(a), 0);
}

TEST(DateTimeValue, LeapYearsAndMonthLengths) {
  struct Case { int year; int month; int days; int leap; };
  const Case cases[] = {
      {2000, 2, 29, 1}, {1900, 2, 28, 0}, {2024, 2, 29, 1}, {2023, 2, 28, 0},
      {2023, 4, 30, 0}, {2023, 12, 31, 0},
  };
  for (const Case& c : cases) {
    CDateTimeValue v;
    v.Set(c.year, c.month, 1, 0, 0, 0);
    EXPECT_EQ(v.DaysInMonth(), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(v.IsLeapYear(), c.leap) << c.year;
  }
}

}  // namespace
}  // namespace kestrum
