#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/exchange_file_reader.h"
#include "data/exchange_format.h"
#include "data/id_set.h"
#include "data/repl_session.h"
#include "platform/status.h"

namespace kestrum {

class ExchangeFileWriter;
class IdIndexWriter;
class ReplCounters;

// The Status code of a primitive's failure that the database raised (a
// driver or engine error), as opposed to a refusal of the data: the base
// throws it as CvoDBExp with the number of the step that failed.
constexpr int kDatabaseFault = -1000;
// A failure of the database, described by `message`.
[[nodiscard]] inline Status DatabaseFault(std::string message) {
  return Status::Error(std::move(message), kDatabaseFault);
}

// The most rows SetRowIds is given at once by default: enough to make a
// round trip cheap against its rows, few enough for every driver's
// parameter limit.
constexpr size_t kIdBatchRows = 100;

// The values that find one row of a table again, each as the back-end
// read it; only the back-end that made it reads it.
struct ReplRowKey {
  struct Value {
    std::string bytes;
    bool binary = false;
  };
  std::vector<Value> values;
};

// One row of an import for InsertRows and UpdateRows: its VOREPL_ID and
// one value per column of the section, pointing into the exchange file.
struct ApplyRow {
  int32_t id = 0;
  std::vector<ExchangeValue> values;
};

// Rows an import looks up and writes at a time.
inline constexpr size_t kApplyBatchRows = 5000;
// Ids an import deletes at a time: more than the rows of a batch, since the
// ids are small and PostgreSQL's receive of 50,000 deletions took a quarter
// less time by 20,000 at a time than by 5,000.
inline constexpr size_t kDeleteBatchRows = 20000;
// The bytes of values after which a batch ends before kApplyBatchRows: a
// back-end writes a batch as a few statements or one copy, which must not
// hold a table's large values by the thousand.
inline constexpr size_t kApplyBatchBytes = 4 << 20;

// Writes one table's section of an exchange file and applies one section
// back, keeps the id index, and hands out new VOREPL_IDs. The base owns the
// replication policy: the order of the steps, the id blocks, the deletions,
// insert or update with the later VOREPL_UPD winning, the statistics and
// the imported ids joining the index. A back-end derives from it and
// implements the primitives below for its database; none has a default.
// One object serves one connection's export or import: AttachFiles, then
// TableToFile or FileToTable per table, then Close. Failures answer non-zero
// with LastError() saying what and why; errors of the database are thrown as
// CvoDBExp with the number of the step.
class CReplTable {
 public:
  // The table object of a connection: ids are given in its transactions,
  // an import counts in its statistics.
  CReplTable(ReplTransactions& transactions, ReplStatistics& statistics);
  // Discards an unfinished new id index.
  virtual ~CReplTable();
  CReplTable(const CReplTable&) = delete;
  CReplTable& operator=(const CReplTable&) = delete;

  // Starts an export into `writer` (not owned), or an import of `reader`
  // (not owned), with the job's id-index path and counters (not owned).
  void AttachFiles(ExchangeFileWriter* writer, const std::string& idIndexPath, ReplCounters* counters);
  void AttachFiles(const ExchangeFileReader* reader, const std::string& idIndexPath, ReplCounters* counters);

  // Writes the section of table `name` (its rows changed at or after
  // `since`) and records its ids for the new id index: 0 when written.
  [[nodiscard]] int TableToFile(const std::string& name, const std::string& since, const std::string& databaseId);
  // Applies the section of table `name`: 0 when applied, -1 when the file
  // holds no such section, 1 when it cannot be applied.
  [[nodiscard]] int FileToTable(const std::string& name);
  // Ends the export or import; a new id index not finished is removed.
  void Close();

  // After the last table of an export: the new id index (the id-index path
  // followed by "_") appears, complete, or the export fails.
  [[nodiscard]] Status FinishIdIndex();
  // After the last table of an import, before its commit: prepares the id
  // index that the next export compares with (the new one when there is
  // one, else the current one) to hold the ids of every row of the file,
  // all present after the import. InstallImportedIds writes it, after the
  // commit; both are repeatable, as a file applied again notes the same ids.
  [[nodiscard]] Status PrepareImportedIds();
  [[nodiscard]] Status InstallImportedIds();

  // The since-time of the last section read; empty before.
  const std::string& GetSinceTime() const { return since_time_; }
  // Moves the new id index over the id index: 0 when moved, 1 when not.
  [[nodiscard]] int CommitIdIndex();

  // Reserves `count` consecutive counter values for new ids of table
  // `name` and answers the first; the stored counter is the last. A stored
  // counter below `floor` is first raised to it. Throws CvoDBExp (code 11)
  // when the counter cannot be read or raised.
  [[nodiscard]] int NextReplId(const std::string& name, int count = 1, int floor = 0);
  // The VOREPL_ID of counter value `counter` on the node with two-digit
  // `databaseId` (counter 7, id "02": 702). Throws CvoDBExp (code 11) when
  // it would not fit 32 bits.
  [[nodiscard]] static int32_t MakeReplId(int counter, const std::string& databaseId);

  // The most rows SetRowIds is given at once: kIdBatchRows, or more where
  // the back-end binds a batch as a few parameters whatever its size.
  virtual size_t IdBatchRows() const { return kIdBatchRows; }

  const std::string& LastError() const { return error_; }
  const std::string& IdIndexPath() const { return id_index_path_; }
  const std::string& NewIdIndexPath() const { return new_id_index_path_; }

 protected:
  // The primitives of a back-end. Each answers a refusal of the data as an
  // error Status a user can act on, and an error of the database as
  // DatabaseFault(reason).

  // Export.
  // The key of every row of `name` whose VOREPL_ID is NULL or 0, read
  // before any is changed; a table that has rows without id and no key is
  // refused.
  [[nodiscard]] virtual Result<std::vector<ReplRowKey>> FindRowsWithoutId(const std::string& name) = 0;
  // Sets the VOREPL_ID of the row `row` (found by FindRowsWithoutId) to
  // `id` if it still has none. A key that matches several rows is refused.
  [[nodiscard]] virtual Status SetRowId(const ReplRowKey& row, int32_t id) = 0;
  // Sets the VOREPL_ID of each row of `rows` (found by FindRowsWithoutId,
  // at most IdBatchRows(), no key twice) to the id at the same place of
  // `ids`, each only if the row still has none, in one statement. Keys that
  // match more rows than given are refused. A failure leaves the rows for
  // the base to roll back; it finds the row by SetRowId.
  [[nodiscard]] virtual Status SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) = 0;
  // Where the back-end can give every row of `name` whose VOREPL_ID is NULL
  // or 0 its id in one statement: how many such rows there are, counted
  // before any is changed. Nothing where it cannot, or where a row would be
  // refused by FindRowsWithoutId; the base then gives ids by key. By
  // default nothing.
  [[nodiscard]] virtual Result<std::optional<size_t>> CountRowsForOneStatement(const std::string& name);
  // After CountRowsForOneStatement answered `count`, inside the id
  // transaction: gives those rows, in the order the back-end finds them,
  // the ids `first`, `first` + kIdCounterStep, ..., each only if it still
  // has none, in one statement. True when exactly `count` rows took an id
  // and no id left the block: the base then counts the whole block among
  // the table's ids without reading them again. False or a failure leaves
  // the changes for the base to roll back before it gives ids by key.
  [[nodiscard]] virtual Result<bool> GiveIdsInOneStatement(int32_t first, size_t count);
  // Adds every VOREPL_ID of `name` other than NULL and 0 to `ids`.
  [[nodiscard]] virtual Status CollectIds(const std::string& name, CIdSet* ids) = 0;
  // Opens the rows of `name` whose VOREPL_UPD is at or after `since`
  // ("YYYY-MM-DD HH:MM:SS") and answers their columns (upper-case names,
  // the back-end's type codes); none when there is no such row.
  [[nodiscard]] virtual Result<std::vector<ExchangeColumn>> OpenChangedRows(const std::string& name,
                                                                           const std::string& since) = 0;
  // Writes every row that OpenChangedRows opened to `writer`, value by
  // value in the back-end's encoding, and closes them.
  [[nodiscard]] virtual Status StreamChangedRows(ExchangeFileWriter& writer) = 0;

  // Import.
  // Resolves table `name` and every column of `columns` (the section's,
  // possibly none) against the database; a name the database lacks is
  // refused. Prepares the statements of the calls below.
  [[nodiscard]] virtual Status PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) = 0;
  // True when `text`, a VOREPL_UPD value of a file, is in the layout this
  // back-end writes: a file of another database type is refused before
  // any row is touched.
  virtual bool IsOwnTimeText(std::string_view text) const = 0;
  // The layout of VOREPL_UPD texts, in CDateTimeValue's letters.
  virtual const char* TimeFormat() const = 0;
  // The id a file's VOREPL_ID value carries; nothing when it is no id from
  // 1 to 2147483647. By default the value is the decimal text that the
  // back-ends writing text values put there.
  virtual std::optional<int32_t> FileRowId(const ExchangeValue& value) const;
  // A file's VOREPL_UPD value that IsOwnTimeText accepted, as a text in
  // TimeFormat(); by default the value is that text.
  virtual std::string FileTimeText(std::string_view value) const { return std::string(value); }
  // The rows of an import come in batches of at most kApplyBatchRows, no
  // id twice in one batch; a back-end may split a batch into statements
  // of its own size. Deletes every row whose VOREPL_ID is one of `ids`
  // (an id without a row is no failure).
  [[nodiscard]] virtual Status DeleteRows(const std::vector<int32_t>& ids) = 0;
  // The stored VOREPL_UPD, as text (empty when NULL), of every row whose
  // VOREPL_ID is one of `ids`, into *times by id; an id without a row is
  // left out.
  [[nodiscard]] virtual Status FindUpdateTimes(const std::vector<int32_t>& ids,
                                               std::unordered_map<int32_t, std::string>* times) = 0;
  // Inserts `rows` (each one value per column of PrepareApply).
  [[nodiscard]] virtual Status InsertRows(const std::vector<ApplyRow>& rows) = 0;
  // Overwrites the row with VOREPL_ID row.id with row.values, for each of `rows`.
  [[nodiscard]] virtual Status UpdateRows(const std::vector<ApplyRow>& rows) = 0;
  // Inside the import's transaction: marks a point to return to, returns
  // there (undoing every change since, the mark kept), or forgets the mark
  // (keeping the changes). A failed batch is undone this way and applied
  // again row by row, to name the row that fails.
  [[nodiscard]] virtual Status SetSavepoint() = 0;
  [[nodiscard]] virtual Status RollbackToSavepoint() = 0;
  [[nodiscard]] virtual Status ReleaseSavepoint() = 0;

  // Frees what the primitives hold for the current table (statements,
  // open rows); called after every table and by Close.
  virtual void CloseTable() = 0;

 private:
  // The steps of an export and an import, in the order TableToFile and
  // FileToTable run them.
  int ReIndex(const std::string& name, const std::string& databaseId);
  // ReIndex's way through GiveIdsInOneStatement: *done when the rows took
  // their ids (or there were none), not when the back-end cannot or the
  // statement was undone.
  int ReIndexInOneStatement(const std::string& name, const std::string& databaseId, bool* done);
  // The highest counter value among the ids of `name` that carry
  // `databaseId`, into *floor; the ids read, into *present.
  int IdFloor(const std::string& name, const std::string& databaseId, int* floor, CIdSet* present);
  // After SetRowIds failed on the batch of `rows` at `at` (batches of
  // `batch` rows), inside the id
  // transaction: rolls back, gives the batches before it their ids again
  // and the batch's rows one at a time, so that a failure names its row.
  // Ok when every row took its id (the transaction goes on).
  [[nodiscard]] Status RetryOneByOne(const std::vector<ReplRowKey>& rows, size_t at, size_t batch, int first,
                                     const std::string& databaseId);
  int FetchDelIndex(const std::string& name);
  int OpenEx(const std::string& name, const std::string& since);
  int TableToFileEx();
  int FileToTableEx(const std::string& name, int idIndex, int updIndex);
  // The parts of FileToTableEx: the deletions of `ids`, and one batch of
  // rows (each with its position in the section, from 1).
  int ApplyDeletions(const std::vector<int32_t>& ids, const std::string& what);
  struct PendingRow {
    int64_t position;
    ApplyRow row;
  };
  int ApplyBatch(const std::string& name, std::vector<PendingRow>& batch, int updIndex, const std::string& what);
  // Appends current_ids_ to the new id index as the block of `name`.
  int WriteIdIndex(const std::string& name);
  // Loads the ids of `name` from the id index of the last export into
  // old_ids_: 0 when read, 2 when the index or the table is not there.
  int ReadIdIndex(const std::string& name);

  // Records why the current table failed; answers 1.
  int Fail(const std::string& why);
  // 0 for a primitive that succeeded; 1 with the reason for a refusal;
  // throws CvoDBExp(`what` + reason, `code`) for an error of the database.
  int Check(const Status& status, const std::string& what, int code);
  void Attach(const std::string& idIndexPath, ReplCounters* counters);
  void ClearTable();

  ReplTransactions& transactions_;
  ReplStatistics& statistics_;
  std::vector<ExchangeColumn> columns_;
  CIdSet old_ids_;
  CIdSet current_ids_;
  // current_ids_ holds the table's ids already, as the ids were given.
  bool current_ids_read_ = false;
  ExchangeFileWriter* writer_ = nullptr;
  const ExchangeFileReader* reader_ = nullptr;
  const ExchangeSection* section_ = nullptr;
  ReplCounters* counters_ = nullptr;
  std::string id_index_path_;
  std::string new_id_index_path_;
  std::string since_time_;
  std::string error_;
  std::unique_ptr<IdIndexWriter> new_index_;
  std::map<std::string, std::vector<int32_t>> noted_ids_;
  std::string imported_index_path_;
  std::string imported_index_bytes_;
};

// True when `id` is exactly two decimal digits.
bool IsTwoDigitDatabaseId(const std::string& id);

}  // namespace kestrum
