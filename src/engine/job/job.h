#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/item_array.h"
#include "data/table_list.h"
#include "engine/actions/run_context.h"
#include "engine/job/job_action.h"
#include "engine/job/job_record.h"
#include "engine/record/job_settings.h"
#include "engine/node/node_service.h"
#include "engine/job/run_dates.h"
#include "platform/status.h"

namespace kestrum {

class CDBConnection;
class CStateStream;

// The product's registry key: the job manager's counters, and below it
// each job's key ("Job<id>").
inline constexpr char kProductKey[] = "SOFTWARE\\Vornak\\Kestrum";

// A user job: a node whose triggered work runs its ordered actions on the
// job's own thread. It holds its settings, its action list, its list of
// replicated tables, its database link while one is open, and the counters
// the console shows. While a run is in progress the actions, settings and
// tables are not replaced: the operations that would replace them refuse.
// The job is its actions' run context.
class CJob : public CNodeService, public RunContext {
 public:
  // The local time as seconds since the epoch; replaceable for tests.
  using Clock = std::function<std::time_t()>;

  // A job with default settings, no actions and no table list; its creator
  // sets the id and name.
  CJob();
  ~CJob() override;

  // Sets runs executed to 0, then starts the node.
  int Start() override;

  // Runs the actions in order, reporting {index, 1} before and {index, 0}
  // after each; 0 when every action answered 0, 1 when one failed or a stop
  // was requested after an action.
  int RunActions();

  // Reads the job's record in place of what the job held; answers 0, or 1
  // when the stream failed (it says why and where; the job is unchanged) or
  // the job is running.
  virtual int Load(CStateStream& stream);
  // Writes the job's record; answers 0.
  virtual int Save(CStateStream& stream) const;

  // The job as the document stores it: identity, copies of the actions,
  // settings, tables, reserved field.
  JobRecord ToRecord() const;
  // Takes the identity, actions, settings and tables of `record`; the table
  // list is made anew for the record's database type. Refused while the
  // job runs.
  Status SetFromRecord(JobRecord record);

  // Makes this job's actions, settings (but its id-index path and domain)
  // and table list copies of `source`'s; the identity, counters and link
  // stay. Refused, changing nothing, while this job runs.
  Status CopyFrom(const CJob& source);
  // Appends an action; the job owns it (also when refused, it is then
  // deleted).
  Status AddAction(std::unique_ptr<CJobAction> action);
  // Removes and deletes action `index`; nothing when out of range.
  Status RemoveActionAt(int index);
  // Moves action `from` before the action now at `to` (the count: to the
  // end), keeping its record; nothing when either is out of range.
  Status MoveAction(int from, int to);

  // Shows action `index`'s settings dialog on its record, with the record's
  // configuration type, and keeps the values taken back on OK; nothing
  // when `index` is out of range. The dialog edits a copy, so a run that
  // starts meanwhile keeps its action; refused, changing nothing, while the
  // job runs. Throws ComponentError when the component fails, leaving the
  // action as it was.
  [[nodiscard]] Status ReconfigureAction(int index);

  // The settings. Change them only on a job that does not run (the
  // console's editing copy, or before the job is started).
  CJobSettings& GetSettings() { return settings_; }
  const CJobSettings& GetSettings() const override { return settings_; }

  // The run context of the job's actions.
  int JobId() const override { return GetId(); }
  std::string JobName() const override { return Name(); }
  JobLog Log() const override { return CNodeService::Log(); }
  // RunJobById of the job's manager; an error when the job has none.
  [[nodiscard]] Status RunJob(int id, int kind) override;
  // StopJobById of the job's manager; 1 when the job has none.
  int StopJob(int id) override;
  bool StopRequested() const override { return IsStopRequested(); }
  int TriggerKind() const override { return GetTriggerKind(); }
  // The job's tables, or null when it has none.
  CTableList* GetTableList() const;
  int GetActionCount() const { return actions_.GetCount(); }
  // Action i, or null outside the list.
  CJobAction* GetActionAt(int i) const { return actions_.GetAt(i); }

  // Runs of the action list since the job was last started.
  int GetRunsExecuted() const { return runsExecuted_.load(); }
  // Exchange files applied, or found applied before, in the current or
  // last receive.
  int GetFilesImported() const { return filesImported_.load(); }
  // The statistics of the last import.
  int GetRowsInserted() const { return rowsInserted_.load(); }
  int GetRowsUpdated() const { return rowsUpdated_.load(); }
  int GetRowsDeleted() const { return rowsDeleted_.load(); }
  // Runs of the action list that have ended since the job was made (never
  // reset), and the answer of the last of them; for callers that wait for a
  // run they asked for.
  int GetRunsCompleted() const { return runsCompleted_.load(); }
  int GetLastRunResult() const { return lastRunResult_.load(); }

  // The job's database link; these run on the job's own thread during its
  // run, or on a job that does not run (the console's editing copy).

  // Creates the connection (and, when the job has none, the table list) of
  // the job's database type and connects it with the job's data source,
  // user name and password. 0 when connected; 1 when the type has no
  // connection here (GetLinkError says why). A failed connect throws
  // CvoDBExp.
  int OpenDBLink();
  // Closes and deletes the connection, if any.
  void CloseDBLink();
  // Brings the table list in line with the open connection's catalogue:
  // 0, or 1 on failure or when the job has no table list.
  int ReadTables();
  // Replaces the table list with a new empty one of the job's database
  // type; a type with no table list leaves the job without one.
  void CreateTableList();
  // Writes the rows changed since the job's since-time into a new exchange
  // file at `path`: 0 when written. A stale file at `path` is removed
  // first. An export that fails throws CvoDBExp with the reason and leaves
  // no file at `path`.
  int ExportChanges(const std::string& path) override;
  // Applies the exchange file at `path` and keeps the run dates: the
  // answer of the import (0 applied, 1 applied before, 2 cannot be opened,
  // -1 a table failed or the link cannot be opened; GetLinkError then says
  // why). Database errors throw CvoDBExp.
  int ImportFile(const std::string& path) override;
  // Prepares the job for the imports of one receive.
  void BeginReceive() override;
  // Ends a receive whose files were all applied or applied before: on the
  // master, the since-time set by the files applied since the last such
  // end becomes the next export's. A receive that applied nothing leaves
  // it as it was.
  void FinishReceive() override;
  // Records the run dates of a send whose cabinet was placed: the time
  // taken before its export becomes "LastDate". The since-time of the next
  // export stays: a send may replace an earlier cabinet its partner never
  // fetched.
  void FinishSend() override;
  // The run-date work of one applied file, done before the file counts as
  // applied (repeatable): on a slave "LastSuccDate" := "LastDate"; on the
  // master "LastSuccDate" is lowered to the file's since-time and the
  // since-time the receive's end makes current is lowered to it, starting
  // from the start of the last placed send.
  [[nodiscard]] Status SettleRunDates(const std::string& since);
  // Puts the current local time into the run-date text.
  void FormatNow();
  // Makes the id index of the last export current; 0 moved, 1 not.
  int CommitIdIndex();
  // Why the last link operation failed, for the log.
  const std::string& GetLinkError() const override { return linkError_; }
  // The run-date text ("%4d-%02d-%02d %02d:%02d:%02d").
  const std::string& GetRunDate() const { return runDate_; }
  // The job's registry key path, kProductKey + "\Job<id>".
  std::string KeyPath() const;

  // Replaces the clock the run dates are taken from; set before the job
  // runs.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

 protected:
  int OnTrigger() override { return RunActions(); }

 private:
  // Exclusive hold of the job's configuration for a change; fails when a
  // run holds it.
  Status LockForChange(std::unique_lock<std::shared_mutex>* lock) const;
  // CreateTableList without the lock.
  void ReplaceTableList();
  // The current local time in the run-date form.
  std::string Now() const;

  // Held shared by a run (and by readers), exclusively by changes.
  mutable std::shared_mutex configMutex_;
  CJobSettings settings_;
  // Guards the pointer only: the link may create the list during a run.
  mutable std::mutex tableListMutex_;
  std::unique_ptr<CTableList> tableList_;
  CItemArray<CJobAction> actions_;
  std::unique_ptr<CDBConnection> connection_;
  std::string runDate_ = kNoRunDate;
  // The start of the export of the send in progress, for FinishSend.
  std::string sendStart_;
  std::string linkError_;
  Clock clock_;
  std::atomic<int> runsExecuted_{0};
  std::atomic<int> filesImported_{0};
  std::atomic<int> rowsInserted_{0};
  std::atomic<int> rowsUpdated_{0};
  std::atomic<int> rowsDeleted_{0};
  std::atomic<int> runsCompleted_{0};
  std::atomic<int> lastRunResult_{0};
  int32_t reserved_ = 0;  // written back as read
};

}  // namespace kestrum
