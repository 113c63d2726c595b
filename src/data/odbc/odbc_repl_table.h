#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/odbc/odbc_statement.h"
#include "data/odbc/odbc_table_info.h"
#include "data/repl_table.h"

namespace kestrum {

// The replicated table of an ODBC connection: the SQL that finds rows
// without id and sets their ids, collects the current ids, selects the
// changed rows and writes them as the driver's text (binary columns as raw
// bytes), and deletes, looks up, inserts and updates rows by id. Names are
// resolved against the catalogue and quoted; values and ids are always
// bound parameters.
class COdbcReplTable final : public CReplTable {
 public:
  // Works on `database` in the transactions and statistics of its connection.
  COdbcReplTable(COdbcDatabase& database, ReplTransactions& transactions, ReplStatistics& statistics);
  ~COdbcReplTable() override;

 protected:
  [[nodiscard]] Result<std::vector<ReplRowKey>> FindRowsWithoutId(const std::string& name) override;
  [[nodiscard]] Status SetRowId(const ReplRowKey& row, int32_t id) override;
  [[nodiscard]] Status SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) override;
  [[nodiscard]] Status CollectIds(const std::string& name, CIdSet* ids) override;
  [[nodiscard]] Result<std::vector<ExchangeColumn>> OpenChangedRows(const std::string& name, const std::string& since) override;
  [[nodiscard]] Status StreamChangedRows(ExchangeFileWriter& writer) override;
  [[nodiscard]] Status PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) override;
  bool IsOwnTimeText(std::string_view text) const override;
  const char* TimeFormat() const override;
  [[nodiscard]] Status DeleteById(int32_t id) override;
  [[nodiscard]] Result<std::optional<std::string>> FindUpdateTime(int32_t id) override;
  [[nodiscard]] Status InsertRow(const std::vector<ExchangeValue>& row) override;
  [[nodiscard]] Status UpdateRow(const std::vector<ExchangeValue>& row, int32_t id) override;
  void CloseTable() override;

 private:
  // The table `name` as the catalogue has it, resolved once per table.
  [[nodiscard]] Result<const OdbcTableInfo*> Resolve(const std::string& name);
  // SQL for "the row has no id yet", on the resolved table.
  std::string WithoutId() const;
  // The number of rows without id as the driver gives it (nullopt: NULL).
  std::optional<std::string> CountRowsWithoutId();

  COdbcDatabase& database_;
  std::optional<OdbcTableInfo> table_;
  std::string id_column_;   // quoted VOREPL_ID of the resolved table
  std::string upd_column_;  // quoted VOREPL_UPD
  std::string key_list_;    // the quoted key columns of SetRowId
  std::vector<std::string> key_columns_;  // each quoted, for SetRowIds
  // Whether each column of PrepareApply is binary.
  std::vector<bool> binary_;
  // The rows of OpenChangedRows stay open on query_ until streamed.
  COdbcStatement query_;
  COdbcStatement command_;
  COdbcStatement lookup_;
  COdbcStatement insert_;
  COdbcStatement update_;
  COdbcStatement delete_;
  // SetRowIds' statement, prepared for batches of set_ids_rows_ rows.
  COdbcStatement set_ids_;
  size_t set_ids_rows_ = 0;
  std::vector<SQLINTEGER> new_ids_;
  // Whether the database is SQLite, whose driver compiles a statement anew
  // on every run: ids are then joined from a list of values rather than
  // picked by a CASE, which costs a comparison per key for every row.
  std::optional<bool> sqlite_;
  std::string set_id_sql_;
  int changed_columns_ = 0;  // of the rows open on query_
  // The bound id parameters; each must stay put until its Execute.
  SQLINTEGER new_id_ = 0;
  SQLINTEGER delete_id_ = 0;
  SQLINTEGER lookup_id_ = 0;
  SQLINTEGER update_id_ = 0;
};

}  // namespace kestrum
