#pragma once

#include <optional>
#include <span>
#include <unordered_map>
#include <string>
#include <vector>

#include "data/oledb/oledb_copy_binary.h"
#include "data/oledb/oledb_copy_out.h"
#include "data/oledb/oledb_row_address.h"
#include "data/oledb/oledb_schema.h"
#include "data/oledb/oledb_session.h"
#include "data/repl_table.h"

namespace kestrum {

// The replicated table of a database of type 2: rows without an id found
// by their row address, the changed rows selected by the catalogue's column
// names and written in the binary value layout of their types, and rows
// deleted, looked up, inserted and updated by id through statements
// prepared once per table. Names are resolved against the catalogue within
// the table's schema and quoted; every value is a parameter.
class COleDbReplTable final : public CReplTable {
 public:
  COleDbReplTable(OleDbSession& session, ReplTransactions& transactions, ReplStatistics& statistics);
  ~COleDbReplTable() override;

 protected:
  Result<std::vector<ReplRowKey>> FindRowsWithoutId(const std::string& name) override;
  Status SetRowId(const ReplRowKey& row, int32_t id) override;
  Status SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) override;
  size_t IdBatchRows() const override;
  Result<std::optional<size_t>> CountRowsForOneStatement(const std::string& name) override;
  Result<bool> GiveIdsInOneStatement(int32_t first, size_t count) override;
  Status CollectIds(const std::string& name, CIdSet* ids) override;
  Result<std::vector<ExchangeColumn>> OpenChangedRows(const std::string& name, const std::string& since) override;
  Status StreamChangedRows(ExchangeFileWriter& writer) override;
  Status PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) override;
  bool IsOwnTimeText(std::string_view text) const override;
  const char* TimeFormat() const override;
  std::optional<int32_t> FileRowId(const ExchangeValue& value) const override;
  std::string FileTimeText(std::string_view value) const override;
  Status DeleteRows(const std::vector<int32_t>& ids) override;
  Status FindUpdateTimes(const std::vector<int32_t>& ids, std::unordered_map<int32_t, std::string>* times) override;
  Status InsertRows(const std::vector<ApplyRow>& rows) override;
  Status UpdateRows(const std::vector<ApplyRow>& rows) override;
  Status SetSavepoint() override;
  Status RollbackToSavepoint() override;
  Status ReleaseSavepoint() override;
  void CloseTable() override;

 private:
  // The parameters of a batch: its ids and one text array per column.
  Status BatchParams(const std::vector<ApplyRow>& rows, std::vector<OleDbParam>* params) const;
  // Runs `sql`, a COPY ... FROM STDIN, with `rows` in the copy format,
  // each led by its id if `withIds`; a failure of the database says `what`.
  Status CopyRows(const std::string& sql, const std::vector<ApplyRow>& rows, bool withIds, const std::string& what);
  // The copy of `rows` (each led by its id if `withIds`) in the binary
  // format, into copy_: false when a value has no exact binary form here,
  // and the batch goes as text.
  Result<bool> BinaryRows(const std::vector<ApplyRow>& rows, bool withIds);
  // The instants of the batch's local times in time-zone columns, as the
  // session reads them, into zoned_.
  Status ReadZonedTimes(const std::vector<ApplyRow>& rows);
  // Empties the staging table and copies `rows` into it.
  Status StageRows(const std::vector<ApplyRow>& rows);
  // Creates the staging table of the section's columns, or reuses none.
  Status CreateStage(const std::vector<std::string>& types);
  void DropStage();
  Status RunSavepoint(const char* sql);
  // Table `name`, resolved once per table, with both replication columns
  // of the types the layout gives them.
  Status Resolve(const std::string& name);
  // "Error : <what>: <why>" as an error of the database.
  Status Fault(const std::string& what, const std::string& why) const;
  Result<std::string> PrepareStatement(const std::string& sql, const std::string& what);
  // The refusal of a row whose value of section column `column` does not
  // match its layout, for reason `why`.
  Status Refused(size_t column, const Status& why) const;
  // The parameters of `row` by the section's types; refused when a value
  // does not match its layout.
  Status RowParams(const std::vector<ExchangeValue>& row, std::vector<OleDbParam>* params) const;

  OleDbSession& session_;
  std::optional<OleDbTableInfo> table_;
  std::string id_column_;   // quoted VOREPL_ID
  std::string upd_column_;  // quoted VOREPL_UPD
  // The export's columns: their type numbers and names, in select order.
  std::vector<ExchangeColumn> export_columns_;
  std::vector<std::string> export_type_names_;
  // The section's type numbers, by column.
  std::vector<int32_t> import_types_;
  std::vector<std::string> import_names_;
  std::vector<std::string> prepared_;
  std::string set_id_, set_ids_, delete_, lookup_, insert_, update_;
  // The lookup of a range of ids (first, last, most rows), where a B-tree
  // index leads with the id; empty where none does.
  std::string lookup_range_;
  std::vector<int32_t> sorted_ids_;
  // set_ids_ answers the rows it changed and the addresses among them.
  bool set_ids_counted_ = true;
  // set_ids_ for a batch of rows packed close together, its lowest and
  // highest address as $3 and $4; empty where the server has no range scan
  // by address or the table has children.
  std::string set_ids_range_;
  std::vector<PgRowAddress> addresses_;  // of the batch SetRowIds gives ids
  // CountRowsForOneStatement counted the table's rows for
  // GiveIdsInOneStatement, which clears it.
  bool one_statement_counted_ = false;
  // Batches of several rows go through the staging table: copied in, then
  // written by one statement. Empty when the session may not create it.
  std::string insert_staged_, update_staged_;
  // The copy straight into the table, for inserts where it does what an
  // INSERT does; empty where it would not.
  std::string copy_insert_;
  bool stage_exists_ = false;
  std::string copy_;  // the rows of a batch not yet sent, in the copy format
  // How each section column travels in the binary copy format; binary_copy_
  // when every column and the session allow it.
  std::vector<PgBinaryKind> binary_kinds_;
  bool binary_copy_ = false;
  PgZonedTimes zoned_;
  OleDbCopyOut rows_;
  bool row_ready_ = false;  // rows_ stands on a row not yet streamed
  std::string value_;
};

}  // namespace kestrum
