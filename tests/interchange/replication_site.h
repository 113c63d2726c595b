#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "driver/running_engine.h"
#include "engine/job/job.h"
#include "support/local_time.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"
#include "support/test_files.h"

namespace kestrum::test {

// A clock the jobs of a test share: each reading is one second after the
// one before, so every run date and every row stamp differs.
class TestClock final {
 public:
  explicit TestClock(std::time_t start) : next_(start) {}

  std::time_t Tick() { return next_++; }
  // The time the next reading will give, without taking it.
  std::time_t Peek() const { return next_.load(); }
  void Set(std::time_t when) { next_ = when; }
  // A reading in the run-date form.
  std::string TickText();

 private:
  std::atomic<std::time_t> next_;
};

// Jobs of one installation in a running engine: each with its database,
// its local exchange directory under the site and one "File Transport"
// action whose mailbox is the site's shared mailbox directory.
class ReplicationSite final {
 public:
  ReplicationSite();

  // Adds job `id` named `name` for `db` with two-digit `databaseId`,
  // selecting `tables`; its run dates come from the site's clock.
  std::shared_ptr<CJob> AddJob(int id, const std::string& name, const std::string& databaseId, bool master,
                               TestDatabase& db, const std::vector<std::string>& tables);

  int Send(int id) { return engine_.RunAndWait(id, 0); }
  int Receive(int id) { return engine_.RunAndWait(id, 1); }
  // Runs a receive of job `id` in a process of its own (the test driver,
  // with the site's job set and registry store) that is killed at the
  // crash point `point` (see platform/crash_point.h): kCrashExitStatus when
  // it was killed there, 0 when the receive never reached the point and
  // ended, another status when it failed.
  int ReceiveKilledAt(int id, const std::string& point);

  const std::string& Mailbox() const { return mailbox_; }
  // The local exchange directory of job `id`, with its trailing "/".
  std::string LocalDir(int id) const;
  // The names in the mailbox and in job `id`'s local exchange directory.
  std::vector<std::string> MailboxFiles() const;
  std::vector<std::string> LocalFiles(int id) const;

  // Registry value `name` under job `id`'s key; "" when missing.
  std::string Value(int id, const std::string& name) const;
  void SetValue(int id, const std::string& name, const std::string& value);

  // The log lines of job `id`.
  std::vector<LogLine> LinesOf(int id) { return engine_.LinesOf(id); }
  RunningEngine& engine() { return engine_; }
  TestClock& clock() { return clock_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  RunningEngine engine_;
  TestClock clock_;
  std::string mailbox_;
};

// The crash points of a receive that applies a file (platform/crash_point.h),
// in their order: after the fetch, after the commit, after the ids went to
// the id index, after the run dates, after the sender's sequence number,
// after the id index commit, and before a master's since-time moves.
const std::vector<std::string>& ReceiveCrashPoints();

// Creates `table` as the interchange tests replicate it: key k, a name and
// the two replication columns.
void CreateReplicatedTable(TestDatabase& db, const std::string& table);
// Inserts the row (`k`, `name`) of `table` without an id, updated at `upd`.
void AddRow(TestDatabase& db, const std::string& table, int k, const std::string& name, const std::string& upd);
// Every row of `table` by id: id, key, name, update time (to the second).
std::vector<DbRow> Rows(TestDatabase& db, const std::string& table = "items");

// Runs `command` with /bin/sh; answers its exit status.
int Shell(const std::string& command);

}  // namespace kestrum::test
