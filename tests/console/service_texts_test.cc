#include "console/logic/service_texts.h"

#include <gtest/gtest.h>

namespace kestrum::console {
namespace {

using Texts = std::array<std::string, 4>;

TEST(ServiceTexts, ScheduleRows) {
  struct Case {
    ScheduleItem item;
    Texts texts;
  };
  // day, weekday, am, hour, minute, job, action
  const Case cases[] = {
      {{5, -1, 1, 10, 5, 1001, 0}, {"Send", "Monthly", "5", "10:5 AM"}},
      {{-1, 4, 0, 12, 30, 1001, 1}, {"Receive", "Weekly", "Thursday", "12:30 PM"}},
      {{-1, -1, 1, 1, 0, 1001, 2}, {"Activate", "Daily", "", "1:0 AM"}},
      {{-1, 0, 0, 7, 59, 1001, 3}, {"Stop", "Weekly", "Sunday", "7:59 PM"}},
      // A day wins over a weekday, as the service reads it.
      {{31, 6, 1, 11, 0, 1001, 0}, {"Send", "Monthly", "31", "11:0 AM"}},
      // Values a document may hold outside the tables show as they are.
      {{-1, 9, 1, 10, 0, 1001, 7}, {"7", "Weekly", "9", "10:0 AM"}},
      {{0, -1, 1, 13, 75, 1001, -2}, {"-2", "Monthly", "0", "13:75 AM"}},
      {{-1, -1, 5, 25, -1, 1001, 4}, {"4", "Daily", "", "25:-1 AM"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleRowTexts(c.item), c.texts) << c.texts[0] << " " << c.texts[1] << " " << c.texts[3];
  }
}

TEST(ServiceTexts, EventRows) {
  struct Case {
    EventItem item;
    Texts texts;
  };
  const Case cases[] = {
      {{"/srv/in", 0, 0, 1001, 0}, {"Send", "Rename, create or delete a file", "/srv/in", "No"}},
      {{"/srv/in", 1, 1, 1001, 1}, {"Receive", "Attribute change in watching directory", "/srv/in", "Yes"}},
      {{"/srv/in", 2, 0, 1001, 2}, {"Activate", "File size change in the watched directory", "/srv/in", "No"}},
      {{"/srv/Ärger", 3, 1, 1001, 3}, {"Stop", "Last write-time file change", "/srv/Ärger", "Yes"}},
      {{"/srv/in", 4, 7, 1001, 9}, {"9", "4", "/srv/in", "Yes"}},
      {{"", -1, 0, 1001, -1}, {"-1", "-1", "", "No"}},
  };
  for (const Case& c : cases) EXPECT_EQ(EventRowTexts(c.item), c.texts) << c.texts[1];
}

// Each job's records keep their places in the one list, so a row's index
// names exactly the record it shows even with other jobs' records between.
TEST(ServiceTexts, IndexesOfJobKeepListPlaces) {
  std::vector<ScheduleItem> list(5);
  const int32_t jobs[] = {1001, 1002, 1001, 1003, 1001};
  for (size_t i = 0; i < list.size(); ++i) list[i].jobId = jobs[i];
  EXPECT_EQ(IndexesOfJob(list, 1001), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(IndexesOfJob(list, 1002), (std::vector<int>{1}));
  EXPECT_TRUE(IndexesOfJob(list, -1).empty());
}

TEST(ServiceTexts, TheDialogsWeekdayListKeepsItsOwnSpelling) {
  EXPECT_STREQ(kWeekdayChoices[4], "Thrusday");
  EXPECT_STREQ(kWeekdayNames[4], "Thursday");
}

}  // namespace
}  // namespace kestrum::console
