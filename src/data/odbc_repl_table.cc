/*
 * Moves rows between a replicated table and an exchange file over ODBC. For an export, ReIndex
 * gives ids to rows without one, OpenEx selects the rows changed since a time and TableToFileEx
 * writes them out; FetchDelIndex collects the ids the table holds. For an import, FileToTableEx
 * deletes the rows of old_ids_, then inserts or updates from the file's section. These methods
 * start with Resolve, except TableToFileEx, which goes on from the row OpenEx left in query_.
 * Driver errors arrive as CSQLException and leave as CvoDBExp, while refusals go through Fail.
 */
#include "data/odbc_repl_table.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "data/date_time_value.h"
#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/odbc_connection.h"
#include "data/odbc_row_key.h"
#include "data/repl_columns.h"
#include "data/sql_exception.h"
#include "data/table_list.h"
#include "data/vo_db_exp.h"

namespace kestrum {

namespace {

// How VOREPL_UPD texts are read when an incoming row meets a stored one.
constexpr char kTimeFormat[] = "YYYY-MM-DD HH:mm:ss";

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

// A VOREPL_ID text of the file as an id: a decimal number from 1 to
// 2147483647, or nothing.
std::optional<int32_t> ParseId(const ExchangeValue& value) {
  // INT32_MAX has ten digits, and the length limit keeps n far from overflowing int64_t.
  // "2147483648" passes the loop and is refused by the range check after it; "0000000007" is read
  // as 7; a sign or a space is refused.
  if (!value || value->empty() || value->size() > 10) return std::nullopt;
  int64_t n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n <= 0 || n > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(n);
}

// The since-time of the job ("%4d-%02d-%02d %02d:%02d:%02d") as the text
// both drivers compare a timestamp with; nothing when it is no such time.
std::optional<std::string> SinceText(const std::string& since) {
  // The %n stores how many characters were read, and comparing that with the length refuses
  // trailing text: "2024-01-02 03:04:05x" yields all six fields, but used is 19 and the size 20.
  int y, mo, d, h, mi, s, used = 0;
  if (std::sscanf(since.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      static_cast<size_t>(used) != since.size())
    return std::nullopt;
  if (!IsSinceTime(y, mo, d, h, mi, s)) return std::nullopt;
  char text[96];
  // Printed anew with leading zeros, since sscanf also takes shorter fields: "2024-1-2 3:4:5"
  // becomes "2024-01-02 03:04:05", the form in which comparing as text gives the order in time.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return std::string(text);
}

// For messages only: a value of more than 40 bytes is cut to its first 40 and marked with "...",
// and NULL stands without quotes, so that it differs from the text "NULL".
std::string Quoted(const ExchangeValue& value) {
  if (!value) return "NULL";
  std::string shown(value->substr(0, 40));
  return "\"" + shown + (value->size() > 40 ? "...\"" : "\"");
}

}  // namespace

COdbcReplTable::COdbcReplTable(COdbcConnection& connection) : connection_(connection) {
  // Separate statements let FileToTableEx keep its lookup, insert and update prepared side by side
  // while it goes through the rows.
  for (COdbcStatement* st : {&query_, &command_, &lookup_, &insert_, &update_}) st->Attach(&connection_.Database(), true);
}

COdbcReplTable::~COdbcReplTable() { CloseStatements(); }

void COdbcReplTable::CloseStatements() {
  for (COdbcStatement* st : {&query_, &command_, &lookup_, &insert_, &update_}) st->Close();
}

void COdbcReplTable::Close() {
  CReplTable::Close();
  CloseStatements();
  // Forgetting the table makes the next Resolve read the catalogue again.
  table_.reset();
}

// Keeps the last table resolved, so that consecutive calls for one name, in any case, ask the
// catalogue once. table_ is set last, after both replication columns are found; a failure
// therefore leaves it empty and the next call tries again. The pointer returned leads into table_
// and holds only until Close or a Resolve of another name.
const OdbcTableInfo* COdbcReplTable::Resolve(const std::string& name) {
  if (table_ && SameNameAnyCase(table_->name(), name)) return &*table_;
  table_.reset();
  Result<OdbcTableInfo> info = OdbcTableInfo::Resolve(connection_.Database(), name);
  if (!info.ok()) {
    Fail(info.status().message());
    return nullptr;
  }
  id_column_ = info->SqlColumn(kReplIdColumn);
  upd_column_ = info->SqlColumn(kReplUpdColumn);
  if (id_column_.empty() || upd_column_.empty()) {
    Fail("table " + info->name() + " has no column " + (id_column_.empty() ? kReplIdColumn : kReplUpdColumn));
    return nullptr;
  }
  table_ = std::move(*info);
  return &*table_;
}

// The parentheses matter: ReIndexByKey puts this after "key = ? AND ", and without them the OR
// would let the UPDATE reach every row whose id is 0, whatever its key.
std::string COdbcReplTable::WithoutId() const { return "(" + id_column_ + " IS NULL OR " + id_column_ + " = 0)"; }

int COdbcReplTable::FetchDelIndex(const std::string& name) {
  try {
    if (Resolve(name) == nullptr) return 1;
    query_.Prepare("SELECT " + id_column_ + " FROM " + table_->sql_name() + " WHERE " + id_column_ + " IS NOT NULL",
                   COdbcStatement::kDriverDefault);
    // One variable receives the id of each row fetched. It has no way to show a NULL, so the query
    // leaves those rows out.
    SQLINTEGER id = 0;
    query_.BindColumn(0, SQL_C_SLONG, &id, sizeof id);
    query_.Execute();
    // The set refuses 0: it marks a row that has no id yet.
    while (query_.Fetch(false)) current_ids_.Add(id);
    query_.Close();
    return 0;
  } catch (const CSQLException& e) {
    throw CvoDBExp("table " + name + ": the ids cannot be read: " + e.Message(), 16);
  }
}

int COdbcReplTable::ReIndex(const std::string& name, const std::string& databaseId) {
  CReplTable::MakeReplId(1, databaseId);  // refuses a database id that is not two digits
  try {
    if (Resolve(name) == nullptr) return 1;
    // A driver with positioned updates needs no key to find a row again; for the others the key
    // must identify it. Both catch blocks below roll back before throwing, so that a transaction
    // begun by ReIndexByKey does not stay open and autocommit is on again.
    if (connection_.Database().SupportsPositionedUpdate()) return ReIndexPositioned(name, databaseId);
    return ReIndexByKey(name, databaseId);
  } catch (const CSQLException& e) {
    connection_.Rollback();
    throw CvoDBExp("table " + name + ": rows cannot be given ids: " + e.Message(), 11);
  } catch (const CvoDBExp&) {
    connection_.Rollback();
    throw;
  }
}

// The count comes back as the driver's text, or as nothing when it gives no value. ReIndexByKey
// then goes on to look at the rows themselves, while ReIndexPositioned takes it as zero.
std::optional<std::string> COdbcReplTable::CountRowsWithoutId() {
  query_.ExecDirect("SELECT COUNT(*) FROM " + table_->sql_name() + " WHERE " + WithoutId(),
                    COdbcStatement::kDriverDefault);
  query_.Fetch(true);
  std::optional<std::string> count;
  if (const char* value = query_.GetValue(0)) count = value;
  query_.Close();
  return count;
}

int COdbcReplTable::ReIndexByKey(const std::string& name, const std::string& databaseId) {
  // Most exports find every row with an id: one count settles it, without
  // asking the catalogue for a key.
  const std::optional<std::string> count = CountRowsWithoutId();
  const bool none = count && *count == "0";
  if (none) return 0;
  Result<std::vector<std::string>> key = FindRowKey(connection_.Database(), *table_);
  if (!key.ok()) return Fail(key.status().message());
  // For key columns a and b, keyList becomes "a, b" and keyMatch "a = ? AND b = ? AND ", with the
  // names quoted. The trailing AND is there for WithoutId(), which completes the WHERE of the
  // UPDATE.
  std::string keyList;
  std::string keyMatch;
  for (size_t i = 0; i < key->size(); ++i) {
    keyList += (i ? ", " : "") + table_->Quote((*key)[i]);
    keyMatch += table_->Quote((*key)[i]) + " = ? AND ";
  }
  // The key values of every row without id, read before any is changed.
  struct KeyValue {
    std::string bytes;
    bool binary;
  };
  std::vector<std::vector<KeyValue>> rows;
  query_.Prepare("SELECT " + keyList + " FROM " + table_->sql_name() + " WHERE " + WithoutId(),
                 COdbcStatement::kDriverDefault);
  query_.Execute();
  while (query_.Fetch(true)) {
    std::vector<KeyValue> row;
    for (size_t c = 0; c < key->size(); ++c) {
      const char* v = query_.GetValue(static_cast<int>(c));
      // A NULL never satisfies "= ?", so the UPDATE could not find this row again. The whole table
      // is refused before any id is written.
      if (v == nullptr)
        return Fail("a row of table " + table_->name() + " has no value in its key column " + (*key)[c] +
                    ", so it cannot be given an id");
      // The length comes from the driver, so a key value with a zero byte in it is kept whole. The
      // binary flag is kept too, so that the value is bound again as the kind it was read as.
      row.push_back({std::string(v, query_.GetLength(static_cast<int>(c))),
                     IsBinaryType(query_.GetColumnType(static_cast<int>(c)))});
    }
    rows.push_back(std::move(row));
  }
  query_.Close();
  if (rows.empty()) return 0;

  // One block of counter values for all rows, so that the registry is
  // written once per table, not once per row.
  const int first = NextReplId(name, static_cast<int>(rows.size()));
  if (connection_.BeginTrans() != 0) return Fail("a transaction cannot be started to give ids");
  command_.Prepare("UPDATE " + table_->sql_name() + " SET " + id_column_ + " = ? WHERE " + keyMatch + WithoutId(),
                   COdbcStatement::kDriverDefault);
  SQLINTEGER newId = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    // Row r takes the counter first + r: with a first of 41 and three rows, the counters are 41,
    // 42 and 43.
    newId = MakeReplId(first + static_cast<int>(r), std::string(databaseId));
    // The new id is the first question mark of the UPDATE, in its SET, so the key values start at
    // parameter 1.
    command_.BindParameter(0, SQL_INTEGER, &newId, 0, 0, SQL_PARAM_INPUT);
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const KeyValue& v = rows[r][c];
      command_.BindParameter(static_cast<int>(c) + 1, v.binary ? SQL_LONGVARBINARY : SQL_CHAR, v.bytes.data(),
                             static_cast<int>(v.bytes.size()), 0, SQL_PARAM_INPUT);
    }
    command_.Execute();
    // A row deleted or given an id meanwhile matches nothing; a key that
    // matches several rows is no key.
    if (command_.RowCount() > 1) {
      // This also takes back the ids given to the earlier rows of the table, so it ends with
      // either all of its new ids or none.
      connection_.Rollback();
      return Fail("the key of table " + table_->name() + " (" + keyList + ") matches several rows");
    }
  }
  command_.Close();
  if (connection_.Commit() != 0) return Fail("the new ids of table " + table_->name() + " cannot be committed");
  return 0;
}

// Walks the rows without id with an updatable cursor and writes each id to the row the cursor
// stands on, so a table without a usable key can be served as well.
int COdbcReplTable::ReIndexPositioned(const std::string& name, const std::string& databaseId) {
  // A block for the rows counted now; rows added meanwhile take one more each.
  const std::optional<std::string> count = CountRowsWithoutId();
  const int counted = count ? std::atoi(count->c_str()) : 0;
  if (counted <= 0) return 0;
  int next = NextReplId(name, counted);
  // Counters next to last are reserved. With three rows counted and a first of 41, last is 43; a
  // fourth row finds next at 44 and fetches a counter of its own, which sets both to the same
  // value.
  int last = next + counted - 1;
  query_.Prepare("SELECT * FROM " + table_->sql_name() + " WHERE " + WithoutId() + " FOR UPDATE OF " + id_column_,
                 COdbcStatement::kDynamic);
  query_.Execute();
  // The UPDATE names the cursor of query_, which therefore has to stay open, and on the row
  // concerned, while command_ executes.
  command_.Prepare("UPDATE " + table_->sql_name() + " SET " + id_column_ + " = ? WHERE CURRENT OF " +
                       query_.CursorName(),
                   COdbcStatement::kDriverDefault);
  SQLINTEGER newId = 0;
  // Bound once, outside the loop: each Execute reads what newId holds at that moment, so the
  // variable must outlive the loop and be set before the call.
  command_.BindParameter(0, SQL_INTEGER, &newId, 0, 0, SQL_PARAM_INPUT);
  while (query_.Fetch(true)) {
    if (next > last) next = last = NextReplId(name);
    newId = MakeReplId(next++, databaseId);
    command_.Execute();
  }
  command_.Close();
  query_.Close();
  return 0;
}

int COdbcReplTable::OpenEx(const std::string& name, const std::string& since) {
  try {
    if (Resolve(name) == nullptr) return 1;
    std::optional<std::string> sinceText = SinceText(since);
    if (!sinceText) return Fail("the since-time \"" + since + "\" is no time of the form YYYY-MM-DD HH:MM:SS");
    // Bound as text of whole seconds, so that a row stamped exactly at the
    // since-time compares equal on every driver.
    query_.Prepare("SELECT * FROM " + table_->sql_name() + " WHERE " + upd_column_ + " >= ?",
                   COdbcStatement::kDriverDefault);
    query_.BindParameter(0, SQL_CHAR, sinceText->data(), static_cast<int>(sinceText->size()), 0, SQL_PARAM_INPUT);
    query_.Execute();
    // The first row is fetched here and stays current. TableToFileEx writes it before fetching the
    // next, so query_ must not be used for anything else between the two calls.
    query_.Fetch(true);
    columns_.clear();
    if (query_.IsEnd()) return 0;  // no changed row: a section without columns
    const int count = query_.GetColumnCount();
    for (int c = 0; c < count; ++c) {
      std::string column;
      query_.DescribeColumn(c, &column);
      columns_.push_back({UpperCaseName(column), query_.GetColumnType(c)});
    }
    return 0;
  } catch (const CSQLException& e) {
    throw CvoDBExp("table " + name + ": the changed rows cannot be read: " + e.Message(), 12);
  }
}

int COdbcReplTable::TableToFileEx() {
  try {
    const int count = static_cast<int>(columns_.size());
    // With no columns nothing is written, which is how OpenEx leaves a table without changed rows.
    // Otherwise values go out row by row in the order of columns_, with NULL written apart from an
    // empty value.
    while (count > 0 && !query_.IsEnd()) {
      for (int c = 0; c < count; ++c) {
        const char* value = query_.GetValue(c);
        Status st = value == nullptr ? writer_->WriteNull()
                                     : writer_->WriteValue(std::string_view(value, query_.GetLength(c)));
        if (!st.ok()) return Fail(st.message());
      }
      query_.Fetch(true);
    }
    query_.Close();
    return 0;
  } catch (const CSQLException& e) {
    throw CvoDBExp("the changed rows cannot be read: " + e.Message(), 16);
  }
}

// Works in a fixed order: check every column of the file, delete the rows of old_ids_, then apply
// the file's rows one at a time. An unknown column is thus refused before anything changes, but a
// bad id is found only when its row is reached. No transaction is begun or ended here. idIndex and
// updIndex are the places of the id and the time within a file row.
int COdbcReplTable::FileToTableEx(const std::string& name, int idIndex, int updIndex) {
  try {
    const OdbcTableInfo* table = Resolve(name);
    if (table == nullptr) return 1;
    // Every column of the file must be one of the table's: only the
    // catalogue's names, quoted, reach a statement.
    std::vector<std::string> targets;
    std::vector<bool> binary;
    for (const ExchangeColumn& column : columns_) {
      int at = table->FindColumn(column.name);
      if (at < 0)
        return Fail("table " + table->name() + " has no column " + column.name + ", which the exchange file carries");
      targets.push_back(table->SqlColumn(column.name));
      binary.push_back(IsBinaryType(table->columns()[at].type));
    }

    command_.Prepare("DELETE FROM " + table->sql_name() + " WHERE " + id_column_ + " = ?",
                     COdbcStatement::kDriverDefault);
    SQLINTEGER deleted = 0;
    command_.BindParameter(0, SQL_INTEGER, &deleted, 0, 0, SQL_PARAM_INPUT);
    old_ids_.Reset();
    // Next answers -1 after the last id. The loop only changes the bound variable, and RowsDeleted
    // goes up by one for each id executed.
    for (int32_t id = old_ids_.Next(); id != -1; id = old_ids_.Next()) {
      deleted = id;
      command_.Execute();
      ++connection_.RowsDeleted;
    }
    command_.Close();
    // A section without columns carries no rows, so the deletions above were all there was to
    // apply.
    if (columns_.empty()) return 0;

    // For targets A and B these become "A, B", "?, ?" and "A = ?, B = ?". The insert and the
    // update thus number the file's columns alike, 0 and 1, and the id in the WHERE of the update
    // follows as parameter 2, which is count.
    std::string columnList, marks, assignments;
    for (size_t i = 0; i < targets.size(); ++i) {
      columnList += (i ? ", " : "") + targets[i];
      marks += i ? ", ?" : "?";
      assignments += (i ? ", " : "") + targets[i] + " = ?";
    }
    lookup_.Prepare("SELECT " + id_column_ + ", " + upd_column_ + " FROM " + table->sql_name() + " WHERE " +
                        id_column_ + " = ?",
                    COdbcStatement::kDriverDefault);
    SQLINTEGER lookupId = 0;
    lookup_.BindParameter(0, SQL_INTEGER, &lookupId, 0, 0, SQL_PARAM_INPUT);
    insert_.Prepare("INSERT INTO " + table->sql_name() + " (" + columnList + ") VALUES (" + marks + ")",
                    COdbcStatement::kDriverDefault);
    update_.Prepare("UPDATE " + table->sql_name() + " SET " + assignments + " WHERE " + id_column_ + " = ?",
                    COdbcStatement::kDriverDefault);
    const int count = static_cast<int>(targets.size());
    SQLINTEGER storedId = 0;
    std::vector<ExchangeValue> row;
    ExchangeRowCursor rows = section_->Rows();
    while (rows.Next(&row)) {
      std::optional<int32_t> id = ParseId(row[idIndex]);
      if (!id)
        return Fail("a row of the exchange file has the VOREPL_ID " + Quoted(row[idIndex]) +
                    ", which is no id; table " + table->name() + " is refused");
      lookupId = *id;
      lookup_.Execute();
      // No stored row has this id, so the file's row is new and goes in whole, without comparing
      // times.
      if (!lookup_.Fetch(true)) {
        for (int i = 0; i < count; ++i) BindValue(insert_, i, row[i], binary[i]);
        insert_.Execute();
        ++connection_.RowsInserted;
        NoteInsertedId(name, *id);
        continue;
      }
      // A stored time that is NULL reads as empty: any valid time is later.
      const char* storedText = lookup_.GetValue(1);
      const CDateTimeValue stored(storedText ? storedText : "", kTimeFormat);
      storedId = *id;
      // Closed only once stored has been built from the fetched text, and before update_ runs, so
      // that no read of the row is open while it is written.
      lookup_.CloseCursor();
      const std::string incomingText = row[updIndex] ? std::string(*row[updIndex]) : std::string();
      // The stored row gives way only to a strictly later time. If it holds 10:00:00, an incoming
      // 10:00:00 of the same day is skipped and 10:00:01 replaces it.
      if (!CDateTimeValue(incomingText.c_str(), kTimeFormat).IsLaterThan(stored)) continue;
      for (int i = 0; i < count; ++i) BindValue(update_, i, row[i], binary[i]);
      update_.BindParameter(count, SQL_INTEGER, &storedId, 0, 0, SQL_PARAM_INPUT);
      update_.Execute();
      ++connection_.RowsUpdated;
    }
    lookup_.Close();
    insert_.Close();
    update_.Close();
    return 0;
  } catch (const CSQLException& e) {
    throw CvoDBExp("table " + name + ": the exchange file cannot be applied: " + e.Message(), 14);
  }
}

}  // namespace kestrum
