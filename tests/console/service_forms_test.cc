/*
 * Checks the rules behind the service dialogs: turning a schedule form into a stored entry,
 * refusing texts that are too long for their fields, and finding the profile file from the
 * environment. Both schedule tests run a table of forms through MakeScheduleEntry, which returns
 * an entry or an error and names the field at fault through its last argument. The profile test
 * changes the process's own environment and puts it back at its end.
 */
#include "console/logic/service_forms.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/logic/profile_path.h"

namespace kestrum::console {
namespace {

using Period = ScheduleForm::Period;

// An entry keeps just the part of the date its period uses, with -1 for the rest: monthly stores
// the day, weekly the weekday, daily neither. So day "15", weekday 3 and "7", "45" in the
// afternoon become {15, -1, 0, 7, 45, 1001, 1} when monthly. The hour " 1 " shows that spaces
// around a number are accepted.
TEST(ScheduleForm, MakesTheEntryOfThePeriodChosen) {
  struct Case {
    const char* name;
    ScheduleForm form;
    ScheduleItem entry;  // day, weekday, am, hour, minute, job, action
  };
  const Case cases[] = {
      {"the opening values", {}, {1, -1, 1, 10, 0, 1001, 0}},
      // Monthly keeps no weekday, whatever the list shows.
      {"monthly", {Period::kMonthly, "15", 3, "7", "45", false, 1}, {15, -1, 0, 7, 45, 1001, 1}},
      // Weekly keeps no day, whatever the day edit holds.
      {"weekly", {Period::kWeekly, "15", 4, "12", "0", true, 2}, {-1, 4, 1, 12, 0, 1001, 2}},
      {"daily", {Period::kDaily, "31", 6, " 1 ", "59", false, 3}, {-1, -1, 0, 1, 59, 1001, 3}},
  };
  for (const Case& c : cases) {
    // Starts at a wrong value on purpose: the check for kNone below then proves that success
    // resets it.
    ScheduleField bad = ScheduleField::kDay;
    Result<ScheduleItem> entry = MakeScheduleEntry(c.form, 1001, &bad);
    ASSERT_TRUE(entry.ok()) << c.name << ": " << entry.status().message();
    EXPECT_EQ(*entry, c.entry) << c.name;
    EXPECT_EQ(bad, ScheduleField::kNone) << c.name;
  }
}

// Values are checked in the order day, hour, minute, and the first bad one decides both field and
// message. In the last case "40", "13" and "60" are all out of range, yet the day alone is
// reported.
TEST(ScheduleForm, RefusesTheFirstBadValueWithItsMessage) {
  struct Case {
    Period period;
    const char* day;
    const char* hour;
    const char* minute;
    ScheduleField field;
    const char* message;
  };
  const Case cases[] = {
      {Period::kMonthly, "0", "10", "0", ScheduleField::kDay, "Please enter an integer between 1 and 31."},
      {Period::kMonthly, "32", "10", "0", ScheduleField::kDay, "Please enter an integer between 1 and 31."},
      // The day is checked also while it is unused.
      {Period::kDaily, "x", "10", "0", ScheduleField::kDay, "Please enter an integer."},
      {Period::kWeekly, "1", "0", "0", ScheduleField::kHour, "Please enter an integer between 1 and 12."},
      {Period::kWeekly, "1", "13", "0", ScheduleField::kHour, "Please enter an integer between 1 and 12."},
      {Period::kWeekly, "1", "", "0", ScheduleField::kHour, "Please enter an integer."},
      {Period::kDaily, "1", "12", "60", ScheduleField::kMinute, "Please enter an integer between 0 and 59."},
      {Period::kDaily, "1", "12", "-1", ScheduleField::kMinute, "Please enter an integer between 0 and 59."},
      {Period::kDaily, "1", "12", "5.5", ScheduleField::kMinute, "Please enter an integer."},
      {Period::kDaily, "40", "13", "60", ScheduleField::kDay, "Please enter an integer between 1 and 31."},
  };
  for (const Case& c : cases) {
    ScheduleForm form;
    form.period = c.period;
    form.dayText = c.day;
    form.hourText = c.hour;
    form.minuteText = c.minute;
    // Starts at kNone, so the field compared below must have been set by the call.
    ScheduleField bad = ScheduleField::kNone;
    Result<ScheduleItem> entry = MakeScheduleEntry(form, 1001, &bad);
    ASSERT_FALSE(entry.ok()) << c.day << " " << c.hour << " " << c.minute;
    EXPECT_EQ(entry.status().message(), c.message);
    EXPECT_EQ(bad, c.field) << c.day << " " << c.hour << " " << c.minute;
  }
}

// A text longer than its stored field is refused, never cut: a cut path
// names another directory. The limit is in bytes, so letters outside ASCII
// count for more.
TEST(ServiceFields, TextsThatDoNotFitAreRefused) {
  EXPECT_TRUE(CheckEventDirectory(std::string(249, 'd')).ok());
  EXPECT_FALSE(CheckEventDirectory(std::string(250, 'd')).ok());
  std::string umlauts;
  for (int i = 0; i < 125; ++i) umlauts += "\xC3\xA4";  // 125 letters, 250 bytes
  // At 250 bytes this is one over the limit, though a check that counted letters would see 125 and
  // accept it.
  EXPECT_FALSE(CheckEventDirectory(umlauts).ok());
  EXPECT_FALSE(CheckEventDirectory("").ok());

  EXPECT_TRUE(CheckLogFileName(std::string(127, 'f')).ok());
  Status tooLong = CheckLogFileName(std::string(128, 'f'));
  ASSERT_FALSE(tooLong.ok());
  // The message has to state the limit, so that the user knows how far to shorten the name.
  EXPECT_NE(tooLong.message().find("127"), std::string::npos) << tooLong.message();
  EXPECT_FALSE(CheckLogFileName("").ok());
}

// An absolute XDG_CONFIG_HOME wins. When it is unset or relative, ".config" under HOME is used,
// and with neither variable there is no path to give.
TEST(ProfilePath, FollowsTheBaseDirectoryRules) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied at once, because setenv and unsetenv may invalidate the pointers getenv returned. After
  // this oldXdg and oldHome just tell whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string savedHome = oldHome ? oldHome : "";
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* path;  // nullptr: fails
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf/kestrum/kestrum.conf"},
      {nullptr, "/home/u", "/home/u/.config/kestrum/kestrum.conf"},
      {"relative", "/home/u", "/home/u/.config/kestrum/kestrum.conf"},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    Result<std::string> path = ProfilePath();
    if (c.path == nullptr) {
      EXPECT_FALSE(path.ok());
    } else {
      ASSERT_TRUE(path.ok()) << path.status().message();
      EXPECT_EQ(*path, c.path);
    }
  }
  // A variable that was missing is removed again, since an empty value is not the same as an unset
  // one.
  oldXdg ? setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace kestrum::console
