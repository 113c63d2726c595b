#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue_table.h"
#include "data/db_link_info.h"
#include "data/repl_session.h"
#include "platform/status.h"

namespace kestrum {

class CReplTable;
class CTableList;
class ReplCounters;

// What FileToTables answers; the engine and the job's log rely on the numbers.
enum ImportResult : int {
  kImportApplied = 0,
  kImportAppliedBefore = 1,  // the sender's file was applied before: nothing changed
  kImportCannotOpen = 2,     // no file, or no valid exchange file
  kImportTableFailed = -1,   // a table failed: everything rolled back
};
// What TablesToFile answers.
enum ExportResult : int {
  kExportWritten = 0,
  kExportCannotCreate = 2,
  kExportTableFailed = -1,  // the partial file is removed
};

// The data layer's connection to one database, and the place where an
// exchange file is written or applied as a whole: the file's header, the
// sender-sequence check, the walk over the job's table list, the
// transaction around an import and its statistics. Each back-end derives
// from it and implements the primitives (connect, transactions, the
// catalogue, its replicated table); none has a default. A connection
// serves one export or the import of one file.
class CDBConnection : public CatalogueSource, public ReplTransactions, public ReplStatistics {
 public:
  CDBConnection();
  virtual ~CDBConnection();
  CDBConnection(const CDBConnection&) = delete;
  CDBConnection& operator=(const CDBConnection&) = delete;

  // The job's table list (not owned), before every export and import.
  void SetTableList(CTableList* list) { table_list_ = list; }
  // Resets the statistics and makes the table object once.
  CReplTable* GetTable();
  // Deletes the table object and disconnects.
  void Close();

  // What an import runs after its commit and before it stores the
  // sender's sequence number, given the file's since-time: the caller's
  // own bookkeeping of the file (its run dates). It must be repeatable.
  using BeforeSequence = std::function<Status(const std::string& sinceTime)>;

  // Applies the exchange file at `exchangePath` in one transaction (see
  // ImportResult). LastError() says why when the answer is 2 or -1, and
  // Skipped() why it was 1; errors of the database are thrown as CvoDBExp
  // after the rollback. After the commit come the ids of the file's rows
  // (into the id index), then `beforeSequence`, then the sender's sequence
  // number: a process killed between them leaves the file to be applied
  // again, which completes the work.
  [[nodiscard]] int FileToTables(const char* exchangePath, const char* idIndexPath, ReplCounters& counters,
                                 const BeforeSequence& beforeSequence = {});
  // Writes the rows of the selected tables changed at or after `since`,
  // and the ids deleted since the last export, into a new exchange file
  // (see ExportResult). DatabaseId must be set first.
  [[nodiscard]] int TablesToFile(const char* exchangePath, const char* idIndexPath, ReplCounters& counters,
                                 const char* since);
  // The two above with the counters of the registry key at `keyPath`.
  [[nodiscard]] int FileToTables(const char* exchangePath, const char* idIndexPath, const char* keyPath,
                                 const BeforeSequence& beforeSequence = {});
  [[nodiscard]] int TablesToFile(const char* exchangePath, const char* idIndexPath, const char* keyPath,
                                 const char* since);

  // The since-time carried by the file of the last import; empty when no
  // section was read.
  std::string GetSinceTime() const;
  // Moves the id index written by the job's last export over the id index:
  // 0 when moved, 1 when not.
  [[nodiscard]] int CommitIdIndex();
  // Why the last export or import answered 2 or -1.
  const std::string& LastError() const { return error_; }
  // Why the last import answered 1: the file's sequence number and the one
  // applied before from its sender.
  const std::string& Skipped() const { return skipped_; }

  // The primitives of a back-end.
  // Connects with `info`: 0 when connected; throws CvoDBExp (code 1) with
  // the reason when not.
  [[nodiscard]] virtual int Connect(const CDBLinkInfo& info) = 0;
  // And IsConnected, ReadCatalogue (CatalogueSource), BeginTrans, Commit,
  // Rollback (ReplTransactions).

  // The two-digit database id: the job's own before an export, the
  // sender's after an import opened its file.
  char DatabaseId[3] = {0, 0, 0};
  // RowsInserted, RowsUpdated, RowsDeleted: ReplStatistics.

 protected:
  // A new table object working on this connection.
  virtual std::unique_ptr<CReplTable> MakeTable() = 0;
  // Frees the connection to the database; safe when not connected.
  virtual void Disconnect() = 0;
  // For a back-end's destructor: the table object goes before the
  // connection it works on.
  void DropTable();

 private:
  int Fail(int result, const std::string& why);

  std::unique_ptr<CReplTable> table_;
  CTableList* table_list_ = nullptr;
  std::string error_;
  std::string skipped_;
};

}  // namespace kestrum
