#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrum {

// The writing statements of a replicated table on SQLite. The SQLite ODBC
// driver compiles an INSERT, UPDATE or DELETE anew on every execution, but
// keeps a statement that begins with WITH compiled as it keeps a query; so
// each statement here begins with a WITH naming its rows of parameters
// (kestrum_v, columns c0, c1, ...) and writes from them. Names come quoted;
// every value is a parameter, row by row in the order given.
class SqliteDialect final {
 public:
  // The most parameters SQLite takes in one statement.
  static constexpr size_t kMaxParameters = 32766;

  // Rows of `width` parameters each that one statement takes: `wanted`,
  // fewer for a table so wide that they would pass kMaxParameters, at
  // least one.
  static size_t RowsPerStatement(size_t width, size_t wanted);

  // Inserts `rows` rows into `columns` (quoted) of `table`: one parameter
  // per column and row.
  static std::string InsertRows(const std::string& table, const std::vector<std::string>& columns, size_t rows);
  // Which rows an update sets, by its columns `kept` (indexes into the
  // columns): all of them, only those whose kept columns already hold the
  // new values (the kept columns are then left out of the SET), or only
  // the others.
  enum class UpdateScope { kAll, kKeptEqual, kKeptChanged };
  // Sets `columns` (quoted) of the row of `table` whose `idColumn` is the
  // row's last parameter, for `rows` rows of `scope`: per row one parameter
  // per column, then the id.
  static std::string UpdateRows(const std::string& table, const std::vector<std::string>& columns,
                                const std::string& idColumn, size_t rows, UpdateScope scope = UpdateScope::kAll,
                                const std::vector<size_t>& kept = {});
  // Deletes the rows of `table` whose `idColumn` is one of `ids` parameters.
  static std::string DeleteRows(const std::string& table, const std::string& idColumn, size_t ids);
  // Sets `idColumn` of the row of `table` found by `keyColumns` (quoted),
  // only where it is NULL or 0, for `rows` rows: per row one parameter per
  // key column, then the id. With `onlyKeysOfOneRow`, a key that finds
  // several such rows (or none) sets nothing, so that fewer rows change
  // than the statement has keys.
  static std::string SetRowIds(const std::string& table, const std::vector<std::string>& keyColumns,
                               const std::string& idColumn, size_t rows, bool onlyKeysOfOneRow);
  // The number of rows the last INSERT, UPDATE or DELETE of the connection
  // changed: the driver answers 0 to SQLRowCount after a statement that
  // begins with WITH.
  static constexpr const char* kChangedRows = "SELECT changes()";
  // The primary key columns of the table named by the parameter, in the
  // key's order.
  static constexpr const char* kPrimaryKey = "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk";
  // How an export reads a table's changed rows: the driver holds a query's
  // whole result from its execution on, so a large table is read in pages
  // continued by the row address; in (VOREPL_UPD, row address) order where
  // an index of VOREPL_UPD alone serves, as SQLite then reads the rows
  // through it and a send of a few rows stays a seek of it, else in row
  // address order, as a scan of the table gives them. A table without row
  // address (every name of it taken by a column) keeps the one query; so
  // does one whose index leading with VOREPL_UPD has more columns, runs
  // backwards, collates otherwise or is partial: pages in its order would
  // need a sort, and pages in another order a scan. A WITHOUT ROWID table
  // is paged by its primary key where its key is ascending, each key
  // column holds only integers or only texts without a zero byte (values
  // the driver reads back and binds again exactly), and SQLite reads a
  // later page by seeks, with no sort (KeySeekInPlan): in (VOREPL_UPD, key)
  // order where an index of VOREPL_UPD alone serves (kByUpdateKey), in key
  // order where no index leads with VOREPL_UPD (kByKey); else it keeps the
  // one query.
  enum class ExportPaging { kSingleQuery, kByRowAddress, kByUpdate, kByKey, kByUpdateKey };
  // The most rows of one page. The driver holds a page whole as text; a
  // few thousand rows cost little more time than one query of all.
  static constexpr size_t kExportPageRows = 5000;
  // The bytes of values a page is sized to hold: rows may be of any width,
  // and a page of wide ones would hold the table's blobs by the thousand.
  static constexpr size_t kExportPageBytes = 8 << 20;
  // Rows of the first page: how wide the rows are is known once some are
  // read, and one row is all that may be held before.
  static constexpr size_t kExportFirstPageRows = 1;
  // Rows of the page after a full one of `rows` rows holding `bytes` bytes
  // of values: as many rows of that page's mean width as kExportPageBytes
  // holds, at most eight times `rows` (a wider row may come) and
  // kExportPageRows, at least one.
  static size_t NextPageRows(size_t rows, size_t bytes);
  // One row: how many tables of the name the first two parameters give
  // (any case) the schemas hold; how many of those are rowid tables;
  // whether an index of the table (the third parameter) is of the column
  // the fourth names alone, plain, ascending and binary-collated; whether
  // any index of it (the fifth) leads with that column (the sixth); how
  // many of the tables of the name (the seventh) are WITHOUT ROWID tables.
  static constexpr const char* kExportPaging =
      "SELECT (SELECT COUNT(*) FROM pragma_table_list WHERE name = ? COLLATE NOCASE), "
      "(SELECT COUNT(*) FROM pragma_table_list WHERE name = ? COLLATE NOCASE AND type = 'table' AND wr = 0), "
      "EXISTS (SELECT 1 FROM pragma_index_list(?) l, pragma_index_xinfo(l.name) x WHERE l.partial = 0 "
      "AND x.seqno = 0 AND x.name = ? COLLATE NOCASE AND x.\"desc\" = 0 AND x.coll = 'BINARY' "
      "AND (SELECT COUNT(*) FROM pragma_index_xinfo(l.name) WHERE key = 1) = 1), "
      "EXISTS (SELECT 1 FROM pragma_index_list(?) l, pragma_index_xinfo(l.name) x "
      "WHERE x.seqno = 0 AND x.name = ? COLLATE NOCASE), "
      "(SELECT COUNT(*) FROM pragma_table_list WHERE name = ? COLLATE NOCASE AND type = 'table' AND wr = 1)";
  // The primary key columns of the WITHOUT ROWID table named by the
  // parameter, in the key's order, each with 1 where it runs backwards.
  static constexpr const char* kKeyColumns =
      "SELECT x.name, x.\"desc\" FROM pragma_index_list(?) l, pragma_index_xinfo(l.name) x "
      "WHERE l.origin = 'pk' AND x.key = 1 ORDER BY x.seqno";
  // One row: the rows of `table`, then for each of `keyColumns` (quoted)
  // how many of its values are integers, and how many texts without a
  // zero byte.
  static std::string KeyValueTypes(const std::string& table, const std::vector<std::string>& keyColumns);
  // A page of at most `rows` changed rows of the WITHOUT ROWID `table`:
  // `columns` (quoted), then its key `keyColumns` (quoted) again. `upd` is
  // the quoted VOREPL_UPD, at `updAt` (from 1) among `columns`. The first
  // page binds the since-time; a later one continues after the last row
  // read: kByKey, in key order, binds the since-time, then that row's key,
  // a parameter per key column; kByUpdateKey, in (VOREPL_UPD, key) order,
  // binds that key three times and reads the row's own VOREPL_UPD from the
  // table, as kByUpdate does.
  static std::string ChangedRowsPageByKey(const std::string& table, const std::vector<std::string>& columns,
                                          const std::vector<std::string>& keyColumns, const std::string& upd,
                                          size_t updAt, ExportPaging paging, bool first, size_t rows);
  // Whether `plan`, the details of EXPLAIN QUERY PLAN of a later page of
  // ChangedRowsPageByKey, reads by seeks of the whole key `keyNames` and of
  // `updName` (as the catalogue spells them) and sorts nothing: else each
  // page would scan or sort what is left of the table.
  static bool KeySeekInPlan(const std::string& plan, const std::vector<std::string>& keyNames,
                            const std::string& updName, ExportPaging paging);
  // A page of at most `rows` changed rows of `table`: `columns` (quoted)
  // and the row address `rowAddress` as one column more.
  // `upd` is the quoted VOREPL_UPD, at `updAt` (from 1) among `columns`.
  // The first page binds the since-time; the later ones continue after the
  // row address of the last row read: kByRowAddress binds the since-time,
  // then that address; kByUpdate binds the address three times and reads
  // the row's own VOREPL_UPD from the table, so that the stored value,
  // whatever its type, is compared as stored.
  static std::string ChangedRowsPage(const std::string& table, const std::vector<std::string>& columns,
                                     const std::string& rowAddress, const std::string& upd, size_t updAt,
                                     ExportPaging paging, bool first, size_t rows);
  // The `idColumn` and `updColumn` (quoted) of at most as many rows of
  // `table` as the third parameter says whose id lies between the first
  // two, as one range of the id's index.
  static std::string IdRange(const std::string& table, const std::string& idColumn, const std::string& updColumn);
  // One row, 1 when IdRange reads, by a seek of an index, every row that a
  // list of the same ids (IN) would, else 0. The id column must have
  // INTEGER affinity, so that the bound ids meet stored integers as numbers
  // in both (not as texts: a text compares above every number), and an
  // index must lead with it, whole, ascending and binary-collated. A range
  // also meets a real stored between two ids, which no list finds: the
  // reader keeps only ids read as integers. A name in two schemas leaves
  // unsure which table the pragmas read. Parameters: the table's name
  // twice, the id column's name, the table's name, the id column's name.
  static constexpr const char* kIdRangesServed =
      "SELECT (SELECT COUNT(*) FROM pragma_table_list WHERE name = ? COLLATE NOCASE) = 1 "
      "AND EXISTS (SELECT 1 FROM pragma_table_xinfo(?) WHERE name = ? COLLATE NOCASE "
      "AND instr(upper(type), 'INT') > 0) "
      "AND EXISTS (SELECT 1 FROM pragma_index_list(?) l, pragma_index_xinfo(l.name) x WHERE l.partial = 0 "
      "AND x.seqno = 0 AND x.name = ? COLLATE NOCASE AND x.\"desc\" = 0 AND x.coll = 'BINARY')";
  // One row, 1 when an update may leave a table's kept columns out of its
  // SET (UpdateScope::kKeptEqual), else 0. A trigger may name those columns
  // (UPDATE OF) and a foreign key acts on its columns being assigned, so
  // either makes the full statement the one whose effects the table's
  // owner expects; the split into kept-equal and kept-changed rows counts
  // rows by id, so the id must be unique. Parameters: the table's name five
  // times, then the name of its id column.
  static constexpr const char* kQuickUpdateAllowed =
      "SELECT NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE) "
      "AND NOT EXISTS (SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE) "
      "AND NOT EXISTS (SELECT 1 FROM pragma_foreign_key_list(?)) "
      "AND NOT EXISTS (SELECT 1 FROM sqlite_master s, pragma_foreign_key_list(s.name) f "
      "WHERE s.type = 'table' AND f.\"table\" = ? COLLATE NOCASE) "
      "AND EXISTS (SELECT 1 FROM pragma_index_list(?) l WHERE l.\"unique\" = 1 AND l.partial = 0 "
      "AND (SELECT COUNT(*) FROM pragma_index_info(l.name)) = 1 "
      "AND (SELECT name FROM pragma_index_info(l.name)) = ? COLLATE NOCASE)";
};

}  // namespace kestrum
