/*
 * Checks how a schedule entry with a 12-hour clock is matched against a 24-hour local time, and
 * how a list is filtered for one minute. The table gives EntryMatches one entry and one time per
 * row; the second test passes a whole list to DueEntries and looks at which entries come back and
 * in what order.
 */
#include "engine/services/schedule_match.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// All arguments are int, so a swapped pair compiles. The day and weekday come first here, while
// LocalTime starts with hour and minute.
ScheduleEntry Entry(int day, int weekday, int am, int hour, int minute, int jobId = 1001,
                    int action = 0) {
  ScheduleEntry e;
  e.day = day;
  e.weekday = weekday;
  e.am = am;
  e.hour = hour;
  e.minute = minute;
  e.jobId = jobId;
  e.action = action;
  return e;
}

TEST(ScheduleMatch, TableOfCases) {
  // -1 in the day or weekday leaves that part open, and weekdays count from Sunday as 0.
  constexpr int kAny = -1, kAM = 1, kPM = 0, kSun = 0, kMon = 1, kWed = 3;
  // The hour rows follow one rule: 12 counts as 0, and PM adds 12. So 12 AM is 0, 12 PM is 12, 1
  // PM is 13 and 11 PM is 23. When day and weekday are both set, either is enough: "15th or
  // Sunday" fires on Wednesday the 15th and on Sunday the 8th, but not on Monday the 9th.
  struct Case {
    const char* what;
    ScheduleEntry entry;
    LocalTime now;  // hour, minute, day, weekday
    bool fires;
  } cases[] = {
      {"every day, at its time", Entry(kAny, kAny, kAM, 9, 30), {9, 30, 3, 2}, true},
      {"every day, next minute", Entry(kAny, kAny, kAM, 9, 30), {9, 31, 3, 2}, false},
      {"every day, same time after noon", Entry(kAny, kAny, kAM, 9, 30), {21, 30, 3, 2}, false},
      {"Sunday on a Sunday", Entry(kAny, kSun, kPM, 6, 0), {18, 0, 10, kSun}, true},
      {"Sunday on a Monday", Entry(kAny, kSun, kPM, 6, 0), {18, 0, 11, kMon}, false},
      {"the 15th on the 15th", Entry(15, kAny, kAM, 7, 5), {7, 5, 15, kWed}, true},
      {"the 15th on the 16th", Entry(15, kAny, kAM, 7, 5), {7, 5, 16, 4}, false},
      {"15th or Sunday, on the 15th", Entry(15, kSun, kAM, 7, 5), {7, 5, 15, kWed}, true},
      {"15th or Sunday, on a Sunday", Entry(15, kSun, kAM, 7, 5), {7, 5, 8, kSun}, true},
      {"15th or Sunday, on neither", Entry(15, kSun, kAM, 7, 5), {7, 5, 9, kMon}, false},
      {"12 AM is midnight", Entry(kAny, kAny, kAM, 12, 10), {0, 10, 1, kMon}, true},
      {"12 AM is not noon", Entry(kAny, kAny, kAM, 12, 10), {12, 10, 1, kMon}, false},
      {"12 PM is noon", Entry(kAny, kAny, kPM, 12, 10), {12, 10, 1, kMon}, true},
      {"12 PM is not midnight", Entry(kAny, kAny, kPM, 12, 10), {0, 10, 1, kMon}, false},
      {"1 PM is 13", Entry(kAny, kAny, kPM, 1, 0), {13, 0, 1, kMon}, true},
      {"1 PM is not 1", Entry(kAny, kAny, kPM, 1, 0), {1, 0, 1, kMon}, false},
      {"1 AM is 1", Entry(kAny, kAny, kAM, 1, 0), {1, 0, 1, kMon}, true},
      {"11 PM is 23", Entry(kAny, kAny, kPM, 11, 59), {23, 59, 28, kSun}, true},
      {"the 31st on the 30th", Entry(31, kAny, kAM, 8, 0), {8, 0, 30, kWed}, false},
      {"the 31st on the 1st after a 30-day month", Entry(31, kAny, kAM, 8, 0), {8, 0, 1, 4}, false},
      {"the 31st on the 31st", Entry(31, kAny, kAM, 8, 0), {8, 0, 31, kWed}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryMatches(c.entry, c.now), c.fires) << c.what;
  }
}

TEST(ScheduleMatch, EveryMatchingEntryOfTheMinuteIsDueInListOrder) {
  CSchedList list;
  list.Add(Entry(-1, -1, 0, 3, 15, 1001, 1));
  list.Add(Entry(-1, -1, 0, 3, 16, 1002, 0));  // another minute
  list.Add(Entry(-1, 2, 0, 3, 15, 1003, 3));
  list.Add(Entry(-1, -1, 0, 3, 15, 1004, 9));  // no such command: still a firing
  // The entries say 3:15 with the AM flag at 0, which is 15:15. Job 1003 is due as well because
  // its weekday, 2, is the weekday of this time.
  std::vector<ScheduleEntry> due = DueEntries(list, LocalTime{15, 15, 20, 2});
  ASSERT_EQ(due.size(), 3u);
  EXPECT_EQ(due[0].jobId, 1001);
  EXPECT_EQ(due[1].jobId, 1003);
  EXPECT_EQ(due[2].jobId, 1004);
  // A minute without entries and an empty list both give an empty result.
  EXPECT_TRUE(DueEntries(list, LocalTime{15, 17, 20, 2}).empty());
  EXPECT_TRUE(DueEntries(CSchedList(), LocalTime{15, 15, 20, 2}).empty());
}

}  // namespace
}  // namespace kestrum
