/*
 * Checks the activity log from the text of one entry up to the file written by a running log
 * thread. Entries are queued with AddEntry, directly or through the job manager, and reach the
 * file by a Flush, by a trigger that wakes the thread, or when the thread ends. Fixture tests
 * choose the file with UseFile before they start the log, then wait until its thread is idle. File
 * errors do not show in the answers of AddEntry or Flush but in GetFileStatus and in the number of
 * entries still queued.
 */
#include "engine/services/activity_log.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/manager/job_manager.h"
#include "engine/node_test_support.h"
#include "platform/text_field.h"
#include "support/crlf_lines.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::CrLfLines;
using test::ReadFile;
using test::ScopedEnv;
using test::WaitUntil;
using test::WriteFile;

TEST(LogEntry, LineIsTimeJobIdMessageAndParameterEndedByCrLf) {
  struct Case {
    int jobId;
    const char* message;
    // A missing parameter and an empty one give the same line: the last separator stays and
    // nothing follows it, as in "7; Started; ".
    std::optional<std::string> parameter;
    const char* expected;
  };
  const Case cases[] = {
      {1001, "Interchange succeeded for job ", "My job",
       "Thu Dec 03 04:05:06 2026; 1001; Interchange succeeded for job ; My job\r\n"},
      {7, "Started", std::nullopt, "Thu Dec 03 04:05:06 2026; 7; Started; \r\n"},
      {-1, "", "", "Thu Dec 03 04:05:06 2026; -1; ; \r\n"},
  };
  for (const Case& c : cases) {
    CLogEntry e{c.jobId, "Thu Dec 03 04:05:06 2026", c.message, c.parameter};
    EXPECT_EQ(e.Line(), c.expected);
  }
}

// Partner text (names, server replies) reaches the log: a line break in it
// would start a forged entry such as "Interchange succeeded for job ".
TEST(LogEntry, ControlCharactersAreEscapedSoEveryEntryStaysOneLine) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"kst02S\r\nThu Dec 03 04:05:06 2026; 1001; Interchange succeeded for job ; x.02S",
       "kst02S\\r\\nThu Dec 03 04:05:06 2026; 1001; Interchange succeeded for job ; x.02S"},
      {"a\tb\x01" "c\x7f\x1b[31m", "a\\tb\\x01c\\x7F\\x1B[31m"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"next\xC2\x85line\xE2\x80\xA8sep", "next\\u0085line\\u2028sep"},
      {"plain \xC3\xA4 C:\\dir\\file", "plain \xC3\xA4 C:\\dir\\file"},
  };
  for (const Case& c : cases) {
    // The same text goes into the message and the parameter, so both fields are shown to be
    // escaped.
    CLogEntry e{1001, "Thu Dec 03 04:05:06 2026", "Unable to read file " + c.text, c.text};
    EXPECT_EQ(e.Line(), std::string("Thu Dec 03 04:05:06 2026; 1001; Unable to read file ") + c.shown + "; " +
                            c.shown + "\r\n");
  }
}

TEST(LogEntry, TimeTextHasTwoDigitDaysAndEnglishNames) {
  // The text is in local time, so the zone is fixed to make the expected hours hold on every
  // machine.
  ScopedEnv tz("TZ", "UTC");
  EXPECT_EQ(TimeText(1796270706), "Thu Dec 03 04:05:06 2026");
  EXPECT_EQ(TimeText(1800835199), "Sun Jan 24 23:59:59 2027");
}

class ActivityLogTest : public ::testing::Test {
 protected:
  ActivityLogTest() : log(std::make_shared<CActivityLog>()) {
    path = dir.File("activity.txt");
    UseFile(path);
    context.JobManager().AddJob(log);
  }

  // Replaces all the log's settings. The limit is in units of 1024 bytes.
  void UseFile(const std::string& name, int inTemp = 0, int limitKb = 600) {
    CLogSettings s;
    CopyToField(s.fileName, sizeof s.fileName, name);
    s.inTempDirectory = inTemp;
    s.sizeLimit = limitKb;
    log->SetSettings(s);
  }
  // Logs through the job manager, as every node does.
  int Write(int jobId, const char* message, const char* parameter = nullptr) {
    return context.JobManager().WriteLog(jobId, message, parameter);
  }
  void StartLog() {
    log->Start();
    // Without this wait a test could go on while the thread is still starting. On a timeout the
    // assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(WaitUntil([&] { return log->GetState() == CNodeService::kWaiting; }));
  }

  // Members are destroyed in reverse order, so the directory outlives the engine context and the
  // log that writes into it.
  test::TempDir dir;
  std::string path;
  test::BareEngine context;
  std::shared_ptr<CActivityLog> log;
};

TEST_F(ActivityLogTest, EntriesQueuedBeforeTheThreadWakesAreWrittenByOneFlushInOrder) {
  StartLog();
  ASSERT_EQ(log->AddEntry(1001, "first", "a"), 0);
  ASSERT_EQ(log->AddEntry(1002, "second", nullptr), 0);
  ASSERT_EQ(log->AddEntry(1003, "third", "c"), 0);
  EXPECT_EQ(log->GetQueuedCount(), 3);
  // All three entries are still queued at this point, so queuing alone writes nothing; the trigger
  // wakes the thread.
  log->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return CrLfLines(ReadFile(path)).size() == 3; }));
  std::vector<std::string> lines = CrLfLines(ReadFile(path));
  // The time text is 24 characters long, as in "Thu Dec 03 04:05:06 2026". Cutting it off leaves
  // the part that does not depend on the clock.
  EXPECT_EQ(lines[0].substr(24), "; 1001; first; a");
  EXPECT_EQ(lines[1].substr(24), "; 1002; second; ");
  EXPECT_EQ(lines[2].substr(24), "; 1003; third; c");
  EXPECT_EQ(log->GetQueuedCount(), 0);
  EXPECT_EQ(log->GetPath(), path);
}

// The size check at open: a file above its limit is recreated empty, one at
// the limit is kept.
TEST_F(ActivityLogTest, AFileAboveItsLimitIsRecreatedEmptyAtOpen) {
  struct Case {
    int limitKb;
    size_t oldBytes;
    bool recreated;
  };
  StartLog();
  // With a limit of 1, a file of 1024 bytes is exactly at the limit and one of 1025 is the first
  // above it. With a limit of 0, ten bytes are already too many.
  for (const Case& c : {Case{0, 10, true}, Case{1, 1024, false}, Case{1, 1025, true}}) {
    SCOPED_TRACE(c.oldBytes);
    const std::string file = dir.File("limit" + std::to_string(c.oldBytes) + ".txt");
    WriteFile(file, std::string(c.oldBytes, 'x'));
    log->Stop();
    ASSERT_TRUE(log->WaitForThreadEnd(20000));  // closes the file: the next flush opens anew
    UseFile(file, 0, c.limitKb);
    StartLog();
    log->AddEntry(1, "entry", nullptr);
    log->Flush();
    const std::string text = ReadFile(file);
    // A kept file still begins with the old x and has grown. A recreated one begins with the
    // weekday of the new entry, and no weekday starts with x.
    EXPECT_EQ(text.size() > c.oldBytes && text.front() == 'x', !c.recreated) << text.substr(0, 40);
    EXPECT_EQ(text.find("; 1; entry; \r\n") != std::string::npos, true);
  }
}

TEST_F(ActivityLogTest, AtZeroKilobytesTheFileIsEmptiedAgainAtTheCheckAfterThreeLines) {
  UseFile(path, 0, 0);
  StartLog();
  for (int i = 0; i < 3; ++i) log->AddEntry(i, "line", nullptr);
  log->Flush();
  // Three lines are already above a limit of 0, yet they survive this flush: the file is only
  // emptied when the next entry is written.
  EXPECT_EQ(CrLfLines(ReadFile(path)).size(), 3u);
  log->AddEntry(9, "after", nullptr);
  log->Flush();
  std::vector<std::string> lines = CrLfLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(24), "; 9; after; ");
}

TEST_F(ActivityLogTest, TheTemporaryDirectoryFlagPutsTheFileUnderTmpdir) {
  // Set before the log starts, so that the path is built from this directory when the file is
  // opened.
  ScopedEnv tmp("TMPDIR", dir.path().c_str());
  UseFile("log1.txt", 1);
  StartLog();
  log->AddEntry(1, "x", nullptr);
  log->Flush();
  EXPECT_EQ(log->GetPath(), dir.path() + "/log1.txt");
  EXPECT_EQ(CrLfLines(ReadFile(dir.File("log1.txt"))).size(), 1u);
}

// A log that cannot be opened keeps its entries, says why, keeps running
// and writes them all once the file can be opened.
TEST_F(ActivityLogTest, AnUnopenableFileIsReportedAndRetriedWithoutLosingEntries) {
  const std::string missing = dir.File("missing");
  UseFile(missing + "/log.txt");
  StartLog();
  log->AddEntry(1, "before", nullptr);
  // The failed open does not change the answer of Flush; the reason has to be read from
  // GetFileStatus.
  EXPECT_EQ(log->Flush(), 0);
  const Status status = log->GetFileStatus();
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find(missing + "/log.txt"), std::string::npos) << status.message();
  EXPECT_NE(status.message().find("No such file"), std::string::npos) << status.message();
  EXPECT_EQ(log->AddEntry(2, "still accepted", nullptr), 0);
  EXPECT_EQ(log->GetQueuedCount(), 2);

  // Only the directory is created. The log makes the file itself at the next wake-up, without a
  // restart or new settings.
  ASSERT_EQ(mkdir(missing.c_str(), 0755), 0);
  log->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return log->GetQueuedCount() == 0; }));
  EXPECT_EQ(CrLfLines(ReadFile(missing + "/log.txt")).size(), 2u);
  EXPECT_TRUE(log->GetFileStatus().ok());
}

TEST_F(ActivityLogTest, EntriesQueuedBeforeAStopAreWrittenWhenTheThreadEnds) {
  StartLog();
  log->AddEntry(1, "one", nullptr);
  log->AddEntry(2, "two", nullptr);
  // There is no flush or trigger before this, so the entries depend on the thread writing what is
  // queued before it ends.
  log->Stop();
  ASSERT_TRUE(log->WaitForThreadEnd(20000));
  EXPECT_EQ(CrLfLines(ReadFile(path)).size(), 2u);
}

TEST_F(ActivityLogTest, AStoppedOrStoppingLogRefusesEntries) {
  EXPECT_EQ(Write(1, "not started"), 1);
  StartLog();
  EXPECT_EQ(Write(1, "started"), 0);
  // This only asks for the stop. Entries are refused from here on, without waiting for the thread
  // to end.
  log->RequestStop();
  EXPECT_EQ(log->AddEntry(1, "stopping", nullptr), 1);
}

TEST(JobManagerLog, AnswersOneWithoutAnActivityLog) {
  test::BareEngine context;
  EXPECT_EQ(context.JobManager().WriteLog(1, "no log", nullptr), 1);
}

// Any thread may log: every line arrives whole, and each thread's lines in
// the order it wrote them.
TEST_F(ActivityLogTest, EightThreadsOfAThousandEntriesArriveWholeAndInOrder) {
  StartLog();
  constexpr int kThreads = 8;
  constexpr int kEntries = 1000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      const std::string message = "writer " + std::to_string(t);
      for (int i = 0; i < kEntries; ++i) {
        // The parameter counts up within each writer, which lets the reader check the order later.
        // A failed assertion ends only this writer's thread.
        ASSERT_EQ(Write(1000 + t, message.c_str(), std::to_string(i).c_str()), 0);
      }
    });
  }
  // All writers must be done before the queue is watched; otherwise it could be empty for a moment
  // while entries are still to come.
  for (auto& w : writers) w.join();
  log->Trigger(kTriggerSend);
  ASSERT_TRUE(WaitUntil([&] { return log->GetQueuedCount() == 0; }));
  std::vector<std::string> lines = CrLfLines(ReadFile(path));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEntries));
  // Holds the next index expected from each writer. Lines of different writers may be mixed in any
  // way, but each writer's own must count up from 0.
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    int id = 0, writer = -1, index = -1;
    char end = 0;
    // Exactly three conversions must succeed: "; 1003; writer 3; 17" gives 1003, 3 and 17. A
    // fourth, into end, would mean that other text follows the index, as when two lines run
    // together.
    ASSERT_EQ(std::sscanf(line.c_str() + 24, "; %d; writer %d; %d%c", &id, &writer, &index, &end), 3) << line;
    // Checked before writer is used as an index into next.
    ASSERT_TRUE(writer >= 0 && writer < kThreads) << line;
    EXPECT_EQ(id, 1000 + writer);
    EXPECT_EQ(index, next[writer]++) << line;
  }
}

}  // namespace
}  // namespace kestrum
