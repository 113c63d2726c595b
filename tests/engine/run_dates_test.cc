/*
 * Checks which texts count as a run date: kNoRunDate, or a real calendar date and time in the
 * fixed-width form of the table below. The second test ties FormatRunDate to the same check.
 */
#include "engine/job/run_dates.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum {
namespace {

TEST(RunDates, IsRunDateAcceptsOnlyRealDatesAndTimesInTheExactForm) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The rejected rows go from calendar limits through time ranges to pure form, such as a
  // one-digit month, a T between date and time or a trailing blank.
  const Case cases[] = {
      {kNoRunDate, true},
      {"2024-12-31 23:59:59", true},
      {"2024-02-29 12:00:00", true},   // leap year
      {"2000-02-29 12:00:00", true},   // every 400 years
      {"2023-02-29 12:00:00", false},  // no leap year
      {"1900-02-29 12:00:00", false},  // a century is none
      {"2024-02-31 12:00:00", false},
      {"2024-04-31 12:00:00", false},
      {"2024-00-10 12:00:00", false},
      {"2024-13-10 12:00:00", false},
      {"2024-01-00 12:00:00", false},
      {"2024-01-01 24:00:00", false},
      {"2024-01-01 23:60:00", false},
      {"2024-01-01 23:59:60", false},
      {"0999-01-01 00:00:00", false},  // an export reads no year before 1000
      {"2024-1-01 00:00:00", false},
      {"2024-01-01T00:00:00", false},
      {"2024-01-01 00:00:00 ", false},
      {"2024-01-01 0a:00:00", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRunDate(c.text), c.valid) << c.text;
}

TEST(RunDates, AFormattedTimeIsARunDate) {
  const std::string text = FormatRunDate(1709208000);  // 2024-02-29 12:00 UTC
  // Just the validity is asked, not the exact text, so the test does not depend on the time zone
  // used for formatting.
  EXPECT_TRUE(IsRunDate(text)) << text;
}

}  // namespace
}  // namespace kestrum
