#pragma once

#include <memory>
#include <string>

#include "data/db_link_info.h"

namespace kestrum {

class CReplTable;
class CTableList;

// The data layer's connection to one database, and the place where an
// exchange file is written or applied as a whole: the file's header, the
// sender-sequence check, the walk over the job's table list, the
// transaction around an import and its statistics. Each back-end derives
// from it and supplies connect, transactions and its replicated table.
// A connection serves one export or the import of one file.
class CDBConnection {
 public:
  CDBConnection();
  virtual ~CDBConnection();
  CDBConnection(const CDBConnection&) = delete;
  CDBConnection& operator=(const CDBConnection&) = delete;

  // The job's table list (not owned), before every export and import.
  virtual void SetTableList(CTableList* list) { table_list_ = list; }
  // Resets the statistics; back-ends also create their table object once.
  virtual CReplTable* GetTable();
  // Deletes the table object; back-ends then disconnect.
  virtual void Close();
  // Transactions: 0 when done; non-zero when the driver refused.
  virtual int Rollback() { return 0; }
  virtual int BeginTrans() { return 0; }
  virtual int Commit() { return 0; }

  // Applies the exchange file at `exchangePath` in one transaction: 0
  // applied, 1 applied before (nothing changed), 2 it cannot be opened or
  // is no valid exchange file, -1 a table failed (everything rolled back).
  // LastError() says why when the answer is 2 or -1; errors of the
  // database are thrown as CvoDBExp after the rollback.
  virtual int FileToTables(const char* exchangePath, const char* idIndexPath, const char* keyPath);
  // Writes the rows of the selected tables changed at or after `since`,
  // and the ids deleted since the last export, into a new exchange file:
  // 0 written, 2 the file cannot be created, -1 a table failed (the
  // partial file is removed). DatabaseId must be set first.
  virtual int TablesToFile(const char* exchangePath, const char* idIndexPath, const char* keyPath,
                           const char* since);
  // Connects with `info`: 0 when connected; throws CvoDBExp (code 1) when not.
  virtual int Connect(const CDBLinkInfo& info) { return 0; }

  // The since-time carried by the file of the last import; empty when no
  // section was read.
  std::string GetSinceTime() const;
  // Moves the id index written by the job's last export over the id index:
  // 0 when moved, 1 when not.
  int CommitIdIndex();
  // Why the last export or import answered 2 or -1.
  const std::string& LastError() const { return error_; }
  void ResetStatistics() { RowsInserted = RowsUpdated = RowsDeleted = 0; }

  // The two-digit database id: the job's own before an export, the
  // sender's after an import opened its file.
  char DatabaseId[3] = {0, 0, 0};
  int RowsInserted = 0;
  int RowsUpdated = 0;
  // Delete statements run by the import: one per deleted id received.
  int RowsDeleted = 0;

 protected:
  std::unique_ptr<CReplTable> table_;
  CTableList* table_list_ = nullptr;
  // The driver's reason when BeginTrans, Commit or Rollback answered non-zero.
  std::string transaction_error_;

 private:
  int Fail(int result, const std::string& why);

  std::string error_;
};

// True when `id` is exactly two decimal digits.
bool IsTwoDigitDatabaseId(const std::string& id);

}  // namespace kestrum
