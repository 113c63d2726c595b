#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "engine/job/job.h"
#include "engine/services/activity_log.h"
#include "engine/manager/job_manager.h"
#include "platform/status.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum::test {

// One line of the activity log, without its time.
struct LogLine {
  int jobId = 0;
  std::string message;
  std::string parameter;

  bool operator==(const LogLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LogLine& line);

// The log lines of `text` (the file's bytes), in order.
std::vector<LogLine> ParseLogLines(const std::string& text);

// A started engine as the console runs it, with a registry and an activity
// log file of its own in a temporary directory: built-in services made and
// started, jobs added by the test.
class RunningEngine final {
 public:
  RunningEngine();
  ~RunningEngine();

  CJobManager& manager() { return host_->manager(); }
  CActivityLog& log() { return *manager().GetActivityLog(); }
  const std::string& LogPath() const { return logPath_; }
  TempDir& dir() { return dir_; }

  // Adds `job` to the job manager and answers it.
  std::shared_ptr<CJob> Add(std::shared_ptr<CJob> job);

  // Every line logged so far, once the activity log has written what it
  // had queued.
  std::vector<LogLine> Lines();
  // The lines of job `jobId`.
  std::vector<LogLine> LinesOf(int jobId);

  // Runs job `id` with trigger `kind` through the job manager and waits
  // until the run ended; answers the run's result (0 or 1), or -1 when it
  // did not end in time.
  int RunAndWait(int id, int kind);

 private:
  TempDir dir_;
  ScopedRegistry registry_;
  std::string logPath_;
  std::unique_ptr<EngineHost> host_;
};

// A job with `id` and `name` and its settings' defaults.
std::shared_ptr<CJob> NewJob(int id, const std::string& name);
// A new action of the kind named `name`, with its default record.
std::unique_ptr<CJobAction> NewAction(const std::string& name);

// What a job that exchanges through a mailbox directory is made of.
struct FileTransportJobSpec {
  int id = 0;
  std::string name, databaseId, dsn, user, password, localDir, idIndexPath, mailbox;
  bool master = false;
  int databaseType = 0;  // 0 ODBC (dsn names a data source), 1 a database file (dsn is its path)
};
// A job with `spec`'s identity and settings, an empty table list and one
// "File Transport" action to `spec.mailbox`; refuses a text longer than its
// field, naming it.
Result<std::shared_ptr<CJob>> MakeFileTransportJob(const FileTransportJobSpec& spec);

}  // namespace kestrum::test
