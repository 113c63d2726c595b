#pragma once

#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "data/odbc/odbc_row_block.h"
#include "data/odbc/odbc_statement.h"
#include "data/odbc/sqlite_dialect.h"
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
  size_t IdBatchRows() const override;
  [[nodiscard]] Result<std::optional<size_t>> CountRowsForOneStatement(const std::string& name) override;
  [[nodiscard]] Result<bool> GiveIdsInOneStatement(int32_t first, size_t count) override;
  [[nodiscard]] Status CollectIds(const std::string& name, CIdSet* ids) override;
  [[nodiscard]] Result<std::vector<ExchangeColumn>> OpenChangedRows(const std::string& name, const std::string& since) override;
  [[nodiscard]] Status StreamChangedRows(ExchangeFileWriter& writer) override;
  [[nodiscard]] Status PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) override;
  bool IsOwnTimeText(std::string_view text) const override;
  const char* TimeFormat() const override;
  [[nodiscard]] Status DeleteRows(const std::vector<int32_t>& ids) override;
  [[nodiscard]] Status FindUpdateTimes(const std::vector<int32_t>& ids,
                                       std::unordered_map<int32_t, std::string>* times) override;
  [[nodiscard]] Status InsertRows(const std::vector<ApplyRow>& rows) override;
  [[nodiscard]] Status UpdateRows(const std::vector<ApplyRow>& rows) override;
  [[nodiscard]] Status SetSavepoint() override;
  [[nodiscard]] Status RollbackToSavepoint() override;
  [[nodiscard]] Status ReleaseSavepoint() override;
  void CloseTable() override;

 private:
  // The table `name` as the catalogue has it, resolved once per table.
  [[nodiscard]] Result<const OdbcTableInfo*> Resolve(const std::string& name);
  // SQL for "the row has no id yet", on the resolved table.
  std::string WithoutId() const;
  // PostgreSQL: CollectIds on the prepared query_, its ids read in blocks.
  // False, with nothing read, when the driver refuses blocks.
  [[nodiscard]] bool CollectIdBlocks(CIdSet* ids);
  // The number of rows without id as the driver gives it (nullopt: NULL).
  std::optional<std::string> CountRowsWithoutId();
  // A column's type as the server names it without modifier, and the
  // array type to bind its values in (empty: none fit, bind texts).
  struct PgColumnType {
    std::string name;
    std::string array;
  };
  // PostgreSQL: the type of each column of the resolved table by name.
  std::unordered_map<std::string, PgColumnType> PgColumnTypes();
  // PostgreSQL: SetRowIds in one statement, the keys of each key column
  // and the ids each bound as one array.
  [[nodiscard]] Status SetRowIdsByArrays(std::span<const ReplRowKey> rows, std::span<const int32_t> ids);
  // PostgreSQL: the rows without id, counted where the key road would take
  // every one of them (PgIdSequence::Eligible with a primary key).
  [[nodiscard]] Result<std::optional<size_t>> PgCountRowsForOneStatement(const std::string& name);
  // PostgreSQL: those rows given their ids by PgIdSequence's statements.
  [[nodiscard]] Result<bool> PgGiveIdsInOneStatement(int32_t first, size_t count);
  // The table counted for the one statement; cleared once it ran.
  bool one_statement_counted_ = false;
  SQLINTEGER one_statement_first_ = 0;  // bound
  // SQLite: SetRowIds in statements of SqliteDialect::SetRowIds, each key
  // of them finding one row or the batch failing.
  [[nodiscard]] Status SqliteSetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids);

  COdbcDatabase& database_;
  std::optional<OdbcTableInfo> table_;
  std::string id_column_;   // quoted VOREPL_ID of the resolved table
  std::string upd_column_;  // quoted VOREPL_UPD
  std::string key_list_;    // the quoted key columns of SetRowId
  std::vector<std::string> key_columns_;  // each quoted, for SetRowIds
  std::vector<std::string> key_names_;    // as the catalogue spells them
  std::vector<std::string> key_arrays_;   // the bound arrays of SetRowIdsByArrays
  // Whether each column of PrepareApply is binary.
  std::vector<bool> binary_;
  // The rows of OpenChangedRows stay open on query_ until streamed.
  COdbcStatement query_;
  COdbcStatement command_;
  // SetRowIds' statement, prepared for batches of set_ids_rows_ rows; on
  // SQLite a batch's last, shorter statement, and SetRowId's.
  COdbcStatement set_ids_;
  size_t set_ids_rows_ = 0;
  COdbcStatement set_ids_tail_;
  size_t set_ids_tail_rows_ = 0;
  COdbcStatement set_id_one_;
  std::vector<SQLINTEGER> new_ids_;
  // Whether the database is SQLite: its writing statements are then those
  // of SqliteDialect, ids joined from a list of values rather than picked by
  // a CASE, which costs a comparison per key for every row.
  bool sqlite_ = false;
  // SqliteDialect::kChangedRows, prepared once per table.
  COdbcStatement changes_;
  // The rows the last writing statement changed, as SQLite counts them.
  long SqliteChangedRows();
  // SQLite: whether updates of the resolved table may leave kept_ out of
  // their SET (SqliteDialect::kQuickUpdateAllowed). Asked once per table.
  bool SqliteQuickUpdateAllowed();
  // SQLite: whether `columns` find one row at most: the resolved table's
  // primary key in its order, or its row address (_ROWID_ where no column
  // of that name hides it). SetRowIds need not count the rows of such a
  // key; a hidden _ROWID_ or another key the driver picked may find more.
  bool IsSqliteUniqueKey(const std::vector<std::string>& columns);
  bool sqlite_unique_key_ = false;
  std::string set_id_sql_;
  int changed_columns_ = 0;  // of the rows open on query_
  // SQLite: runs the query of the changed rows onto query_ (`select`, of
  // `columns`, binding the since-time), within a read transaction, so that
  // every page, and a page read again, sees the table as the first did.
  // The rows come in pages of SqliteDialect::ChangedRowsPage where the
  // table has a row address to continue by, else from the one query.
  void OpenSqliteRows(const std::string& select, const std::vector<std::string>& columns, const std::string& since);
  // SQLite: how the changed rows of `columns` of the resolved table are
  // paged; sets page_address_, page_upd_at_ or the key's members where
  // they are. Run within the export's read transaction: the key's values
  // it checks are those the pages read.
  SqliteDialect::ExportPaging SqlitePaging(const std::vector<std::string>& columns);
  // SQLite: whether the WITHOUT ROWID resolved table may be paged by its
  // primary key on the road `paging` (kByKey or kByUpdateKey); sets the
  // key's members.
  bool SqliteKeyPaging(const std::vector<std::string>& columns, SqliteDialect::ExportPaging paging);
  // Whether the pages continue after a row's key (kByKey, kByUpdateKey).
  bool PagedByKey() const;
  // The statement of the first or a later page of page_limit_ rows.
  std::string PageSql(bool first) const;
  // Binds the parameters of a later page on the road `paging`: the
  // since-time where it takes one, then the row address or the last row's
  // key (SqliteDialect::ChangedRowsPage, ChangedRowsPageByKey).
  void BindLaterPage(SqliteDialect::ExportPaging paging);
  // The columns after the exported ones in a page: the row address, the
  // key's columns, or none.
  int TrailingColumns() const;
  // SQLite: what the catalogue says of the resolved table's row address
  // and of its indexes of VOREPL_UPD (SqliteDialect::kExportPaging).
  struct SqliteLayout {
    // The first of the row address's names that no column takes, where
    // the table is the one rowid table of its name; else null.
    const char* address = nullptr;
    bool row_table = false;
    // An index of VOREPL_UPD alone serves pages; another led by it would not.
    bool upd_index = false;
    bool other_upd_index = false;
    // The one table of its name, and a WITHOUT ROWID one.
    bool without_rowid = false;
  };
  SqliteLayout ReadSqliteLayout();
  // SQLite: the rows without id where they lie side by side in a rowid
  // table and its key would accept each of them; given their ids in row
  // address order by one UPDATE of that stretch (SqliteIdStretch).
  [[nodiscard]] Result<std::optional<size_t>> SqliteCountRowsForOneStatement(const std::string& name);
  [[nodiscard]] Result<bool> SqliteGiveIdsInOneStatement(int32_t first, size_t count);
  // SQLite: the UPDATE of SqliteGiveIdsInOneStatement as the count made it
  // (empty: nothing to give), and the values bound to it: the first id, the
  // first row address, the step between ids, the first and last address.
  std::string give_ids_sql_;
  SQLINTEGER give_first_ = 0;
  SQLINTEGER give_step_ = 0;
  SQLBIGINT give_bounds_[2] = {};
  // Runs the page after the last row read.
  void NextSqlitePage();
  // SQLite: onto the first rows of query_, just run: a block of them while
  // the driver binds blocks and no value outgrew its buffer, else one row.
  void FirstSqliteRows();
  // Begins a read transaction for the export where the connection is in
  // autocommit; false where a caller's transaction is open, which is used.
  bool BeginExportTransaction();
  // Ends the transaction the export began, if it began one: committed
  // after the last page, rolled back on a failure.
  void EndExportTransaction(bool commit);
  SqliteDialect::ExportPaging paging_ = SqliteDialect::ExportPaging::kSingleQuery;
  // What a page's statement is made of (SqliteDialect::ChangedRowsPage).
  std::vector<std::string> page_columns_;
  const char* page_address_ = nullptr;
  size_t page_upd_at_ = 0;
  size_t page_limit_ = 0;      // rows the current page asks for
  size_t prepared_limit_ = 0;  // of a later page prepared on query_, its parameters bound; 0: none
  std::string page_since_;     // bound to the pages, and to the one query
  SQLBIGINT page_after_ = 0;   // row address of the last row read, bound
  // Paged by key: the key columns (quoted), and of the last full page's last row
  // each key value as read, as bound (integer columns), and whether any
  // was read yet.
  std::vector<std::string> page_key_columns_;
  std::vector<bool> page_key_integer_;
  std::vector<std::string> page_key_;
  std::vector<SQLBIGINT> page_key_numbers_;
  bool page_key_noted_ = false;
  size_t page_bytes_ = 0;      // bytes of the values of the current page read so far
  // Notes what the next page continues after, from `trailing`, the
  // trailing columns of a full page's last row (TrailingColumns).
  [[nodiscard]] Status NotePageEnd(const std::vector<std::optional<std::string_view>>& trailing);
  // SQLite: a value outgrew its block's buffer; the rest of the export
  // reads value by value.
  bool export_by_value_ = false;
  bool export_transaction_ = false;
  // PostgreSQL: the select list of the export's `columns` (each `quoted`):
  // the columns, then the server's text of each plain timestamp among them,
  // whose position export_twins_ notes by column.
  std::string PgExportList(const std::vector<const OdbcTableInfo::Column*>& columns,
                           const std::vector<std::string>& quoted);
  // By exported column: where its value comes from when not NULL, or -1.
  std::vector<int> export_twins_;
  // PostgreSQL: the changed rows come through a cursor of ours, a fetch
  // at a time, onto query_.
  bool export_cursor_ = false;
  void FetchFromExportCursor();
  void CloseExportCursor();
  // PostgreSQL: each fetch of the cursor read as one block of bound rows.
  // Binds query_'s columns: false when the driver refuses (rows then come
  // value by value).
  [[nodiscard]] bool BindExportBlock();
  // Binds the columns of the executed query_ to block_ for blocks of at
  // most `most` rows, fewer for wide rows: false when the driver refuses.
  [[nodiscard]] bool BindQueryBlock(size_t most);
  std::vector<bool> block_binary_;  // whether each bound column is binary
  // The next block of query_: its rows, 0 at the end; a driver's failure
  // throws.
  long FetchBlock();
  // Unbinds block_ from query_; before query_ is prepared again or closed.
  void UnbindBlock();
  // Writes the export's blocks from the current one on: the cursor's next
  // fetch or SQLite's next page after each full one. A block with a value
  // longer than its buffer is read again value by value, with the rest
  // after it.
  [[nodiscard]] Status StreamExportBlocks(ExchangeFileWriter& writer);
  // The export's block after the current one, from the same result or the
  // next (fetch or page): its rows, 0 at the end.
  long NextExportBlock();
  // Puts query_ on the first row of the current block, to be read value by
  // value: the cursor moved back, or the SQLite page run again and the
  // rows already written passed over.
  void ReadBlockAgainByValue();
  OdbcRowBlock block_;
  bool blocks_ = false;
  long block_rows_ = 0;      // rows of the block fetched last
  long fetch_rows_ = 0;      // rows of the cursor's current fetch so far
  // Rows of the current result written: of the PostgreSQL cursor, or of
  // the SQLite page or one query.
  size_t result_rows_ = 0;
  // The bound id parameter of SetRowId; it must stay put until its Execute.
  SQLINTEGER new_id_ = 0;

  // Import. Statements of a whole chunk are prepared once per table and
  // run again; a shorter last chunk is prepared on `tail_`.
  // Runs the statement `text` gives for n ids, for `ids` (bound from ids_),
  // chunk by chunk.
  void RunIdChunks(const std::vector<int32_t>& ids, COdbcStatement& full,
                   const std::function<std::string(size_t n)>& text, const std::function<void(COdbcStatement&)>& each);
  // Inserts `rows` into `target` (the table, or the update's staging table).
  void InsertChunks(const std::vector<ApplyRow>& rows, const std::string& target, COdbcStatement& full);
  // SQLite: updates the `count` rows from `rows` that `scope` takes, on
  // `st`, prepared for them when `prepare`.
  void UpdateSqliteRows(const ApplyRow* rows, size_t count, COdbcStatement& st, bool prepare,
                        SqliteDialect::UpdateScope scope);
  // The staging table of UpdateRows, made at its first use in a table.
  void MakeStaging();
  void DropStaging();
  // Runs savepoint statement `step`: 0 set, 1 roll back to, 2 release.
  [[nodiscard]] Status RunSavepoint(int step);
  std::vector<COdbcStatement*> AllStatements();

  // PostgreSQL: each batch in one statement, its ids or each column's
  // values bound as one array. Answers false (the portable statements are
  // used) when the server's types of the columns cannot be read.
  [[nodiscard]] bool PrepareArrays(const std::vector<std::string>& names);
  // Binds every value of column `column` of `rows` as one text array,
  // parameter `column`, on `st`.
  void BindColumnArray(COdbcStatement& st, const std::vector<ApplyRow>& rows, size_t column);
  // Binds `ids` as one integer array, parameter `index`, on `st`.
  void BindIdArray(COdbcStatement& st, const std::vector<int32_t>& ids, int index = 0);

  bool arrays_ = false;
  // PostgreSQL: whether the table's VOREPL_ID is of an integer type and
  // leads a plain btree index, so that a dense run of a batch's ids is read
  // as one range of that index rather than one probe of it per id.
  [[nodiscard]] bool PgIdRangesPay();
  // SQLite: whether a range of the table's ids finds what a list of them
  // would, by an index (SqliteDialect::kIdRangesServed).
  [[nodiscard]] bool SqliteIdRangesServed();
  // Reads the VOREPL_ID and VOREPL_UPD of the rows lookup_range_ or lookup_
  // found into *rows, in blocks; at most `most` rows (the rest stay unread).
  // With `exactIds`, a row whose id reads as no integer (on SQLite a real
  // between two ids of a range) is read but not kept. Answers the rows
  // read.
  size_t ReadLookup(COdbcStatement& st, size_t most, bool exactIds,
                    std::vector<std::pair<int64_t, std::string>>* rows);
  // Reads the stored times of the dense runs of `ids` by lookup_range_ into
  // *found. Answers the ids left for the list: those in no run and those of
  // crowded runs (then ranges_crowded_ is set).
  std::vector<int32_t> ReadIdRanges(const std::vector<int32_t>& ids,
                                    std::vector<std::pair<int64_t, std::string>>* found);
  // Whether the lookups read dense runs of ids by ranges: PostgreSQL's
  // PgIdRangesPay, SQLite's SqliteIdRangesServed.
  bool id_ranges_ = false;
  OdbcRowBlock lookup_block_;
  // Whether the lookups read VOREPL_UPD as the server's text where it is the
  // driver's, with the driver's own in a third column for the other times.
  bool lookup_time_text_ = false;
  // Set by FindUpdateTimes when a range held more than its share of rows
  // besides the batch's: the batch's update then finds its rows by the list.
  bool ranges_crowded_ = false;
  std::vector<int32_t> sorted_ids_;
  SQLINTEGER range_bounds_[3] = {};  // low, high and the row limit, bound
  COdbcStatement lookup_range_;
  COdbcStatement update_range_;
  std::vector<std::string> arrays_text_;  // the bound arrays of one statement
  std::string id_array_;
  std::vector<int32_t> update_ids_;  // the ids of UpdateRows' batch
  std::string column_list_;  // the quoted columns of PrepareApply
  std::vector<std::string> targets_;  // each of them
  // SQLite: the columns of targets_ (the key and VOREPL_ID) that an update
  // leaves out where they keep their values, since setting the row's key
  // or an indexed column rewrites the row or its index entries. The rows
  // whose kept values change are updated by update_moved_, for
  // moved_rows_ rows.
  std::vector<size_t> kept_;
  COdbcStatement update_moved_;
  size_t moved_rows_ = 0;
  std::string assignments_;  // d.column = s.column, for each of them
  size_t values_rows_ = 1;   // rows of one multi-row INSERT
  std::vector<SQLINTEGER> ids_;
  std::vector<SQLINTEGER> row_ids_;  // the ids of an update's rows, bound
  COdbcStatement lookup_;
  COdbcStatement delete_;
  COdbcStatement insert_;
  COdbcStatement stage_;
  COdbcStatement stage_clear_;
  COdbcStatement update_;
  COdbcStatement tail_;
  // One row: the retry of a failed batch, and batches of one.
  COdbcStatement insert_one_;
  COdbcStatement update_one_;
  SQLINTEGER update_id_ = 0;
  COdbcStatement savepoint_[3];
  std::string staging_;  // quoted name of the staging table; empty until made
};

}  // namespace kestrum
