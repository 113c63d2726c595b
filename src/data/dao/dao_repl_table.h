#pragma once

#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <string>
#include <vector>

#include "data/dao/dao_database.h"
#include "data/dao/dao_table_def.h"
#include "data/repl_table.h"

namespace kestrum {

// The replicated table of a database of type 1: rows found by their row id
// for new ids, the changed rows selected by the table definition's field
// names and written in the type-1 encoding, and rows deleted, looked up,
// inserted and updated by id. Names are resolved against the table
// definitions and quoted; every value is bound.
class CDaoReplTable final : public CReplTable {
 public:
  // Works on `database` in the transactions and statistics of its connection.
  CDaoReplTable(CDaoDatabase& database, ReplTransactions& transactions, ReplStatistics& statistics);
  ~CDaoReplTable() override;

  // 1000 rows, two parameters each (row id and id), or fewer where the
  // library allows fewer bound parameters a statement.
  size_t IdBatchRows() const override;

 protected:
  Result<std::vector<ReplRowKey>> FindRowsWithoutId(const std::string& name) override;
  Status SetRowId(const ReplRowKey& row, int32_t id) override;
  Status SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) override;
  // The rows without id where they lie side by side, given their ids in row
  // id order by one UPDATE of that stretch (SqliteIdStretch).
  Result<std::optional<size_t>> CountRowsForOneStatement(const std::string& name) override;
  Result<bool> GiveIdsInOneStatement(int32_t first, size_t count) override;
  Status CollectIds(const std::string& name, CIdSet* ids) override;
  Result<std::vector<ExchangeColumn>> OpenChangedRows(const std::string& name, const std::string& since) override;
  Status StreamChangedRows(ExchangeFileWriter& writer) override;
  Status PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) override;
  bool IsOwnTimeText(std::string_view text) const override;
  const char* TimeFormat() const override;
  Status DeleteRows(const std::vector<int32_t>& ids) override;
  Status FindUpdateTimes(const std::vector<int32_t>& ids, std::unordered_map<int32_t, std::string>* times) override;
  Status InsertRows(const std::vector<ApplyRow>& rows) override;
  Status UpdateRows(const std::vector<ApplyRow>& rows) override;
  Status SetSavepoint() override;
  Status RollbackToSavepoint() override;
  Status ReleaseSavepoint() override;
  void CloseTable() override;

 private:
  // Table `name` as the file defines it, resolved once per table, with
  // both replication fields.
  Status Resolve(const std::string& name);
  // "Error : <what>: <why>" as an error of the database.
  Status Fault(const std::string& what, const Status& why) const;

  CDaoDatabase& database_;
  std::optional<DaoTableDef> table_;
  std::string sql_name_;    // quoted table name
  std::string id_column_;   // quoted VOREPL_ID
  std::string upd_column_;  // quoted VOREPL_UPD
  // The DAO type of each column of the export or the import.
  std::vector<int> types_;
  bool row_ready_ = false;  // query_ stands on a row not yet streamed
  std::string value_;       // a value's text while it is written
  DaoStatement query_;
  DaoStatement set_id_;
  // SetRowIds' statement, prepared for batches of set_ids_rows_ rows.
  DaoStatement set_ids_;
  size_t set_ids_rows_ = 0;
  std::string without_id_;  // the condition of a row without id
  // SetRowIds' statement for rows of one stretch of row ids whose ids step
  // evenly: one range, no list of values to build and join.
  DaoStatement set_id_range_;
  // The stretch of row ids CountRowsForOneStatement found, for
  // GiveIdsInOneStatement; cleared once that ran.
  bool stretch_counted_ = false;
  int64_t stretch_low_ = 0;
  int64_t stretch_high_ = 0;
  // Import: statements of a whole chunk are prepared once per table and
  // run again; a shorter last chunk is prepared on tail_.
  // Runs `head` IN (ids) `rest` for `ids`, chunk by chunk, `each` after each run.
  Status RunIdChunks(const std::vector<int32_t>& ids, DaoStatement& full, const std::string& head,
                     const std::string& what, const std::function<Status(DaoStatement&)>& each);
  Status RunSavepoint(const char* sql);
  // Whether updates of the current table may take the quick statement:
  // true when no trigger or foreign key could tell it from the full one and
  // the id is unique. Asked once per table by PrepareApply.
  Result<bool> QuickUpdateAllowed();
  std::string column_list_;  // the quoted columns of PrepareApply
  std::string assignments_;  // column = ?, for each of them
  // The quick update: the key and id columns (integer ones) are left out of
  // its SET, guarded to hold the incoming values already. Changing a rowid
  // alias or an indexed id, even to itself, rewrites the row and every
  // index entry of it; most updates change neither.
  std::vector<size_t> quick_set_;    // the columns it assigns, by import position
  std::vector<size_t> quick_guard_;  // the columns it only compares
  std::string quick_sql_;            // empty when the table does not allow it
  size_t values_rows_ = 1;   // rows of one multi-row INSERT
  // The lookup of stored times. A dense run of ids is read as one range of
  // an index led by the id: a walk along the index costs less than a seek
  // per id. Only where the id has INTEGER affinity, so that the range holds
  // exactly the numbers an id list would match.
  bool range_lookup_ = false;
  // Whether an index of the table (not partial) begins with the id.
  Result<bool> IdLeadsAnIndex();
  // Reads the stored times of the ids `run` (sorted, dense) as one range:
  // false, reading nothing, when the range holds too many other rows.
  Result<bool> ReadTimeRange(std::span<const int32_t> run, std::unordered_map<int32_t, std::string>* times);
  // Reads the rows (id, time) of `st` into *times; with `only` (sorted), the
  // ids it holds alone.
  Status ReadTimes(DaoStatement& st, std::span<const int32_t> only, std::unordered_map<int32_t, std::string>* times);
  DaoStatement range_count_;
  DaoStatement range_scan_;
  DaoStatement delete_;
  DaoStatement lookup_;
  DaoStatement insert_;
  DaoStatement update_;
  DaoStatement quick_update_;
  DaoStatement tail_;
};

}  // namespace kestrum
