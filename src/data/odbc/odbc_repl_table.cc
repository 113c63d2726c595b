#include "data/odbc/odbc_repl_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "data/date_time_value.h"
#include "data/exchange_file_writer.h"
#include "data/id_runs.h"
#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_row_block.h"
#include "data/odbc/odbc_row_key.h"
#include "data/odbc/sql_exception.h"
#include "data/odbc/sqlite_dialect.h"
#include "data/pg_id_sequence.h"
#include "data/repl_columns.h"
#include "data/sqlite_id_stretch.h"
#include "data/table_list.h"

namespace kestrum {

namespace {

// How VOREPL_UPD texts are written by the drivers and read when an incoming
// row meets a stored one.
constexpr char kTimeFormat[] = "YYYY-MM-DD HH:mm:ss";

// Rows of one multi-row INSERT, parameters of one statement at most, and
// ids of one IN list.
constexpr size_t kValuesRows = 100;
constexpr size_t kMaxParameters = 4000;
constexpr size_t kIdChunk = 500;
// Rows of one writing statement on SQLite, whose limit of parameters is
// far above kMaxParameters.
constexpr size_t kSqliteRows = 100;
// SQLite: rows given ids by one SetRowIds, and by one of its statements.
// Setting ids, unlike inserting or updating, gains up to a few thousand
// rows a statement.
constexpr size_t kSqliteIdBatchRows = 5000;
constexpr size_t kSqliteIdRows = 5000;

// The savepoint of a batch: set, returned to, released.
constexpr const char* kSavepointSql[] = {"SAVEPOINT kestrum_apply", "ROLLBACK TO SAVEPOINT kestrum_apply",
                                         "RELEASE SAVEPOINT kestrum_apply"};

// Binds `value` (nullopt: NULL) as parameter `index`: raw bytes for a
// binary column, else character data of its length.
void BindValue(COdbcStatement& st, int index, const ExchangeValue& value, bool binary) {
  const int type = binary ? SQL_LONGVARBINARY : SQL_CHAR;
  if (!value) {
    st.BindParameter(index, type, nullptr, 0, 0, SQL_PARAM_INPUT);
  } else {
    st.BindParameter(index, type, value->data(), static_cast<int>(value->size()), 0, SQL_PARAM_INPUT);
  }
}

Status Fault(const CSQLException& e) { return DatabaseFault(e.Message()); }

// PostgreSQL: rows given ids by one statement. The keys and ids travel as
// arrays, one parameter each, so a batch costs one round trip whatever
// its size; its size only bounds the memory of one statement.
constexpr size_t kPgIdBatchRows = 20000;

// PostgreSQL: the cursor of an export, and the rows read from it at a time.
constexpr char kExportCursor[] = "kestrum_export";
constexpr int kExportFetchRows = 5000;
// PostgreSQL: the ids read at a time by CollectIds.
constexpr size_t kIdBlockRows = 5000;
// The bounds of a column's buffer in a block of the export, and of a
// block's buffers together: a wide table gets fewer rows a block. A block
// small enough to stay in the processor's cache between the driver's
// writing it and ours reading it costs a tenth less than one of 8 MiB.
constexpr SQLULEN kBlockMinWidth = 64;
constexpr SQLULEN kBlockMaxWidth = 4096;
constexpr size_t kBlockBytes = 512 << 10;
// PostgreSQL: the rows of a lookup read at a time, and the buffers of its
// id and stored time (a time's text takes 32 bytes at most).
constexpr size_t kLookupBlockRows = 1000;
constexpr size_t kLookupIdWidth = 32;
constexpr size_t kLookupTimeWidth = 64;

// Appends `value` to the array literal `text` as one quoted element: the
// hex form of bytea for a binary value, else the text, escaped.
void AppendArrayElement(std::string_view value, bool binary, std::string* text) {
  static const char kHex[] = "0123456789abcdef";
  *text += '"';
  if (binary) {
    // The backslash of the hex form, escaped for the array.
    *text += "\\\\x";
    for (unsigned char b : value) {
      *text += kHex[b >> 4];
      *text += kHex[b & 15];
    }
  } else {
    for (char ch : value) {
      if (ch == '"' || ch == '\\') *text += '\\';
      *text += ch;
    }
  }
  *text += '"';
}

}  // namespace

COdbcReplTable::COdbcReplTable(COdbcDatabase& database, ReplTransactions& transactions, ReplStatistics& statistics)
    : CReplTable(transactions, statistics), database_(database) {
  for (COdbcStatement* st : AllStatements()) st->Attach(&database_, true);
}

COdbcReplTable::~COdbcReplTable() { CloseTable(); }

std::vector<COdbcStatement*> COdbcReplTable::AllStatements() {
  return {&query_,  &command_, &set_ids_,    &set_ids_tail_, &set_id_one_, &changes_,    &lookup_,       &delete_,       &insert_,       &stage_,
          &stage_clear_, &update_, &tail_, &lookup_range_, &update_range_, &insert_one_, &update_one_, &update_moved_, &savepoint_[0], &savepoint_[1],
          &savepoint_[2]};
}

void COdbcReplTable::CloseTable() {
  CloseExportCursor();
  UnbindBlock();
  query_.Close();
  EndExportTransaction(false);
  DropStaging();
  arrays_ = false;
  id_ranges_ = false;
  ranges_crowded_ = false;
  lookup_time_text_ = false;
  arrays_text_.clear();
  for (COdbcStatement* st : AllStatements()) st->Close();
  set_ids_rows_ = 0;
  set_ids_tail_rows_ = 0;
  moved_rows_ = 0;
  one_statement_counted_ = false;
  export_twins_.clear();
  table_.reset();
  binary_.clear();
}

Result<const OdbcTableInfo*> COdbcReplTable::Resolve(const std::string& name) {
  if (table_ && SameNameAnyCase(table_->name(), name)) return &*table_;
  table_.reset();
  Result<OdbcTableInfo> info = OdbcTableInfo::Resolve(database_, name);
  if (!info.ok()) return info.status();
  id_column_ = info->SqlColumn(kReplIdColumn);
  upd_column_ = info->SqlColumn(kReplUpdColumn);
  if (id_column_.empty() || upd_column_.empty())
    return Status::Error("table " + info->name() + " has no column " +
                         (id_column_.empty() ? kReplIdColumn : kReplUpdColumn));
  table_ = std::move(*info);
  return &*table_;
}

std::string COdbcReplTable::WithoutId() const { return WithoutIdCondition(id_column_); }

Status COdbcReplTable::CollectIds(const std::string& name, CIdSet* ids) {
  try {
    Result<const OdbcTableInfo*> table = Resolve(name);
    if (!table.ok()) return table.status();
    query_.Prepare("SELECT " + id_column_ + " FROM " + table_->sql_name() + " WHERE " + id_column_ + " IS NOT NULL",
                   COdbcStatement::kDriverDefault);
    if (database_.IsPostgres() && CollectIdBlocks(ids)) return Status::Ok();
    SQLINTEGER id = 0;
    query_.BindColumn(0, SQL_C_SLONG, &id, sizeof id);
    query_.Execute();
    // The set refuses 0: it marks a row that has no id yet.
    while (query_.Fetch(false)) ids->Add(id);
    query_.Close();
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

bool COdbcReplTable::CollectIdBlocks(CIdSet* ids) {
  // Bound for blocks of rows: one driver call per block, not per id.
  const SQLHSTMT h = query_.Handle();
  std::vector<SQLINTEGER> values(kIdBlockRows);
  std::vector<SQLLEN> lengths(kIdBlockRows);
  std::vector<SQLUSMALLINT> status(kIdBlockRows);
  SQLULEN fetched = 0;
  auto unbind = [h] {
    SQLFreeStmt(h, SQL_UNBIND);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  };
  SQLULEN granted = 0;
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kIdBlockRows), 0)) ||
      !SQL_SUCCEEDED(SQLGetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr)) || granted != kIdBlockRows ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0)) ||
      !SQL_SUCCEEDED(SQLBindCol(h, 1, SQL_C_SLONG, values.data(), sizeof(SQLINTEGER), lengths.data()))) {
    unbind();
    return false;
  }
  try {
    query_.Execute();
    for (;;) {
      const SQLRETURN rc = SQLFetch(h);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) query_.ReportError();
      for (SQLULEN r = 0; r < fetched; ++r) {
        // A value that does not convert fails the read, as it does row by row.
        if (status[r] == SQL_ROW_ERROR) query_.ReportError();
        // The set refuses 0: it marks a row that has no id yet.
        if (lengths[r] != SQL_NULL_DATA) ids->Add(values[r]);
      }
    }
  } catch (...) {
    unbind();
    query_.Close();
    throw;
  }
  unbind();
  query_.Close();
  return true;
}

std::optional<std::string> COdbcReplTable::CountRowsWithoutId() {
  query_.ExecDirect("SELECT COUNT(*) FROM " + table_->sql_name() + " WHERE " + WithoutId(),
                    COdbcStatement::kDriverDefault);
  query_.Fetch(true);
  std::optional<std::string> count;
  if (const char* value = query_.GetValue(0)) count = value;
  query_.Close();
  return count;
}

Result<std::vector<ReplRowKey>> COdbcReplTable::FindRowsWithoutId(const std::string& name) {
  try {
    Result<const OdbcTableInfo*> table = Resolve(name);
    if (!table.ok()) return table.status();
    // Most exports find every row with an id: one count settles it, without
    // asking the catalogue for a key.
    const std::optional<std::string> count = CountRowsWithoutId();
    if (count && *count == "0") return std::vector<ReplRowKey>();
    Result<std::vector<std::string>> key = FindRowKey(database_, *table_);
    if (!key.ok()) return key.status();
    key_list_.clear();
    key_columns_.clear();
    key_names_ = *key;
    std::string keyMatch;
    for (size_t i = 0; i < key->size(); ++i) {
      key_columns_.push_back(table_->Quote((*key)[i]));
      key_list_ += (i ? ", " : "") + table_->Quote((*key)[i]);
      keyMatch += table_->Quote((*key)[i]) + " = ? AND ";
    }
    std::vector<ReplRowKey> rows;
    query_.Prepare("SELECT " + key_list_ + " FROM " + table_->sql_name() + " WHERE " + WithoutId(),
                   COdbcStatement::kDriverDefault);
    query_.Execute();
    // PostgreSQL: read in blocks; a key too long for its buffer reads them
    // all again value by value.
    if (database_.IsPostgres() && BindQueryBlock(std::numeric_limits<size_t>::max())) {
      bool again = false;
      std::string missing;
      for (long n = block_.Fetch(); n != 0 && !again && missing.empty(); n = block_.Fetch()) {
        if (n < 0) {
          try {
            query_.ReportError();
          } catch (...) {
            block_.Unbind();
            throw;
          }
        }
        again = block_.Truncated();
        for (long r = 0; r < n && !again && missing.empty(); ++r) {
          ReplRowKey row;
          for (size_t c = 0; c < key->size(); ++c) {
            const std::optional<std::string_view> v = block_.Value(static_cast<size_t>(r), c);
            if (!v) {
              missing = (*key)[c];
              break;
            }
            row.values.push_back({std::string(*v), block_binary_[c]});
          }
          rows.push_back(std::move(row));
        }
      }
      block_.Unbind();
      if (!missing.empty())
        return Status::Error("a row of table " + table_->name() + " has no value in its key column " + missing +
                             ", so it cannot be given an id");
      if (again) {
        rows.clear();
        query_.Execute();
      } else {
        query_.Fetch(false);  // past the end: the loop below reads nothing
      }
    }
    while (!query_.IsEnd() && query_.Fetch(true)) {
      ReplRowKey row;
      for (size_t c = 0; c < key->size(); ++c) {
        const char* v = query_.GetValue(static_cast<int>(c));
        if (v == nullptr)
          return Status::Error("a row of table " + table_->name() + " has no value in its key column " + (*key)[c] +
                               ", so it cannot be given an id");
        row.values.push_back({std::string(v, query_.GetLength(static_cast<int>(c))),
                              IsBinaryType(query_.GetColumnType(static_cast<int>(c)))});
      }
      rows.push_back(std::move(row));
    }
    query_.Close();
    // Prepared when the first row gets its id, inside the transaction.
    command_.Close();
    set_ids_.Close();
    set_ids_tail_.Close();
    set_id_one_.Close();
    changes_.Close();
    sqlite_ = database_.IsSqlite();
    sqlite_unique_key_ = sqlite_ && IsSqliteUniqueKey(key_names_);
    set_ids_rows_ = 0;
    set_ids_tail_rows_ = 0;
    set_id_sql_ = "UPDATE " + table_->sql_name() + " SET " + id_column_ + " = ? WHERE " + keyMatch + WithoutId();
    return rows;
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

Result<std::optional<size_t>> COdbcReplTable::SqliteCountRowsForOneStatement(const std::string& name) {
  try {
    // A table that cannot be resolved is refused by the key road, in its
    // own words.
    Result<const OdbcTableInfo*> table = Resolve(name);
    if (!table.ok()) return std::optional<size_t>();
    const SqliteLayout layout = ReadSqliteLayout();
    if (layout.address == nullptr) return std::optional<size_t>();
    const std::string address = layout.address;
    // Most exports find every row with an id: the count settles it, without
    // asking the catalogue for a key.
    // An index that serves ranges of ids also counts and seeks the rows
    // without one.
    const bool byIndex = SqliteIdRangesServed();
    query_.ExecDirect(SqliteIdStretch::Span(table_->sql_name(), id_column_, address, byIndex),
                      COdbcStatement::kDriverDefault);
    query_.Fetch(true);
    auto number = [this](int column) {
      std::optional<int64_t> n;
      const char* text = query_.GetValue(column);
      int64_t value = 0;
      if (text != nullptr) {
        const char* end = text + std::strlen(text);
        if (auto [at, ec] = std::from_chars(text, end, value); ec == std::errc() && at == end) n = value;
      }
      return n;
    };
    const std::optional<int64_t> count = number(0), low = number(1), high = number(2);
    query_.Close();
    if (count && *count == 0) return std::optional<size_t>(0);
    if (!count || !low || !high) return std::optional<size_t>();
    // Side by side, as rows added together are; any other layout would need
    // each row's rank, which costs more than the keys' road.
    if (static_cast<uint64_t>(*high) - static_cast<uint64_t>(*low) != static_cast<uint64_t>(*count) - 1)
      return std::optional<size_t>();
    // Only rows the key road would accept, so that the one statement
    // never gives an id where the key road refuses the table.
    Result<std::vector<std::string>> key = FindRowKey(database_, *table_);
    if (!key.ok() || !IsSqliteUniqueKey(*key)) return std::optional<size_t>();
    std::vector<std::string> keyColumns;
    for (const std::string& column : *key) keyColumns.push_back(table_->Quote(column));
    query_.ExecDirect(SqliteIdStretch::AnyKeyNull(table_->sql_name(), id_column_, keyColumns),
                      COdbcStatement::kDriverDefault);
    query_.Fetch(true);
    const std::optional<int64_t> anyNull = number(0);
    query_.Close();
    if (!anyNull || *anyNull != 0) return std::optional<size_t>();
    give_bounds_[0] = *low;
    give_bounds_[1] = *high;
    give_ids_sql_ = SqliteIdStretch::Give(table_->sql_name(), id_column_, address);
    return std::optional<size_t>(static_cast<size_t>(*count));
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

Result<bool> COdbcReplTable::SqliteGiveIdsInOneStatement(int32_t first, size_t count) {
  if (give_ids_sql_.empty()) return false;
  try {
    command_.Prepare(give_ids_sql_, COdbcStatement::kDriverDefault);
    give_ids_sql_.clear();
    give_first_ = first;
    give_step_ = static_cast<SQLINTEGER>(kIdCounterStep);
    command_.BindParameter(0, SQL_INTEGER, &give_first_, 0, 0, SQL_PARAM_INPUT);
    command_.BindParameter(1, SQL_BIGINT, &give_bounds_[0], 0, 0, SQL_PARAM_INPUT);
    command_.BindParameter(2, SQL_INTEGER, &give_step_, 0, 0, SQL_PARAM_INPUT);
    command_.BindParameter(3, SQL_BIGINT, &give_bounds_[0], 0, 0, SQL_PARAM_INPUT);
    command_.BindParameter(4, SQL_BIGINT, &give_bounds_[1], 0, 0, SQL_PARAM_INPUT);
    command_.Execute();
    // Fewer rows than counted: some were given an id or deleted meanwhile.
    // More cannot be, as the stretch holds no more rows.
    const long changed = command_.RowCount();
    command_.Close();
    return changed == static_cast<long>(count);
  } catch (const CSQLException& e) {
    command_.Close();
    return Fault(e);
  }
}

Status COdbcReplTable::SetRowId(const ReplRowKey& row, int32_t id) {
  try {
    if (sqlite_) {
      // One row of the batch statement, which the driver keeps compiled.
      if (set_id_one_.Text().empty())
        set_id_one_.Prepare(SqliteDialect::SetRowIds(table_->sql_name(), key_columns_, id_column_, 1, false),
                            COdbcStatement::kDriverDefault);
      new_id_ = id;
      int at = 0;
      for (const ReplRowKey::Value& v : row.values)
        set_id_one_.BindParameter(at++, v.binary ? SQL_LONGVARBINARY : SQL_CHAR, v.bytes.data(),
                                  static_cast<int>(v.bytes.size()), 0, SQL_PARAM_INPUT);
      set_id_one_.BindParameter(at, SQL_INTEGER, &new_id_, 0, 0, SQL_PARAM_INPUT);
      set_id_one_.Execute();
      if (SqliteChangedRows() > 1)
        return Status::Error("the key of table " + table_->name() + " (" + key_list_ + ") matches several rows");
      return Status::Ok();
    }
    if (command_.Text().empty()) command_.Prepare(set_id_sql_, COdbcStatement::kDriverDefault);
    new_id_ = id;
    command_.BindParameter(0, SQL_INTEGER, &new_id_, 0, 0, SQL_PARAM_INPUT);
    for (size_t c = 0; c < row.values.size(); ++c) {
      const ReplRowKey::Value& v = row.values[c];
      command_.BindParameter(static_cast<int>(c) + 1, v.binary ? SQL_LONGVARBINARY : SQL_CHAR, v.bytes.data(),
                             static_cast<int>(v.bytes.size()), 0, SQL_PARAM_INPUT);
    }
    command_.Execute();
    // A row deleted or given an id meanwhile matches nothing; a key that
    // matches several rows is no key.
    if (command_.RowCount() > 1)
      return Status::Error("the key of table " + table_->name() + " (" + key_list_ + ") matches several rows");
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

size_t COdbcReplTable::IdBatchRows() const {
  if (database_.IsPostgres()) return kPgIdBatchRows;
  return database_.IsSqlite() ? kSqliteIdBatchRows : kIdBatchRows;
}

Result<std::optional<size_t>> COdbcReplTable::CountRowsForOneStatement(const std::string& name) {
  give_ids_sql_.clear();
  if (database_.IsPostgres()) return PgCountRowsForOneStatement(name);
  if (database_.IsSqlite()) return SqliteCountRowsForOneStatement(name);
  return CReplTable::CountRowsForOneStatement(name);
}

Result<bool> COdbcReplTable::GiveIdsInOneStatement(int32_t first, size_t count) {
  if (database_.IsPostgres()) return PgGiveIdsInOneStatement(first, count);
  if (database_.IsSqlite()) return SqliteGiveIdsInOneStatement(first, count);
  return CReplTable::GiveIdsInOneStatement(first, count);
}

Result<std::optional<size_t>> COdbcReplTable::PgCountRowsForOneStatement(const std::string& name) {
  one_statement_counted_ = false;
  try {
    Result<const OdbcTableInfo*> table = Resolve(name);
    if (!table.ok()) return table.status();
    const std::optional<std::string> count = CountRowsWithoutId();
    if (!count) return std::optional<size_t>();
    size_t rows = 0;
    const std::from_chars_result read = std::from_chars(count->data(), count->data() + count->size(), rows);
    if (read.ec != std::errc() || read.ptr != count->data() + count->size()) return std::optional<size_t>();
    if (rows == 0) return std::optional<size_t>(0);
    // The key road reads the rows of a primary key, which the server keeps
    // unique and never NULL, on a table whose rows are its own.
    query_.Prepare(PgIdSequence::Eligible(true, false),
                   COdbcStatement::kDriverDefault);
    const std::string& sqlName = table_->sql_name();
    const std::string& idName = table_->columns()[table_->FindColumn(kReplIdColumn)].name;
    query_.BindParameter(0, SQL_LONGVARCHAR, sqlName.data(), static_cast<int>(sqlName.size()), 0, SQL_PARAM_INPUT);
    query_.BindParameter(1, SQL_LONGVARCHAR, idName.data(), static_cast<int>(idName.size()), 0, SQL_PARAM_INPUT);
    query_.Execute();
    const bool eligible = query_.Fetch(true) && query_.GetValue(0) != nullptr && query_.GetValue(0)[0] == '1';
    query_.Close();
    if (!eligible) return std::optional<size_t>();
    one_statement_counted_ = true;
    return std::optional<size_t>(rows);
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

Result<bool> COdbcReplTable::PgGiveIdsInOneStatement(int32_t first, size_t count) {
  if (!one_statement_counted_ || !table_) return false;
  one_statement_counted_ = false;
  try {
    command_.ExecDirect(PgIdSequence::DropIfLeft(), COdbcStatement::kDriverDefault);
    command_.ExecDirect(PgIdSequence::Create(count), COdbcStatement::kDriverDefault);
    command_.Prepare(PgIdSequence::Give(table_->sql_name(), id_column_, false),
                     COdbcStatement::kDriverDefault);
    one_statement_first_ = first;
    command_.BindParameter(0, SQL_INTEGER, &one_statement_first_, 0, 0, SQL_PARAM_INPUT);
    command_.Execute();
    const long changed = command_.RowCount();
    command_.ExecDirect(PgIdSequence::Drop(), COdbcStatement::kDriverDefault);
    command_.Close();
    return changed == static_cast<long>(count);
  } catch (const CSQLException& e) {
    command_.Close();
    return Fault(e);
  }
}

Status COdbcReplTable::SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) {
  try {
    if (rows.empty()) return Status::Ok();
    // A key that matches several rows without id is read once for each of
    // them: in one statement those rows would all take one of their ids,
    // and the count of changed rows would not tell.
    std::unordered_set<std::string> keys;
    for (const ReplRowKey& row : rows) {
      std::string key;
      for (const ReplRowKey::Value& v : row.values) key.append(std::to_string(v.bytes.size())).append(":").append(v.bytes);
      if (!keys.insert(std::move(key)).second)
        return Status::Error("the key of table " + table_->name() + " (" + key_list_ + ") matches several rows");
    }
    if (database_.IsPostgres()) return SetRowIdsByArrays(rows, ids);
    if (sqlite_) return SqliteSetRowIds(rows, ids);
    if (set_ids_rows_ != rows.size()) {
      std::string match;
      for (size_t c = 0; c < key_columns_.size(); ++c) match += (c ? " AND " : "") + key_columns_[c] + " = ?";
      // One CASE picks each row's id by its key; the WHERE lets the
      // database find the rows by the key's index. A single key column is
      // matched by IN, several by one condition per row.
      std::string cases, where;
      for (size_t r = 0; r < rows.size(); ++r) {
        cases += " WHEN " + match + " THEN ?";
        if (key_columns_.size() == 1) {
          where += r ? ", ?" : "?";
        } else {
          where += (r ? " OR (" : "(") + match + ")";
        }
      }
      if (key_columns_.size() == 1) where = key_columns_[0] + " IN (" + where + ")";
      set_ids_.Prepare("UPDATE " + table_->sql_name() + " SET " + id_column_ + " = CASE" + cases + " ELSE " +
                           id_column_ + " END WHERE (" + where + ") AND " + WithoutId(),
                       COdbcStatement::kDriverDefault);
      set_ids_rows_ = rows.size();
    }
    new_ids_.assign(ids.begin(), ids.end());
    auto bindKey = [&](int at, const ReplRowKey& row) {
      for (const ReplRowKey::Value& v : row.values)
        set_ids_.BindParameter(at++, v.binary ? SQL_LONGVARBINARY : SQL_CHAR, v.bytes.data(),
                               static_cast<int>(v.bytes.size()), 0, SQL_PARAM_INPUT);
      return at;
    };
    int at = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      at = bindKey(at, rows[r]);
      set_ids_.BindParameter(at++, SQL_INTEGER, &new_ids_[r], 0, 0, SQL_PARAM_INPUT);
    }
    for (const ReplRowKey& row : rows) at = bindKey(at, row);
    set_ids_.Execute();
    // Rows deleted or given an id meanwhile match nothing; more rows than
    // keys means some key is no key.
    if (set_ids_.RowCount() > static_cast<long>(rows.size()))
      return Status::Error("the key of table " + table_->name() + " (" + key_list_ + ") matches several rows");
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

Status COdbcReplTable::SqliteSetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) {
  // Each row finds its key and id among the values by the key's index.
  const size_t keys = key_columns_.size();
  const size_t per = SqliteDialect::RowsPerStatement(keys + 1, kSqliteIdRows);
  new_ids_.assign(ids.begin(), ids.end());
  for (size_t at = 0; at < rows.size(); at += per) {
    const size_t n = std::min(per, rows.size() - at);
    COdbcStatement& st = n == per ? set_ids_ : set_ids_tail_;
    size_t& prepared = n == per ? set_ids_rows_ : set_ids_tail_rows_;
    if (prepared != n) {
      st.Prepare(SqliteDialect::SetRowIds(table_->sql_name(), key_columns_, id_column_, n, !sqlite_unique_key_),
                 COdbcStatement::kDriverDefault);
      prepared = n;
    }
    // From the last parameter back, as InsertChunks binds.
    for (size_t r = n; r-- > 0;) {
      const int first = static_cast<int>(r * (keys + 1));
      st.BindParameter(first + static_cast<int>(keys), SQL_INTEGER, &new_ids_[at + r], 0, 0, SQL_PARAM_INPUT);
      const std::vector<ReplRowKey::Value>& values = rows[at + r].values;
      for (size_t c = keys; c-- > 0;)
        st.BindParameter(first + static_cast<int>(c), values[c].binary ? SQL_LONGVARBINARY : SQL_CHAR,
                         values[c].bytes.data(), static_cast<int>(values[c].bytes.size()), 0, SQL_PARAM_INPUT);
    }
    st.Execute();
    // A primary key or the row address finds one row at most: fewer
    // changed are rows deleted or given an id meanwhile. Any other key took exactly its row, or
    // some key found several rows or none: the base then gives the batch's
    // ids row by row, which tells the two apart.
    const long changed = SqliteChangedRows();
    if (sqlite_unique_key_ ? changed > static_cast<long>(n) : changed != static_cast<long>(n))
      return Status::Error("a key of table " + table_->name() + " (" + key_list_ +
                           ") does not find exactly one row without id");
  }
  return Status::Ok();
}

long COdbcReplTable::SqliteChangedRows() {
  if (changes_.Text().empty()) changes_.Prepare(SqliteDialect::kChangedRows, COdbcStatement::kDriverDefault);
  changes_.Execute();
  changes_.Fetch(true);
  const char* value = changes_.GetValue(0);
  const long changed = value != nullptr ? std::strtol(value, nullptr, 10) : -1;
  changes_.CloseCursor();
  return changed;
}

bool COdbcReplTable::IsSqliteUniqueKey(const std::vector<std::string>& columns) {
  // The row address, unless a column of its name hides it.
  if (columns.size() == 1 && SameNameAnyCase(columns[0], "_ROWID_") && table_->FindColumn("_ROWID_") < 0)
    return true;
  const std::string& table = table_->name();
  query_.Prepare(SqliteDialect::kPrimaryKey, COdbcStatement::kDriverDefault);
  query_.BindParameter(0, SQL_CHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  std::vector<std::string> primary;
  while (query_.Fetch(true))
    if (const char* name = query_.GetValue(0)) primary.push_back(name);
  query_.Close();
  return primary.size() == columns.size() &&
         std::equal(primary.begin(), primary.end(), columns.begin(),
                    [](const std::string& a, const std::string& b) { return SameNameAnyCase(a, b); });
}

bool COdbcReplTable::SqliteQuickUpdateAllowed() {
  const std::string& table = table_->name();
  const OdbcTableInfo::Column& id = table_->columns()[table_->FindColumn(kReplIdColumn)];
  query_.Prepare(SqliteDialect::kQuickUpdateAllowed, COdbcStatement::kDriverDefault);
  for (int p = 0; p < 5; ++p)
    query_.BindParameter(p, SQL_CHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  query_.BindParameter(5, SQL_CHAR, id.name.data(), static_cast<int>(id.name.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  query_.Fetch(true);
  const char* allowed = query_.GetValue(0);
  const bool quick = allowed != nullptr && std::string_view(allowed) == "1";
  query_.Close();
  return quick;
}

Status COdbcReplTable::SetRowIdsByArrays(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) {
  if (set_ids_.Text().empty()) {
    const std::unordered_map<std::string, PgColumnType> types = PgColumnTypes();
    // The keys are cast to their columns' own types, and each key column is
    // matched again against its array alone, so that the server finds the
    // batch's rows by the key's index rather than reading the whole table
    // into a hash for every batch.
    std::string arrays, aliases, match, any;
    for (size_t c = 0; c < key_names_.size(); ++c) {
      auto type = types.find(key_names_[c]);
      if (type == types.end())
        return DatabaseFault("the type of the key column " + key_names_[c] + " of table " + table_->name() +
                             " cannot be read from the catalogue");
      const std::string alias = "u.c" + std::to_string(c);
      arrays += "CAST(? AS " + type->second.name + "[]), ";
      aliases += "c" + std::to_string(c) + ", ";
      match += "d." + key_columns_[c] + " = " + alias + " AND ";
      any += "d." + key_columns_[c] + " = ANY (CAST(? AS " + type->second.name + "[])) AND ";
    }
    set_ids_.Prepare("UPDATE " + table_->sql_name() + " AS d SET " + id_column_ + " = u.id FROM unnest(" + arrays +
                         "CAST(? AS integer[])) AS u(" + aliases + "id) WHERE " + match + any +
                         WithoutIdCondition("d." + id_column_),
                     COdbcStatement::kDriverDefault);
  }
  key_arrays_.assign(key_names_.size() + 1, "{");
  for (size_t c = 0; c < key_names_.size(); ++c) {
    std::string& text = key_arrays_[c];
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r) text += ',';
      const ReplRowKey::Value& v = rows[r].values[c];
      AppendArrayElement(v.bytes, v.binary, &text);
    }
  }
  std::string& idText = key_arrays_.back();
  for (size_t r = 0; r < ids.size(); ++r) {
    if (r) idText += ',';
    idText += std::to_string(ids[r]);
  }
  // The key arrays, the id array, then the key arrays again.
  const size_t keyCount = key_names_.size();
  for (size_t c = 0; c < key_arrays_.size(); ++c) key_arrays_[c] += '}';
  for (size_t p = 0; p < key_arrays_.size() + keyCount; ++p) {
    const std::string& text = key_arrays_[p < key_arrays_.size() ? p : p - key_arrays_.size()];
    set_ids_.BindParameter(static_cast<int>(p), SQL_LONGVARCHAR, text.data(), static_cast<int>(text.size()), 0,
                           SQL_PARAM_INPUT);
  }
  set_ids_.Execute();
  // Rows deleted or given an id meanwhile match nothing; more rows than
  // keys means some key is no key.
  if (set_ids_.RowCount() > static_cast<long>(rows.size()))
    return Status::Error("the key of table " + table_->name() + " (" + key_list_ + ") matches several rows");
  return Status::Ok();
}

std::string COdbcReplTable::PgExportList(const std::vector<const OdbcTableInfo::Column*>& columns,
                                         const std::vector<std::string>& quoted) {
  // The driver's text of a plain timestamp (years 1 to 9999) is the
  // server's own in its ISO style, which it reads and writes again at a
  // cost of a third of the export: such a time comes as the server's text in
  // a column of its own after the others, NULL where the time is not plain,
  // and the time's own column is NULL where it is. Other times (before
  // Christ, infinite, past 9999) keep the driver's text.
  std::string list;
  for (const std::string& q : quoted) list += (list.empty() ? "" : ", ") + q;
  export_twins_.assign(columns.size(), -1);
  query_.ExecDirect("SELECT current_setting('DateStyle')", COdbcStatement::kDriverDefault);
  const char* style = query_.Fetch(true) ? query_.GetValue(0) : nullptr;
  const bool iso = style != nullptr && std::string_view(style).substr(0, 4) == "ISO,";
  query_.Close();
  if (!iso) return list;
  const std::unordered_map<std::string, PgColumnType> types = PgColumnTypes();
  std::string own, twins;
  int next = static_cast<int>(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& q = quoted[i];
    own += i ? ", " : "";
    auto type = types.find(columns[i]->name);
    if (type == types.end() || type->second.name != "timestamp without time zone") {
      own += q;
      continue;
    }
    const std::string plain =
        "(" + q + " >= CAST('0001-01-01' AS timestamp) AND " + q + " < CAST('10000-01-01' AS timestamp))";
    own += "CASE WHEN NOT " + plain + " THEN " + q + " END AS " + q;
    twins += ", CASE WHEN " + plain + " THEN CAST(" + q + " AS varchar(32)) END";
    export_twins_[i] = next++;
  }
  return own + twins;
}

Result<std::vector<ExchangeColumn>> COdbcReplTable::OpenChangedRows(const std::string& name,
                                                                   const std::string& since) {
  try {
    Result<const OdbcTableInfo*> table = Resolve(name);
    if (!table.ok()) return table.status();
    std::optional<std::string> sinceText = SinceTimeText(since);
    if (!sinceText)
      return Status::Error("the since-time \"" + since + "\" is no time of the form YYYY-MM-DD HH:MM:SS");
    // The catalogue's columns by name, generated ones left out: they take
    // no value at the partner.
    std::string list;
    std::vector<std::string> columnList;
    std::vector<const OdbcTableInfo::Column*> exported;
    for (const OdbcTableInfo::Column& c : table_->columns()) {
      if (c.generated) continue;
      const std::string column = table_->SqlColumn(c.name);
      if (column.empty())
        return Status::Error("the driver cannot quote names, and the column name " + c.name + " of table " +
                             table_->name() + " is not a plain name of letters, digits and underscores");
      list += (list.empty() ? "" : ", ") + column;
      columnList.push_back(column);
      exported.push_back(&c);
    }
    export_twins_.clear();
    if (database_.IsPostgres()) list = PgExportList(exported, columnList);
    // Bound as text of whole seconds, so that a row stamped exactly at the
    // since-time compares equal on every driver.
    const std::string select = "SELECT " + list + " FROM " + table_->sql_name() + " WHERE " + upd_column_ + " >= ?";
    CloseExportCursor();
    UnbindBlock();
    if (database_.IsPostgres()) {
      // The PostgreSQL driver holds a query's whole result in memory: read
      // through a cursor of our own, it holds one fetch at a time.
      // Scrollable, so that a block read again another way can be returned
      // to. In a read transaction of our own the server reads the rows as
      // they are fetched; a cursor held past the end of a caller's
      // transaction would first copy its whole result (a tenth of an
      // export's time).
      const bool own = BeginExportTransaction();
      command_.Prepare("DECLARE " + std::string(kExportCursor) + " SCROLL CURSOR " + (own ? "" : "WITH HOLD ") +
                           "FOR " + select,
                       COdbcStatement::kDriverDefault);
      command_.BindParameter(0, SQL_CHAR, sinceText->data(), static_cast<int>(sinceText->size()), 0,
                             SQL_PARAM_INPUT);
      command_.Execute();
      command_.Close();
      export_cursor_ = true;
      result_rows_ = 0;
      query_.Prepare("FETCH FORWARD " + std::to_string(kExportFetchRows) + " FROM " + kExportCursor,
                     COdbcStatement::kDriverDefault);
      query_.Execute();
      if (BindExportBlock()) {
        block_rows_ = FetchBlock();
        fetch_rows_ = block_rows_;
        if (block_rows_ == 0) {
          UnbindBlock();
          query_.Fetch(false);  // the end: IsEnd() holds
        }
      } else {
        query_.Fetch(true);
      }
    } else if (database_.IsSqlite()) {
      OpenSqliteRows(select, columnList, *sinceText);
    } else {
      query_.Prepare(select, COdbcStatement::kDriverDefault);
      query_.BindParameter(0, SQL_CHAR, sinceText->data(), static_cast<int>(sinceText->size()), 0, SQL_PARAM_INPUT);
      query_.Execute();
      query_.Fetch(true);
    }
    std::vector<ExchangeColumn> columns;
    changed_columns_ = 0;
    if (query_.IsEnd()) {
      // No changed row: a section without columns.
      CloseExportCursor();
      EndExportTransaction(true);
      return columns;
    }
    // A page's last column is the row address, and the server's texts of
    // times follow the columns: the file sees neither.
    int twins = 0;
    for (int twin : export_twins_) twins += twin >= 0 ? 1 : 0;
    const int count = query_.GetColumnCount() - TrailingColumns() - twins;
    changed_columns_ = count;
    for (int c = 0; c < count; ++c) {
      std::string column;
      query_.DescribeColumn(c, &column);
      columns.push_back({UpperCaseName(column), query_.GetColumnType(c)});
    }
    return columns;
  } catch (const CSQLException& e) {
    UnbindBlock();
    EndExportTransaction(false);
    return Fault(e);
  }
}

Status COdbcReplTable::StreamChangedRows(ExchangeFileWriter& writer) {
  try {
    const int count = changed_columns_;
    if (count > 0 && blocks_) {
      if (Status st = StreamExportBlocks(writer); !st.ok()) return st;
    }
    const bool paged = paging_ != SqliteDialect::ExportPaging::kSingleQuery;
    while (count > 0 && !query_.IsEnd()) {
      for (int c = 0; c < count; ++c) {
        const int twin = static_cast<size_t>(c) < export_twins_.size() ? export_twins_[c] : -1;
        const int from = twin >= 0 && query_.GetValue(twin) != nullptr ? twin : c;
        const char* value = query_.GetValue(from);
        if (value == nullptr) {
          if (Status st = writer.WriteNull(); !st.ok()) return st;
          continue;
        }
        const size_t length = static_cast<size_t>(query_.GetLength(from));
        page_bytes_ += length;
        if (Status st = writer.WriteValue(std::string_view(value, length)); !st.ok()) return st;
      }
      // Only a full page's last row is continued from: the trailing
      // columns of the others are never read.
      if (++result_rows_ == page_limit_ && paged) {
        std::vector<std::optional<std::string_view>> trailing;
        for (int t = 0; t < TrailingColumns(); ++t) {
          const char* value = query_.GetValue(count + t);
          trailing.push_back(value ? std::optional<std::string_view>(std::string_view(
                                         value, static_cast<size_t>(query_.GetLength(count + t))))
                                   : std::nullopt);
        }
        if (Status st = NotePageEnd(trailing); !st.ok()) return st;
      }
      query_.Fetch(!paged);
      if (query_.IsEnd() && export_cursor_) FetchFromExportCursor();
      // A full page may have rows after it; a short one was the last.
      if (paged && query_.IsEnd() && result_rows_ == page_limit_) NextSqlitePage();
    }
    CloseExportCursor();
    UnbindBlock();
    query_.Close();
    EndExportTransaction(true);
    return Status::Ok();
  } catch (const CSQLException& e) {
    UnbindBlock();
    EndExportTransaction(false);
    return Fault(e);
  }
}

int COdbcReplTable::TrailingColumns() const {
  switch (paging_) {
    case SqliteDialect::ExportPaging::kSingleQuery: return 0;
    case SqliteDialect::ExportPaging::kByKey:
    case SqliteDialect::ExportPaging::kByUpdateKey: return static_cast<int>(page_key_columns_.size());
    default: return 1;
  }
}

bool COdbcReplTable::PagedByKey() const {
  return paging_ == SqliteDialect::ExportPaging::kByKey || paging_ == SqliteDialect::ExportPaging::kByUpdateKey;
}

Status COdbcReplTable::NotePageEnd(const std::vector<std::optional<std::string_view>>& trailing) {
  if (PagedByKey()) {
    std::vector<std::string> key;
    for (size_t k = 0; k < trailing.size(); ++k) {
      if (!trailing[k]) return DatabaseFault("a key column of table " + table_->name() + " reads NULL");
      key.emplace_back(*trailing[k]);
      if (!page_key_integer_[k]) continue;
      const auto [end, ec] = std::from_chars(key[k].data(), key[k].data() + key[k].size(), page_key_numbers_[k]);
      if (ec != std::errc() || end != key[k].data() + key[k].size())
        return DatabaseFault("a key value of table " + table_->name() + " reads \"" + key[k] +
                             "\", which is no integer, though the table held only integers there");
    }
    // A page ending at the row the last one ended at would be read again
    // for ever: the key then does not order the rows as compared.
    if (page_key_noted_ && key == page_key_)
      return DatabaseFault("the export of table " + table_->name() +
                           " read the same rows twice: its primary key does not order them as SQLite compares it");
    page_key_ = std::move(key);
    page_key_noted_ = true;
    return Status::Ok();
  }
  SQLBIGINT after = 0;
  const std::optional<std::string_view> address = trailing.empty() ? std::nullopt : trailing[0];
  if (!address) return DatabaseFault("the row address of table " + table_->name() + " reads NULL");
  const auto [end, ec] = std::from_chars(address->data(), address->data() + address->size(), after);
  if (ec != std::errc() || end != address->data() + address->size())
    return DatabaseFault("the row address of table " + table_->name() + " reads \"" + std::string(*address) +
                         "\", which is no integer");
  page_after_ = after;
  return Status::Ok();
}

COdbcReplTable::SqliteLayout COdbcReplTable::ReadSqliteLayout() {
  SqliteLayout layout;
  // The first of the row address's names that no column takes.
  for (const char* name : {"_ROWID_", "ROWID", "OID"}) {
    if (table_->FindColumn(name) < 0) {
      layout.address = name;
      break;
    }
  }
  if (layout.address == nullptr) return layout;
  const OdbcTableInfo::Column& upd = table_->columns()[table_->FindColumn(kReplUpdColumn)];
  const std::string& table = table_->name();
  query_.Prepare(SqliteDialect::kExportPaging, COdbcStatement::kDriverDefault);
  for (int p : {0, 1, 2, 4, 6})
    query_.BindParameter(p, SQL_CHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  for (int p : {3, 5})
    query_.BindParameter(p, SQL_CHAR, upd.name.data(), static_cast<int>(upd.name.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  query_.Fetch(true);
  auto one = [this](int column) {
    const char* value = query_.GetValue(column);
    return value != nullptr && std::string_view(value) == "1";
  };
  // One table of the name, and that a rowid table: a WITHOUT ROWID table
  // has no row address, and a name in two schemas leaves unsure which.
  layout.row_table = one(0) && one(1);
  layout.upd_index = one(2);
  layout.other_upd_index = !layout.upd_index && one(3);
  layout.without_rowid = one(0) && one(4);
  query_.Close();
  if (!layout.row_table) layout.address = nullptr;
  return layout;
}

void COdbcReplTable::OpenSqliteRows(const std::string& select, const std::vector<std::string>& columns,
                                    const std::string& since) {
  prepared_limit_ = 0;
  result_rows_ = 0;
  page_bytes_ = 0;
  export_by_value_ = false;
  BeginExportTransaction();
  // Bound from a member: a page read again runs with the same parameters.
  page_since_ = since;
  paging_ = SqlitePaging(columns);
  if (paging_ == SqliteDialect::ExportPaging::kSingleQuery) {
    page_limit_ = 0;
    query_.Prepare(select, COdbcStatement::kDriverDefault);
  } else {
    page_columns_ = columns;
    page_limit_ = SqliteDialect::kExportFirstPageRows;
    query_.Prepare(PageSql(true), COdbcStatement::kDriverDefault);
  }
  query_.BindParameter(0, SQL_CHAR, page_since_.data(), static_cast<int>(page_since_.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  FirstSqliteRows();
}

SqliteDialect::ExportPaging COdbcReplTable::SqlitePaging(const std::vector<std::string>& columns) {
  using Paging = SqliteDialect::ExportPaging;
  const SqliteLayout layout = ReadSqliteLayout();
  // Where VOREPL_UPD is generated, and so not among the columns, the
  // pages cannot be ordered by it.
  page_upd_at_ = 0;
  for (size_t c = 0; c < columns.size() && page_upd_at_ == 0; ++c)
    if (columns[c] == upd_column_) page_upd_at_ = c + 1;
  if (layout.without_rowid) {
    // An index of VOREPL_UPD that the pages do not follow might still be
    // the one SQLite reads them by.
    if (layout.other_upd_index || (layout.upd_index && page_upd_at_ == 0)) return Paging::kSingleQuery;
    const Paging road = layout.upd_index ? Paging::kByUpdateKey : Paging::kByKey;
    return SqliteKeyPaging(columns, road) ? road : Paging::kSingleQuery;
  }
  if (layout.address == nullptr || layout.other_upd_index) return Paging::kSingleQuery;
  page_address_ = layout.address;
  return layout.upd_index && page_upd_at_ > 0 ? Paging::kByUpdate : Paging::kByRowAddress;
}

void COdbcReplTable::NextSqlitePage() {
  page_limit_ = SqliteDialect::NextPageRows(result_rows_, page_bytes_);
  const bool byKey = PagedByKey();
  if (prepared_limit_ != page_limit_) {
    UnbindBlock();
    query_.Prepare(PageSql(false), COdbcStatement::kDriverDefault);
    BindLaterPage(paging_);
    prepared_limit_ = page_limit_;
  } else if (byKey) {
    // The texts of the key moved with the last row noted.
    BindLaterPage(paging_);
  }
  query_.Execute();
  result_rows_ = 0;
  page_bytes_ = 0;
  FirstSqliteRows();
}

std::string COdbcReplTable::PageSql(bool first) const {
  if (PagedByKey())
    return SqliteDialect::ChangedRowsPageByKey(table_->sql_name(), page_columns_, page_key_columns_, upd_column_,
                                               page_upd_at_, paging_, first, page_limit_);
  return SqliteDialect::ChangedRowsPage(table_->sql_name(), page_columns_, page_address_, upd_column_, page_upd_at_,
                                        paging_, first, page_limit_);
}

void COdbcReplTable::BindLaterPage(SqliteDialect::ExportPaging paging) {
  using Paging = SqliteDialect::ExportPaging;
  if (paging == Paging::kByUpdate) {
    for (int p = 0; p < 3; ++p) query_.BindParameter(p, SQL_BIGINT, &page_after_, 0, 0, SQL_PARAM_INPUT);
    return;
  }
  int p = 0;
  if (paging != Paging::kByUpdateKey)
    query_.BindParameter(p++, SQL_CHAR, page_since_.data(), static_cast<int>(page_since_.size()), 0, SQL_PARAM_INPUT);
  if (paging == Paging::kByRowAddress) {
    query_.BindParameter(p, SQL_BIGINT, &page_after_, 0, 0, SQL_PARAM_INPUT);
    return;
  }
  for (int times = paging == Paging::kByUpdateKey ? 3 : 1; times > 0; --times) {
    for (size_t k = 0; k < page_key_.size(); ++k, ++p) {
      if (page_key_integer_[k])
        query_.BindParameter(p, SQL_BIGINT, &page_key_numbers_[k], 0, 0, SQL_PARAM_INPUT);
      else
        query_.BindParameter(p, SQL_CHAR, page_key_[k].data(), static_cast<int>(page_key_[k].size()), 0,
                             SQL_PARAM_INPUT);
    }
  }
}

bool COdbcReplTable::SqliteKeyPaging(const std::vector<std::string>& columns, SqliteDialect::ExportPaging paging) {
  const std::string& table = table_->name();
  std::vector<std::string> names;
  query_.Prepare(SqliteDialect::kKeyColumns, COdbcStatement::kDriverDefault);
  query_.BindParameter(0, SQL_CHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  bool ascending = true;
  for (query_.Fetch(true); !query_.IsEnd(); query_.Fetch(true)) {
    const char* name = query_.GetValue(0);
    const char* desc = query_.GetValue(1);
    if (name == nullptr) return false;
    names.emplace_back(name);
    ascending = ascending && desc != nullptr && std::string_view(desc) == "0";
  }
  query_.Close();
  if (names.empty() || !ascending) return false;
  std::vector<std::string> key;
  for (const std::string& name : names) {
    if (table_->FindColumn(name) < 0) return false;
    key.push_back(table_->SqlColumn(name));
    if (key.back().empty()) return false;
  }
  // Each key column all integers or all texts: a value read back as text
  // is then bound again as what it was, and compares as the stored one.
  std::vector<bool> integer;
  query_.ExecDirect(SqliteDialect::KeyValueTypes(table_->sql_name(), key), COdbcStatement::kDriverDefault);
  query_.Fetch(true);
  auto number = [this](int column) {
    const char* text = query_.GetValue(column);
    return text == nullptr ? -1.0 : std::strtod(text, nullptr);
  };
  const double rows = number(0);
  for (size_t k = 0; k < key.size(); ++k) {
    const double integers = number(static_cast<int>(2 * k + 1));
    const double texts = number(static_cast<int>(2 * k + 2));
    if (rows < 0 || (integers != rows && texts != rows)) {
      query_.Close();
      return false;
    }
    integer.push_back(integers == rows && rows > 0);
  }
  query_.Close();
  page_key_columns_ = std::move(key);
  page_key_integer_ = std::move(integer);
  page_key_.assign(page_key_columns_.size(), std::string());
  page_key_numbers_.assign(page_key_columns_.size(), 0);
  page_key_noted_ = false;
  // SQLite must read a later page by seeks of the whole key, in order.
  std::string plan;
  query_.Prepare("EXPLAIN QUERY PLAN " + SqliteDialect::ChangedRowsPageByKey(
                                             table_->sql_name(), columns, page_key_columns_, upd_column_,
                                             page_upd_at_, paging, false, SqliteDialect::kExportPageRows),
                 COdbcStatement::kDriverDefault);
  // The driver runs nothing with a parameter unbound; the values bound
  // (no key read yet) do not change the plan.
  BindLaterPage(paging);
  query_.Execute();
  for (query_.Fetch(true); !query_.IsEnd(); query_.Fetch(true)) {
    const char* detail = query_.GetValue(query_.GetColumnCount() - 1);
    if (detail != nullptr) plan += std::string(detail) + "\n";
  }
  query_.Close();
  const std::string& updName = table_->columns()[table_->FindColumn(kReplUpdColumn)].name;
  return SqliteDialect::KeySeekInPlan(plan, names, updName, paging);
}

void COdbcReplTable::FirstSqliteRows() {
  // Blocks of a page's rows at most: the driver holds the page whole
  // anyway, and buffers for more would be memory never filled.
  const size_t most = paging_ == SqliteDialect::ExportPaging::kSingleQuery ? kExportFetchRows : page_limit_;
  if (!blocks_ && !export_by_value_) blocks_ = BindQueryBlock(most);
  if (!blocks_) {
    query_.Fetch(false);
    return;
  }
  block_rows_ = FetchBlock();
  if (block_rows_ == 0) {
    UnbindBlock();
    query_.Fetch(false);  // the end: IsEnd() holds
  }
}

bool COdbcReplTable::BeginExportTransaction() {
  if (!database_.AutoCommit()) return false;
  if (!database_.SetAutoCommit(false))
    throw CSQLException(0, "",
                        "a transaction cannot be begun to read table " + table_->name() + ": " +
                            database_.LastError());
  export_transaction_ = true;
  return true;
}

void COdbcReplTable::EndExportTransaction(bool commit) {
  paging_ = SqliteDialect::ExportPaging::kSingleQuery;
  if (!export_transaction_) return;
  export_transaction_ = false;
  // Nothing was written in it: a commit that fails leaves nothing to lose
  // but the transaction, which the rollback ends.
  if (!commit || !database_.Commit()) database_.Rollback();
  database_.SetAutoCommit(true);
}

bool COdbcReplTable::BindExportBlock() {
  blocks_ = false;
  block_rows_ = 0;
  blocks_ = BindQueryBlock(kExportFetchRows);
  return blocks_;
}

bool COdbcReplTable::BindQueryBlock(size_t most) {
  const int count = query_.GetColumnCount();
  std::vector<size_t> widths;
  std::vector<bool>& binary = block_binary_;
  binary.clear();
  for (int c = 0; c < count; ++c) {
    SQLCHAR name[2];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(query_.Handle(), static_cast<SQLUSMALLINT>(c + 1), name, sizeof name,
                                      &nameLength, &type, &size, &digits, &nullable)))
      return false;
    // Room for the column's declared size in the longest UTF-8 (a time or
    // a number's text may pass its size by a few bytes); a longer value
    // sends its block the per-value way.
    binary.push_back(IsBinaryType(type));
    const SQLULEN bytes = binary.back() ? size : size * 4 + 1;
    widths.push_back(std::clamp<SQLULEN>(bytes, kBlockMinWidth, kBlockMaxWidth));
  }
  size_t rowBytes = 0;
  for (size_t w : widths) rowBytes += w;
  const size_t rows = std::clamp<size_t>(kBlockBytes / std::max<size_t>(rowBytes, 1), 1, most);
  return count > 0 && block_.Bind(query_.Handle(), widths, binary, rows);
}

long COdbcReplTable::FetchBlock() {
  const long rows = block_.Fetch();
  if (rows < 0) query_.ReportError();
  return rows;
}

void COdbcReplTable::UnbindBlock() {
  block_.Unbind();
  blocks_ = false;
}

Status COdbcReplTable::StreamExportBlocks(ExchangeFileWriter& writer) {
  const size_t count = static_cast<size_t>(changed_columns_);
  const bool paged = paging_ != SqliteDialect::ExportPaging::kSingleQuery;
  while (blocks_ && block_rows_ > 0) {
    if (block_.Truncated()) {
      ReadBlockAgainByValue();
      return Status::Ok();
    }
    for (size_t r = 0; r < static_cast<size_t>(block_rows_); ++r) {
      for (size_t c = 0; c < count; ++c) {
        std::optional<std::string_view> value;
        if (c < export_twins_.size() && export_twins_[c] >= 0)
          value = block_.Value(r, static_cast<size_t>(export_twins_[c]));
        if (!value) value = block_.Value(r, c);
        if (value) page_bytes_ += value->size();
        Status st = value ? writer.WriteValue(*value) : writer.WriteNull();
        if (!st.ok()) return st;
      }
      if (++result_rows_ == page_limit_ && paged) {
        std::vector<std::optional<std::string_view>> trailing;
        for (int t = 0; t < TrailingColumns(); ++t) trailing.push_back(block_.Value(r, count + t));
        if (Status st = NotePageEnd(trailing); !st.ok()) return st;
      }
    }
    block_rows_ = NextExportBlock();
  }
  if (blocks_) {
    UnbindBlock();
    query_.Fetch(false);  // past the end: IsEnd() holds
  }
  return Status::Ok();
}

long COdbcReplTable::NextExportBlock() {
  long rows = FetchBlock();
  if (export_cursor_) {
    // This fetch of the cursor is read: a short one was its last.
    if (rows == 0 && fetch_rows_ == kExportFetchRows) {
      query_.Execute();
      fetch_rows_ = 0;
      rows = FetchBlock();
    }
    fetch_rows_ += rows;
    return rows;
  }
  // A full page may have rows after it; a short one was the last.
  if (rows == 0 && paging_ != SqliteDialect::ExportPaging::kSingleQuery && result_rows_ == page_limit_) {
    NextSqlitePage();
    return blocks_ ? block_rows_ : 0;
  }
  return rows;
}

void COdbcReplTable::ReadBlockAgainByValue() {
  UnbindBlock();
  if (export_cursor_) {
    command_.ExecDirect("MOVE ABSOLUTE " + std::to_string(result_rows_) + " IN " + kExportCursor,
                        COdbcStatement::kDriverDefault);
    command_.Close();
    FetchFromExportCursor();
    return;
  }
  // The same statement again, its parameters still bound, in the same
  // read transaction: the same rows in the same order.
  export_by_value_ = true;
  query_.Execute();
  for (size_t r = 0; r <= result_rows_; ++r) {
    if (!query_.Fetch(false))
      throw CSQLException(0, "",
                          "table " + table_->name() + " gave fewer rows when read again than the " +
                              std::to_string(result_rows_ + 1) + " it gave before");
  }
}

void COdbcReplTable::FetchFromExportCursor() {
  query_.ExecDirect("FETCH FORWARD " + std::to_string(kExportFetchRows) + " FROM " + kExportCursor,
                    COdbcStatement::kDriverDefault);
  query_.Fetch(true);
}

void COdbcReplTable::CloseExportCursor() {
  if (!export_cursor_) return;
  export_cursor_ = false;
  UnbindBlock();
  query_.Close();
  // Within a transaction that failed the close fails too; its rollback
  // closes the cursor then.
  try {
    command_.ExecDirect("CLOSE " + std::string(kExportCursor), COdbcStatement::kDriverDefault);
  } catch (const CSQLException&) {
  }
  command_.Close();
}

Status COdbcReplTable::PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) {
  try {
    Result<const OdbcTableInfo*> resolved = Resolve(name);
    if (!resolved.ok()) return resolved.status();
    const OdbcTableInfo* table = *resolved;
    // Every column of the file must be one of the table's: only the
    // catalogue's names, quoted, reach a statement.
    binary_.clear();
    column_list_.clear();
    targets_.clear();
    assignments_.clear();
    std::vector<std::string> names;  // as the catalogue spells them
    for (const ExchangeColumn& column : columns) {
      int at = table->FindColumn(column.name);
      if (at < 0)
        return Status::Error("table " + table->name() + " has no column " + column.name +
                             ", which the exchange file carries");
      if (table->columns()[at].generated)
        return Status::Error("the column " + column.name + " of table " + table->name() +
                             " is generated, but the exchange file carries values for it");
      const std::string target = table->SqlColumn(column.name);
      names.push_back(table->columns()[at].name);
      column_list_ += (binary_.empty() ? "" : ", ") + target;
      targets_.push_back(target);
      assignments_ += (binary_.empty() ? "" : ", ") + target + " = s." + target;
      binary_.push_back(IsBinaryType(table->columns()[at].type));
    }
    // Drivers and databases limit the parameters of one statement; a wide
    // table gets fewer rows per INSERT.
    sqlite_ = database_.IsSqlite();
    if (sqlite_) {
      // An update's row carries its id as one parameter more.
      values_rows_ = SqliteDialect::RowsPerStatement(binary_.size() + 1, kSqliteRows);
      row_ids_.assign(values_rows_, 0);
    } else {
      values_rows_ = binary_.empty() ? 1 : std::clamp<size_t>(kMaxParameters / binary_.size(), 1, kValuesRows);
    }
    ids_.assign(kIdChunk, 0);
    // Prepared now, while the transaction is sound: after a failed batch
    // the PostgreSQL driver cannot set up new statements until the
    // savepoint is returned to, and the row-by-row retry uses these.
    for (int step = 0; step < 3 && database_.SavepointsHold(); ++step)
      savepoint_[step].Prepare(kSavepointSql[step], COdbcStatement::kDriverDefault);
    arrays_ = database_.IsPostgres() && PrepareArrays(names);
    if (binary_.empty()) return Status::Ok();
    if (sqlite_) {
      id_ranges_ = SqliteIdRangesServed();
      if (id_ranges_) {
        lookup_range_.Prepare(SqliteDialect::IdRange(table->sql_name(), id_column_, upd_column_),
                              COdbcStatement::kDriverDefault);
        for (int p = 0; p < 3; ++p)
          lookup_range_.BindParameter(p, SQL_INTEGER, &range_bounds_[p], 0, 0, SQL_PARAM_INPUT);
      }
      kept_.clear();
      Result<std::vector<std::string>> key = FindRowKey(database_, *table);
      for (size_t c = 0; c < names.size(); ++c) {
        bool kept = SameNameAnyCase(names[c], kReplIdColumn);
        for (size_t k = 0; key.ok() && k < key->size() && !kept; ++k) kept = SameNameAnyCase(names[c], (*key)[k]);
        if (kept) kept_.push_back(c);
      }
      // Nothing would be left to set: every column is kept.
      if (kept_.size() == names.size()) kept_.clear();
      if (!kept_.empty() && !SqliteQuickUpdateAllowed()) kept_.clear();
      moved_rows_ = 0;
      insert_one_.Prepare(SqliteDialect::InsertRows(table->sql_name(), targets_, 1), COdbcStatement::kDriverDefault);
      update_one_.Prepare(SqliteDialect::UpdateRows(table->sql_name(), targets_, id_column_, 1),
                          COdbcStatement::kDriverDefault);
      return Status::Ok();
    }
    std::string marks;
    for (size_t i = 0; i < binary_.size(); ++i) marks += i ? ", ?" : "?";
    insert_one_.Prepare("INSERT INTO " + table->sql_name() + " (" + column_list_ + ") VALUES (" + marks + ")",
                        COdbcStatement::kDriverDefault);
    std::string assignments;
    for (size_t i = 0; i < columns.size(); ++i)
      assignments += (i ? ", " : "") + table->SqlColumn(columns[i].name) + " = ?";
    update_one_.Prepare("UPDATE " + table->sql_name() + " SET " + assignments + " WHERE " + id_column_ + " = ?",
                        COdbcStatement::kDriverDefault);
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

const char* COdbcReplTable::TimeFormat() const { return kTimeFormat; }

bool COdbcReplTable::IsOwnTimeText(std::string_view text) const {
  // A date "YYYY-MM-DD", as the drivers write a date or a timestamp, then
  // perhaps " HH:MM:SS" and a fraction or a time zone after it.
  auto matches = [](std::string_view part, std::string_view layout) {
    if (part.size() < layout.size()) return false;
    for (size_t i = 0; i < layout.size(); ++i) {
      const bool digit = part[i] >= '0' && part[i] <= '9';
      if (layout[i] == '0' ? !digit : part[i] != layout[i]) return false;
    }
    return true;
  };
  if (!matches(text, "0000-00-00")) return false;
  if (text.size() == 10) return true;
  return (text[10] == ' ' || text[10] == 'T') && matches(text.substr(11), "00:00:00");
}

namespace {

// `head` IN (?, ...) for n ids.
std::function<std::string(size_t)> InList(const std::string& head) {
  return [head](size_t n) {
    std::string marks;
    for (size_t i = 0; i < n; ++i) marks += i ? ", ?" : "?";
    return head + " IN (" + marks + ")";
  };
}

}  // namespace

void COdbcReplTable::RunIdChunks(const std::vector<int32_t>& ids, COdbcStatement& full,
                                 const std::function<std::string(size_t n)>& text,
                                 const std::function<void(COdbcStatement&)>& each) {
  for (size_t at = 0; at < ids.size(); at += kIdChunk) {
    const size_t n = std::min(kIdChunk, ids.size() - at);
    COdbcStatement& st = n == kIdChunk ? full : tail_;
    const bool prepare = n != kIdChunk || st.Text().empty();
    if (prepare) st.Prepare(text(n), COdbcStatement::kDriverDefault);
    for (size_t i = 0; i < n; ++i) {
      ids_[i] = ids[at + i];
      if (prepare) st.BindParameter(static_cast<int>(i), SQL_INTEGER, &ids_[i], 0, 0, SQL_PARAM_INPUT);
    }
    st.Execute();
    each(st);
  }
}

Status COdbcReplTable::DeleteRows(const std::vector<int32_t>& ids) {
  try {
    if (arrays_) {
      BindIdArray(delete_, ids);
      delete_.Execute();
      return Status::Ok();
    }
    const std::string& table = table_->sql_name();
    if (sqlite_) {
      RunIdChunks(
          ids, delete_, [&](size_t n) { return SqliteDialect::DeleteRows(table, id_column_, n); },
          [](COdbcStatement&) {});
      return Status::Ok();
    }
    RunIdChunks(ids, delete_, InList("DELETE FROM " + table + " WHERE " + id_column_), [](COdbcStatement&) {});
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

size_t COdbcReplTable::ReadLookup(COdbcStatement& st, size_t most, bool exactIds,
                                  std::vector<std::pair<int64_t, std::string>>* rows) {
  // In blocks of bound rows: the driver's per-value calls cost more than
  // its conversions. A value too long for its buffer (a time kept as text)
  // reads the rows again value by value. With the time as the server's
  // text, the driver's own conversion comes in a third column for the times
  // whose text differs.
  const size_t columns = lookup_time_text_ ? 3 : 2;
  auto stored = [columns](auto value) -> std::string {
    for (size_t c = 1; c < columns; ++c)
      if (auto v = value(c)) return std::string(*v);
    return std::string();
  };
  const size_t start = rows->size();
  size_t read = 0;
  // Keeps the row of `id` (NULL: none) with the stored time `value` gives.
  auto keep = [&](std::optional<std::string_view> id, auto value) {
    ++read;
    if (!id) return;
    int64_t parsed = 0;
    if (exactIds) {
      const std::from_chars_result r = std::from_chars(id->data(), id->data() + id->size(), parsed);
      if (r.ec != std::errc() || r.ptr != id->data() + id->size()) return;
    } else {
      parsed = std::strtoll(std::string(*id).c_str(), nullptr, 10);
    }
    rows->emplace_back(parsed, stored(value));
  };
  const std::vector<size_t> widths = {kLookupIdWidth, kLookupTimeWidth, kLookupTimeWidth};
  const bool bound = lookup_block_.Bind(st.Handle(), {widths.begin(), widths.begin() + static_cast<long>(columns)},
                                        std::vector<bool>(columns, false), kLookupBlockRows);
  bool again = !bound;
  try {
    for (long n = again ? 0 : lookup_block_.Fetch(); n != 0 && read < most; n = lookup_block_.Fetch()) {
      if (n < 0) st.ReportError();
      if (lookup_block_.Truncated()) {
        again = true;
        break;
      }
      for (size_t r = 0; r < static_cast<size_t>(n); ++r)
        keep(lookup_block_.Value(r, 0), [&](size_t c) { return lookup_block_.Value(r, c); });
    }
  } catch (...) {
    lookup_block_.Unbind();
    st.CloseCursor();
    throw;
  }
  lookup_block_.Unbind();
  if (again) {
    rows->resize(start);
    read = 0;
    // A driver that refused the block has given no row yet.
    if (bound) {
      st.CloseCursor();
      st.Execute();
    }
    auto value = [&](size_t c) -> std::optional<std::string_view> {
      const char* v = st.GetValue(static_cast<int>(c));
      if (v == nullptr) return std::nullopt;
      return std::string_view(v, st.GetLength(static_cast<int>(c)));
    };
    while (read < most && st.Fetch(true)) keep(value(0), value);
  }
  st.CloseCursor();
  return read;
}

std::vector<int32_t> COdbcReplTable::ReadIdRanges(const std::vector<int32_t>& ids,
                                                  std::vector<std::pair<int64_t, std::string>>* found) {
  sorted_ids_.assign(ids.begin(), ids.end());
  std::sort(sorted_ids_.begin(), sorted_ids_.end());
  // A failing range read throws; the result is never an error here.
  return *ReadDenseIdRuns(sorted_ids_, [&](const IdRun& run, size_t most) -> Result<bool> {
    range_bounds_[0] = sorted_ids_[run.begin];
    range_bounds_[1] = sorted_ids_[run.end - 1];
    range_bounds_[2] = static_cast<SQLINTEGER>(most + 1);
    lookup_range_.Execute();
    std::vector<std::pair<int64_t, std::string>> rows;
    // SQLite keeps only ids read as integers: a range also meets a real
    // stored between two ids.
    const size_t read = ReadLookup(lookup_range_, most + 1, !arrays_, &rows);
    if (read > most) {
      ranges_crowded_ = true;
      return true;
    }
    // Only the run's own ids: the range also meets rows not asked for.
    const auto first = sorted_ids_.begin() + run.begin, last = sorted_ids_.begin() + run.end;
    for (auto& row : rows)
      if (std::binary_search(first, last, row.first)) found->push_back(std::move(row));
    return false;
  });
}

Status COdbcReplTable::FindUpdateTimes(const std::vector<int32_t>& ids,
                                       std::unordered_map<int32_t, std::string>* times) {
  try {
    std::vector<std::pair<int64_t, std::string>> found;
    ranges_crowded_ = false;
    std::vector<int32_t> listed;
    if (id_ranges_) listed = ReadIdRanges(ids, &found);
    const std::vector<int32_t>& list = id_ranges_ ? listed : ids;
    if (arrays_) {
      if (!list.empty()) {
        BindIdArray(lookup_, list);
        lookup_.Execute();
        ReadLookup(lookup_, std::numeric_limits<size_t>::max(), false, &found);
      }
    } else {
      RunIdChunks(list, lookup_,
                  InList("SELECT " + id_column_ + ", " + upd_column_ + " FROM " + table_->sql_name() + " WHERE " +
                         id_column_),
                  [&](COdbcStatement& st) { ReadLookup(st, std::numeric_limits<size_t>::max(), false, &found); });
    }
    for (auto& [id, stored] : found) (*times)[static_cast<int32_t>(id)] = std::move(stored);
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

bool COdbcReplTable::SqliteIdRangesServed() {
  const int at = table_->FindColumn(kReplIdColumn);
  if (at < 0) return false;
  const std::string& table = table_->name();
  const std::string& id = table_->columns()[at].name;
  query_.Prepare(SqliteDialect::kIdRangesServed, COdbcStatement::kDriverDefault);
  for (int p = 0; p < 5; ++p) {
    const std::string& name = p == 2 || p == 4 ? id : table;
    query_.BindParameter(p, SQL_CHAR, name.data(), static_cast<int>(name.size()), 0, SQL_PARAM_INPUT);
  }
  query_.Execute();
  query_.Fetch(true);
  const char* served = query_.GetValue(0);
  const bool ranges = served != nullptr && std::string_view(served) == "1";
  query_.Close();
  return ranges;
}

bool COdbcReplTable::PgIdRangesPay() {
  const int at = table_->FindColumn(kReplIdColumn);
  if (at < 0) return false;
  const std::string& column = table_->columns()[at].name;
  const std::string& table = table_->sql_name();
  // An integer type orders as the ids do (a text id would not); an index
  // led by the id, complete and usable, reads a range in one pass.
  query_.Prepare("SELECT 1 FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid "
                 "AND a.attnum = i.indkey[0] JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
                 "JOIN pg_catalog.pg_am m ON m.oid = c.relam WHERE i.indrelid = CAST(? AS regclass) "
                 "AND a.attname = ? AND a.atttypid IN (CAST('int2' AS regtype), CAST('int4' AS regtype), "
                 "CAST('int8' AS regtype)) AND m.amname = 'btree' AND i.indpred IS NULL AND i.indisvalid "
                 "AND i.indisready LIMIT 1",
                 COdbcStatement::kDriverDefault);
  query_.BindParameter(0, SQL_LONGVARCHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  query_.BindParameter(1, SQL_LONGVARCHAR, column.data(), static_cast<int>(column.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  const bool pays = query_.Fetch(true) != 0;
  query_.Close();
  return pays;
}

std::unordered_map<std::string, COdbcReplTable::PgColumnType> COdbcReplTable::PgColumnTypes() {
  std::unordered_map<std::string, PgColumnType> types;
  // A modifier of -1 names the type with no length at all: without one,
  // the server names character(n) "character" and bit(n) "bit", which a
  // cast reads as a length of one, cutting every longer value to its first
  // character. The array type is given only where its elements are parted
  // by commas, as the arrays we write them in are.
  query_.Prepare("SELECT a.attname, pg_catalog.format_type(a.atttypid, -1), CASE WHEN t.typarray <> 0 AND "
                 "t.typdelim = ',' THEN pg_catalog.format_type(t.typarray, -1) END FROM pg_catalog.pg_attribute a "
                 "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                 "WHERE a.attrelid = CAST(? AS regclass) AND a.attnum > 0 AND NOT a.attisdropped",
                 COdbcStatement::kDriverDefault);
  const std::string& table = table_->sql_name();
  query_.BindParameter(0, SQL_LONGVARCHAR, table.data(), static_cast<int>(table.size()), 0, SQL_PARAM_INPUT);
  query_.Execute();
  while (query_.Fetch(true)) {
    const char* name = query_.GetValue(0);
    const char* type = query_.GetValue(1);
    const char* array = query_.GetValue(2);
    if (name != nullptr && type != nullptr) types[name] = {type, array != nullptr ? array : ""};
  }
  query_.Close();
  return types;
}

bool COdbcReplTable::PrepareArrays(const std::vector<std::string>& names) {
  // Each column's values are bound as the text of one array of its type
  // without modifier, so that the server reads each element by the type's
  // own input, as a cast from text would, while it reads the array; the
  // column's own length or precision then applies as it does to an INSERT
  // of the values. A type without such an array has its values bound as
  // texts and cast one by one, which takes the server a fifth longer.
  const std::unordered_map<std::string, PgColumnType> types = PgColumnTypes();
  const std::string& table = table_->sql_name();
  std::string arrays, values, sets, idValue;
  for (size_t i = 0; i < names.size(); ++i) {
    auto found = types.find(names[i]);
    if (found == types.end()) return false;
    const PgColumnType& type = found->second;
    const std::string alias = "c" + std::to_string(i);
    const bool typed = !type.array.empty();
    const std::string value = typed ? "u." + alias : "CAST(u." + alias + " AS " + type.name + ")";
    const std::string sep = i ? ", " : "";
    arrays += sep + "unnest(CAST(? AS " + (typed ? type.array : "text[]") + ")) AS " + alias;
    values += sep + value;
    sets += sep + table_->Quote(names[i]) + " = " + value;
    if (SameNameAnyCase(names[i], kReplIdColumn)) idValue = value;
  }
  if (!names.empty() && idValue.empty()) return false;
  const std::string ids = " = ANY (CAST(? AS integer[]))";
  // A plain timestamp of years 1 to 9999 read as the server's text, in the
  // layout the driver would give it, spares the driver's conversion of
  // every stored time (its largest cost in a lookup); other times (before
  // Christ, infinite, past 9999) keep the driver's own text.
  std::string stored = upd_column_;
  const int upd = table_->FindColumn(kReplUpdColumn);
  auto updType = upd < 0 ? types.end() : types.find(table_->columns()[upd].name);
  lookup_time_text_ = updType != types.end() && updType->second.name == "timestamp without time zone";
  if (lookup_time_text_) {
    const std::string plain = "(" + upd_column_ + " >= CAST('0001-01-01' AS timestamp) AND " + upd_column_ +
                              " < CAST('10000-01-01' AS timestamp))";
    stored = "CASE WHEN " + plain + " THEN to_char(" + upd_column_ + ", 'YYYY-MM-DD HH24:MI:SS') || rtrim(rtrim(" +
             "to_char(" + upd_column_ + ", '.US'), '0'), '.') END, CASE WHEN NOT " + plain + " THEN " + upd_column_ +
             " END";
  }
  lookup_.Prepare("SELECT " + id_column_ + ", " + stored + " FROM " + table + " WHERE " + id_column_ + ids,
                  COdbcStatement::kDriverDefault);
  delete_.Prepare("DELETE FROM " + table + " WHERE " + id_column_ + ids, COdbcStatement::kDriverDefault);
  id_ranges_ = PgIdRangesPay();
  if (id_ranges_) {
    lookup_range_.Prepare("SELECT " + id_column_ + ", " + stored + " FROM " + table + " WHERE " + id_column_ +
                              " BETWEEN ? AND ? LIMIT ?",
                          COdbcStatement::kDriverDefault);
    for (int p = 0; p < 3; ++p)
      lookup_range_.BindParameter(p, SQL_INTEGER, &range_bounds_[p], 0, 0, SQL_PARAM_INPUT);
  }
  if (names.empty()) return true;
  // The arrays unnested side by side in a select list, not in FROM: there
  // the server first copies each array's elements into a store of its own,
  // which took a quarter of a batched insert's time.
  const std::string rows = " FROM (SELECT " + arrays + ") AS u";
  insert_.Prepare("INSERT INTO " + table + " (" + column_list_ + ") SELECT " + values + rows,
                  COdbcStatement::kDriverDefault);
  // The ids again, as a condition on the table alone: the server then
  // finds the batch's rows by the id's index rather than reading the
  // whole table into a hash for every batch.
  update_.Prepare("UPDATE " + table + " AS d SET " + sets + rows + " WHERE d." + id_column_ + " = " + idValue +
                      " AND d." + id_column_ + ids,
                  COdbcStatement::kDriverDefault);
  // A dense batch: the same by one range of the id's index.
  if (id_ranges_)
    update_range_.Prepare("UPDATE " + table + " AS d SET " + sets + rows + " WHERE d." + id_column_ + " = " + idValue +
                              " AND d." + id_column_ + " BETWEEN ? AND ?",
                          COdbcStatement::kDriverDefault);
  arrays_text_.assign(names.size(), std::string());
  return true;
}

void COdbcReplTable::BindIdArray(COdbcStatement& st, const std::vector<int32_t>& ids, int index) {
  std::string& text = id_array_;
  text = "{";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(ids[i]);
  }
  text += '}';
  st.BindParameter(index, SQL_LONGVARCHAR, text.data(), static_cast<int>(text.size()), 0, SQL_PARAM_INPUT);
}

void COdbcReplTable::BindColumnArray(COdbcStatement& st, const std::vector<ApplyRow>& rows, size_t column) {
  std::string& text = arrays_text_[column];
  text.assign(1, '{');
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r) text += ',';
    const ExchangeValue& value = rows[r].values[column];
    if (!value) {
      text += "NULL";
      continue;
    }
    AppendArrayElement(*value, binary_[column], &text);
  }
  text += '}';
  st.BindParameter(static_cast<int>(column), SQL_LONGVARCHAR, text.data(), static_cast<int>(text.size()), 0,
                   SQL_PARAM_INPUT);
}

void COdbcReplTable::InsertChunks(const std::vector<ApplyRow>& rows, const std::string& target, COdbcStatement& full) {
  const size_t width = binary_.size();
  std::string row = "(";
  for (size_t i = 0; i < width; ++i) row += i ? ", ?" : "?";
  row += ")";
  for (size_t at = 0; at < rows.size(); at += values_rows_) {
    const size_t n = std::min(values_rows_, rows.size() - at);
    COdbcStatement& st = n == values_rows_ ? full : tail_;
    // SQLite: texts are bound once for every run of the statement and only
    // set before each, as UpdateSqliteRows does; binary values and other
    // drivers' values are bound with each run.
    auto held = [&](size_t i) { return sqlite_ && !binary_[i]; };
    if (n != values_rows_ || st.Text().empty()) {
      std::string text = "INSERT INTO " + target + " (" + column_list_ + ") VALUES ";
      for (size_t r = 0; r < n; ++r) text += (r ? ", " : "") + row;
      st.Prepare(sqlite_ ? SqliteDialect::InsertRows(target, targets_, n) : text, COdbcStatement::kDriverDefault);
      for (size_t r = n; r-- > 0;)
        for (size_t i = width; i-- > 0;)
          if (held(i)) st.BindText(static_cast<int>(r * width + i));
    }
    // From the last parameter back: drivers that grow their table of
    // parameters to the highest bound so far then grow it once.
    for (size_t r = n; r-- > 0;) {
      const std::vector<ExchangeValue>& values = rows[at + r].values;
      for (size_t i = width; i-- > 0;) {
        const int index = static_cast<int>(r * width + i);
        if (held(i)) {
          st.SetText(index, values[i]);
        } else {
          BindValue(st, index, values[i], binary_[i]);
        }
      }
    }
    st.Execute();
  }
}

Status COdbcReplTable::InsertRows(const std::vector<ApplyRow>& rows) {
  try {
    if (rows.size() == 1) {
      for (size_t i = 0; i < binary_.size(); ++i) BindValue(insert_one_, static_cast<int>(i), rows[0].values[i], binary_[i]);
      insert_one_.Execute();
      return Status::Ok();
    }
    if (arrays_) {
      for (size_t c = 0; c < binary_.size(); ++c) BindColumnArray(insert_, rows, c);
      insert_.Execute();
      return Status::Ok();
    }
    InsertChunks(rows, table_->sql_name(), insert_);
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

void COdbcReplTable::MakeStaging() {
  if (!staging_.empty()) return;
  // Made like the table's own columns, so that values take the same types
  // there as they would in the table.
  const std::string name = table_->Quote("kestrum_apply_" + std::to_string(database_.NextCursorNumber()));
  command_.ExecDirect("CREATE TEMPORARY TABLE " + name + " AS SELECT " + column_list_ + " FROM " +
                          table_->sql_name() + " WHERE 1 = 0",
                      COdbcStatement::kDriverDefault);
  command_.Close();
  staging_ = name;
  stage_clear_.Prepare("DELETE FROM " + staging_, COdbcStatement::kDriverDefault);
  update_.Prepare("UPDATE " + table_->sql_name() + " AS d SET " + assignments_ + " FROM " + staging_ +
                      " AS s WHERE d." + id_column_ + " = s." + id_column_,
                  COdbcStatement::kDriverDefault);
}

void COdbcReplTable::DropStaging() {
  if (staging_.empty()) return;
  const std::string name = std::move(staging_);
  staging_.clear();
  stage_.Close();
  stage_clear_.Close();
  update_.Close();
  // Within a transaction that failed the drop fails too; its rollback
  // removes the table then.
  try {
    command_.ExecDirect("DROP TABLE " + name, COdbcStatement::kDriverDefault);
  } catch (const CSQLException&) {
  }
  command_.Close();
}

Status COdbcReplTable::UpdateRows(const std::vector<ApplyRow>& rows) {
  try {
    if (rows.size() == 1) {
      const int count = static_cast<int>(binary_.size());
      for (int i = 0; i < count; ++i) BindValue(update_one_, i, rows[0].values[i], binary_[i]);
      update_id_ = rows[0].id;
      update_one_.BindParameter(count, SQL_INTEGER, &update_id_, 0, 0, SQL_PARAM_INPUT);
      update_one_.Execute();
      return Status::Ok();
    }
    if (arrays_) {
      update_ids_.clear();
      for (const ApplyRow& row : rows) update_ids_.push_back(row.id);
      std::sort(update_ids_.begin(), update_ids_.end());
      const std::vector<IdRun> runs = id_ranges_ && !ranges_crowded_
                                          ? DenseIdRuns(update_ids_, kIdRangeMinRows, kIdRangeMaxGap)
                                          : std::vector<IdRun>();
      const int width = static_cast<int>(binary_.size());
      if (runs.size() == 1 && runs[0].end - runs[0].begin == update_ids_.size()) {
        for (size_t c = 0; c < binary_.size(); ++c) BindColumnArray(update_range_, rows, c);
        range_bounds_[0] = update_ids_.front();
        range_bounds_[1] = update_ids_.back();
        for (int p = 0; p < 2; ++p)
          update_range_.BindParameter(width + p, SQL_INTEGER, &range_bounds_[p], 0, 0, SQL_PARAM_INPUT);
        update_range_.Execute();
        return Status::Ok();
      }
      for (size_t c = 0; c < binary_.size(); ++c) BindColumnArray(update_, rows, c);
      BindIdArray(update_, update_ids_, width);
      update_.Execute();
      return Status::Ok();
    }
    if (sqlite_) {
      using Scope = SqliteDialect::UpdateScope;
      for (size_t at = 0; at < rows.size(); at += values_rows_) {
        const size_t n = std::min(values_rows_, rows.size() - at);
        COdbcStatement& st = n == values_rows_ ? update_ : tail_;
        UpdateSqliteRows(rows.data() + at, n, st, n != values_rows_ || st.Text().empty(),
                         kept_.empty() ? Scope::kAll : Scope::kKeptEqual);
        // Every row of the batch is there (its stored time was found in
        // this transaction): fewer changed means some change their key.
        if (kept_.empty() || SqliteChangedRows() == static_cast<long>(n)) continue;
        UpdateSqliteRows(rows.data() + at, n, update_moved_, moved_rows_ != n, Scope::kKeptChanged);
        moved_rows_ = n;
      }
      return Status::Ok();
    }
    MakeStaging();
    stage_clear_.Execute();
    InsertChunks(rows, staging_, stage_);
    update_.Execute();
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

void COdbcReplTable::UpdateSqliteRows(const ApplyRow* rows, size_t count, COdbcStatement& st, bool prepare,
                                      SqliteDialect::UpdateScope scope) {
  const size_t width = binary_.size();
  if (prepare) {
    st.Prepare(SqliteDialect::UpdateRows(table_->sql_name(), targets_, id_column_, count, scope, kept_),
               COdbcStatement::kDriverDefault);
    // Ids and texts are bound once for every run of the statement; binary
    // values go at execution time, bound with each row. From the last
    // parameter back, as InsertChunks binds.
    for (size_t r = count; r-- > 0;) {
      const int first = static_cast<int>(r * (width + 1));
      st.BindParameter(first + static_cast<int>(width), SQL_INTEGER, &row_ids_[r], 0, 0, SQL_PARAM_INPUT);
      for (size_t i = width; i-- > 0;)
        if (!binary_[i]) st.BindText(first + static_cast<int>(i));
    }
  }
  for (size_t r = 0; r < count; ++r) {
    const int first = static_cast<int>(r * (width + 1));
    row_ids_[r] = rows[r].id;
    for (size_t i = 0; i < width; ++i) {
      if (binary_[i]) {
        BindValue(st, first + static_cast<int>(i), rows[r].values[i], true);
      } else {
        st.SetText(first + static_cast<int>(i), rows[r].values[i]);
      }
    }
  }
  st.Execute();
}

Status COdbcReplTable::RunSavepoint(int step) {
  // Without savepoints that hold, a failed batch cannot be undone alone:
  // the import then fails with the batch's error and is rolled back whole.
  if (!database_.SavepointsHold())
    return step == 1 ? Status::Error("the data source's Protocol item leaves no savepoint to return to")
                     : Status::Ok();
  try {
    savepoint_[step].Execute();
    return Status::Ok();
  } catch (const CSQLException& e) {
    return Fault(e);
  }
}

Status COdbcReplTable::SetSavepoint() { return RunSavepoint(0); }
Status COdbcReplTable::RollbackToSavepoint() { return RunSavepoint(1); }
Status COdbcReplTable::ReleaseSavepoint() { return RunSavepoint(2); }

}  // namespace kestrum
