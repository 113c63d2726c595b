#include "data/dao/dao_repl_table.h"

#include <algorithm>
#include <climits>

#include "data/dao/dao_value_codec.h"
#include "data/date_time_value.h"
#include "data/exchange_file_writer.h"
#include "data/id_runs.h"
#include "data/repl_columns.h"
#include "data/sqlite_id_stretch.h"
#include "data/table_list.h"

namespace kestrum {

namespace {

// How VOREPL_UPD texts of type 1 are read when an incoming row meets a stored one.
constexpr char kTimeFormat[] = "MM/DD/YYYY HH:mm:ss";

// Rows of one multi-row INSERT, parameters of one statement at most, and
// ids of one IN list.
constexpr size_t kValuesRows = 100;
constexpr size_t kMaxParameters = 4000;
constexpr size_t kIdChunk = 500;
// Rows a statement gives ids to: ten times the default, as a statement per
// 100 rows spends a tenth of giving ids on running statements.
constexpr size_t kDaoIdBatchRows = 1000;
// A run of sorted ids is read as one range when it has this many ids at
// least, no two neighbours further apart than kRangeGap (32 counter values
// of one database), and the range holds at most kRangeRowsPerId rows an id:
// a row read in passing costs about half a seek.
constexpr size_t kRangeMinIds = 64;
constexpr int64_t kRangeGap = 3200;
constexpr size_t kRangeRowsPerId = 2;

}  // namespace

CDaoReplTable::CDaoReplTable(CDaoDatabase& database, ReplTransactions& transactions, ReplStatistics& statistics)
    : CReplTable(transactions, statistics), database_(database) {}

CDaoReplTable::~CDaoReplTable() { CloseTable(); }

void CDaoReplTable::CloseTable() {
  for (DaoStatement* st : {&query_, &set_id_, &set_ids_, &set_id_range_, &delete_, &lookup_, &insert_, &update_, &quick_update_,
                           &tail_, &range_count_, &range_scan_})
    st->Finalize();
  range_lookup_ = false;
  quick_sql_.clear();
  set_ids_rows_ = 0;
  table_.reset();
  types_.clear();
  row_ready_ = false;
}

size_t CDaoReplTable::IdBatchRows() const {
  if (!database_.IsOpen()) return kDaoIdBatchRows;
  const int limit = sqlite3_limit(database_.Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  return std::clamp<size_t>(static_cast<size_t>(std::max(limit, 2)) / 2, 1, kDaoIdBatchRows);
}

Status CDaoReplTable::Fault(const std::string& what, const Status& why) const {
  return DatabaseFault("Error : " + what + ": " + why.message());
}

Status CDaoReplTable::Resolve(const std::string& name) {
  if (table_ && UpperCaseName(table_->name) == UpperCaseName(name)) return Status::Ok();
  CloseTable();
  Result<DaoTableDef> def = ResolveTableDef(database_, name);
  if (!def.ok()) return def.status();
  const int id = def->FindField(kReplIdColumn);
  const int upd = def->FindField(kReplUpdColumn);
  if (id < 0 || upd < 0)
    return Status::Error("table " + def->name + " has no column " + (id < 0 ? kReplIdColumn : kReplUpdColumn));
  sql_name_ = QuoteDaoName(def->name);
  id_column_ = QuoteDaoName(def->fields[id].name);
  upd_column_ = QuoteDaoName(def->fields[upd].name);
  table_ = std::move(*def);
  return Status::Ok();
}

Result<std::vector<ReplRowKey>> CDaoReplTable::FindRowsWithoutId(const std::string& name) {
  if (Status st = Resolve(name); !st.ok()) return st;
  const std::string withoutId = WithoutIdCondition(id_column_);
  without_id_ = withoutId;
  set_ids_.Finalize();
  set_id_range_.Finalize();
  set_ids_rows_ = 0;
  DaoStatement rows;
  if (Status st = rows.Prepare(database_, "SELECT rowid FROM " + sql_name_ + " WHERE " + withoutId);
      !st.ok())
    return Status::Error("the rows of table " + table_->name + " without id cannot be found by their row id: " +
                         st.message());
  std::vector<ReplRowKey> keys;
  for (;;) {
    Result<bool> row = rows.Step();
    if (!row.ok()) return Fault("the rows of table " + table_->name + " without id", row.status());
    if (!*row) break;
    keys.emplace_back().values.push_back({std::to_string(rows.ColumnInt(0)), false});
  }
  if (keys.empty()) return keys;
  if (Status st = set_id_.Prepare(database_, "UPDATE " + sql_name_ + " SET " + id_column_ +
                                                              " = ? WHERE rowid = ? AND " + withoutId);
      !st.ok())
    return Fault("giving ids in table " + table_->name, st);
  return keys;
}

Status CDaoReplTable::SetRowId(const ReplRowKey& row, int32_t id) {
  set_id_.Reset();
  set_id_.BindInt(1, id);
  set_id_.BindInt(2, std::stoll(row.values.at(0).bytes));
  Result<bool> done = set_id_.Step();
  if (!done.ok()) return Fault("giving ids in table " + table_->name, done.status());
  return Status::Ok();
}

Status CDaoReplTable::SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) {
  if (rows.empty()) return Status::Ok();
  std::vector<int64_t> rowIds;
  rowIds.reserve(rows.size());
  for (const ReplRowKey& row : rows) rowIds.push_back(std::stoll(row.values.at(0).bytes));
  // Rows added together sit side by side and take a block of ids in their
  // order: the id follows from the row id.
  bool stretch = rows.size() > 1;
  const int64_t step = rows.size() > 1 ? static_cast<int64_t>(ids[1]) - ids[0] : 0;
  for (size_t r = 1; stretch && r < rows.size(); ++r)
    stretch = rowIds[r] == rowIds[r - 1] + 1 && static_cast<int64_t>(ids[r]) - ids[r - 1] == step;
  if (stretch) {
    if (!set_id_range_.IsPrepared()) {
      // The id's index would find every row without id for each range: the
      // row id's range is the way in.
      const std::string plainId = "+" + id_column_;
      if (Status st = set_id_range_.Prepare(database_, "UPDATE " + sql_name_ + " SET " + id_column_ +
                                                           " = ?1 + (rowid - ?2) * ?4 WHERE rowid BETWEEN ?2 AND ?3 "
                                                           "AND " + WithoutIdCondition(plainId));
          !st.ok())
        return Fault("giving ids in table " + table_->name, st);
    }
    set_id_range_.Reset();
    set_id_range_.BindInt(1, ids[0]);
    set_id_range_.BindInt(2, rowIds.front());
    set_id_range_.BindInt(3, rowIds.back());
    set_id_range_.BindInt(4, step);
    Result<bool> done = set_id_range_.Step();
    if (!done.ok()) return Fault("giving ids in table " + table_->name, done.status());
    return Status::Ok();
  }
  if (set_ids_rows_ != rows.size()) {
    // Each row finds its id among the values by its row id; a CASE would
    // cost a comparison per key for every row.
    std::string values;
    for (size_t r = 0; r < rows.size(); ++r) values += r ? ", (?, ?)" : "(?, ?)";
    if (Status st = set_ids_.Prepare(database_, "UPDATE " + sql_name_ + " SET " + id_column_ +
                                                    " = v.column2 FROM (VALUES " + values + ") AS v WHERE " +
                                                    sql_name_ + ".rowid = v.column1 AND " + without_id_);
        !st.ok())
      return Fault("giving ids in table " + table_->name, st);
    set_ids_rows_ = rows.size();
  }
  set_ids_.Reset();
  int at = 1;
  for (size_t r = 0; r < rows.size(); ++r) {
    set_ids_.BindInt(at++, rowIds[r]);
    set_ids_.BindInt(at++, ids[r]);
  }
  Result<bool> done = set_ids_.Step();
  if (!done.ok()) return Fault("giving ids in table " + table_->name, done.status());
  return Status::Ok();
}

Result<std::optional<size_t>> CDaoReplTable::CountRowsForOneStatement(const std::string& name) {
  stretch_counted_ = false;
  // A table that cannot be resolved, or whose column takes the name rowid,
  // is the key road's to refuse or to read as it does.
  if (!Resolve(name).ok() || table_->FindField("rowid") >= 0) return std::optional<size_t>();
  Result<bool> indexed = IdLeadsAnIndex();
  if (!indexed.ok()) return indexed.status();
  DaoStatement span;
  // A table without row ids (WITHOUT ROWID) fails here: the key road says so.
  if (!span.Prepare(database_, SqliteIdStretch::Span(sql_name_, id_column_, "rowid", *indexed)).ok())
    return std::optional<size_t>();
  Result<bool> row = span.Step();
  if (!row.ok()) return Fault("counting the rows of table " + table_->name + " without id", row.status());
  const int64_t count = *row ? span.ColumnInt(0) : 0;
  if (count == 0) return std::optional<size_t>(0);
  if (span.ColumnType(1) != SQLITE_INTEGER || span.ColumnType(2) != SQLITE_INTEGER) return std::optional<size_t>();
  const int64_t low = span.ColumnInt(1), high = span.ColumnInt(2);
  // Side by side, as rows added together are; else the key road gives
  // each stretch of them its own range.
  if (static_cast<uint64_t>(high) - static_cast<uint64_t>(low) != static_cast<uint64_t>(count) - 1)
    return std::optional<size_t>();
  stretch_counted_ = true;
  stretch_low_ = low;
  stretch_high_ = high;
  return std::optional<size_t>(static_cast<size_t>(count));
}

Result<bool> CDaoReplTable::GiveIdsInOneStatement(int32_t first, size_t count) {
  if (!stretch_counted_) return false;
  stretch_counted_ = false;
  DaoStatement give;
  if (Status st = give.Prepare(database_, SqliteIdStretch::Give(sql_name_, id_column_, "rowid")); !st.ok())
    return Fault("giving ids in table " + table_->name, st);
  give.BindInt(1, first);
  give.BindInt(2, stretch_low_);
  give.BindInt(3, kIdCounterStep);
  give.BindInt(4, stretch_low_);
  give.BindInt(5, stretch_high_);
  Result<bool> done = give.Step();
  if (!done.ok()) return Fault("giving ids in table " + table_->name, done.status());
  // Fewer rows than counted: some were given an id or deleted meanwhile.
  return static_cast<size_t>(sqlite3_changes(database_.Handle())) == count;
}

Status CDaoReplTable::CollectIds(const std::string& name, CIdSet* ids) {
  if (Status st = Resolve(name); !st.ok()) return st;
  DaoStatement rows;
  if (Status st = rows.Prepare(database_,
                               "SELECT " + id_column_ + " FROM " + sql_name_ + " WHERE " + id_column_ + " IS NOT NULL");
      !st.ok())
    return Fault("reading the ids of table " + table_->name, st);
  for (;;) {
    Result<bool> row = rows.Step();
    if (!row.ok()) return Fault("reading the ids of table " + table_->name, row.status());
    if (!*row) break;
    // The set refuses 0: it marks a row that has no id yet.
    const int64_t id = rows.ColumnInt(0);
    if (id > 0 && id <= INT32_MAX) ids->Add(static_cast<int32_t>(id));
  }
  return Status::Ok();
}

Result<std::vector<ExchangeColumn>> CDaoReplTable::OpenChangedRows(const std::string& name, const std::string& since) {
  if (Status st = Resolve(name); !st.ok()) return st;
  std::optional<std::string> sinceText = SinceTimeText(since);
  if (!sinceText) return Status::Error("the since-time \"" + since + "\" is no time of the form YYYY-MM-DD HH:MM:SS");
  // Selected by the definition's field names: SELECT * would also return
  // generated columns and shift every position after them.
  std::string list;
  std::vector<ExchangeColumn> columns;
  types_.clear();
  for (const DaoTableDef::Field& f : table_->fields) {
    list += (list.empty() ? "" : ", ") + QuoteDaoName(f.name);
    columns.push_back({UpperCaseName(f.name), f.type});
    types_.push_back(f.type);
  }
  if (Status st = query_.Prepare(database_,
                                 "SELECT " + list + " FROM " + sql_name_ + " WHERE " + upd_column_ + " >= ?");
      !st.ok())
    return Fault("reading the changed rows of table " + table_->name, st);
  query_.BindText(1, *sinceText);
  Result<bool> row = query_.Step();
  if (!row.ok()) return Fault("reading the changed rows of table " + table_->name, row.status());
  row_ready_ = *row;
  if (!row_ready_) return std::vector<ExchangeColumn>();  // no changed row: a section without columns
  return columns;
}

Status CDaoReplTable::StreamChangedRows(ExchangeFileWriter& writer) {
  const int count = static_cast<int>(types_.size());
  while (row_ready_) {
    for (int c = 0; c < count; ++c) {
      const std::optional<std::string_view> text = DaoValueText(query_, c, types_[c], &value_);
      Status st = text ? writer.WriteValue(*text) : writer.WriteNull();
      if (!st.ok()) return st;
    }
    Result<bool> row = query_.Step();
    if (!row.ok()) return Fault("reading the changed rows of table " + table_->name, row.status());
    row_ready_ = *row;
  }
  query_.Finalize();
  return Status::Ok();
}

Status CDaoReplTable::PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) {
  if (Status st = Resolve(name); !st.ok()) return st;
  // Every column of the file must be a field of the table: only the
  // definition's names, quoted, reach a statement.
  types_.clear();
  column_list_.clear();
  assignments_.clear();
  quick_set_.clear();
  quick_guard_.clear();
  quick_sql_.clear();
  std::string quickSet, quickGuard;
  for (const ExchangeColumn& column : columns) {
    const int at = table_->FindField(column.name);
    if (at < 0)
      return Status::Error("table " + table_->name + " has no column " + column.name +
                           ", which the exchange file carries");
    const DaoTableDef::Field& field = table_->fields[at];
    const std::string target = QuoteDaoName(field.name);
    const size_t position = types_.size();
    column_list_ += (types_.empty() ? "" : ", ") + target;
    assignments_ += (types_.empty() ? "" : ", ") + target + " = ?";
    types_.push_back(field.type);
    // Compared bytewise, so that a guard holds only where the assignment
    // would store the very value that is there.
    const bool isId = UpperCaseName(field.name) == kReplIdColumn;
    if ((field.primaryKey || isId) && field.integerAffinity) {
      quickGuard += " AND " + target + " IS ? COLLATE BINARY";
      quick_guard_.push_back(position);
    } else {
      quickSet += (quick_set_.empty() ? "" : ", ") + target + " = ?";
      quick_set_.push_back(position);
    }
  }
  values_rows_ = types_.empty() ? 1 : std::clamp<size_t>(kMaxParameters / types_.size(), 1, kValuesRows);
  for (DaoStatement* st : {&delete_, &lookup_, &insert_, &update_, &quick_update_, &tail_, &range_count_, &range_scan_})
    st->Finalize();
  range_lookup_ = false;
  if (table_->fields[table_->FindField(kReplIdColumn)].integerAffinity) {
    Result<bool> indexed = IdLeadsAnIndex();
    if (!indexed.ok()) return indexed.status();
    range_lookup_ = *indexed;
  }
  if (!quick_set_.empty() && !quick_guard_.empty()) {
    Result<bool> allowed = QuickUpdateAllowed();
    if (!allowed.ok()) return allowed.status();
    if (*allowed)
      quick_sql_ = "UPDATE " + sql_name_ + " SET " + quickSet + " WHERE " + id_column_ + " = ?" + quickGuard;
  }
  return Status::Ok();
}

Result<bool> CDaoReplTable::QuickUpdateAllowed() {
  // A trigger may name the columns left out (UPDATE OF), and a foreign key
  // acts on its columns being assigned; either way the full statement is
  // the one whose effects the table's owner expects. The id must be unique,
  // or a guard on the key would pass over rows that share the id.
  DaoStatement st;
  if (Status prepared = st.Prepare(
          database_,
          "SELECT NOT EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE) "
          "AND NOT EXISTS (SELECT 1 FROM pragma_foreign_key_list(?1)) "
          "AND NOT EXISTS (SELECT 1 FROM sqlite_schema s, pragma_foreign_key_list(s.name) f "
          "WHERE s.type = 'table' AND f.\"table\" = ?1 COLLATE NOCASE) "
          "AND EXISTS (SELECT 1 FROM pragma_index_list(?1) l WHERE l.\"unique\" = 1 AND l.partial = 0 "
          "AND (SELECT COUNT(*) FROM pragma_index_info(l.name)) = 1 "
          "AND (SELECT name FROM pragma_index_info(l.name)) = ?2 COLLATE NOCASE)");
      !prepared.ok())
    return Fault("reading the triggers, foreign keys and indexes of table " + table_->name, prepared);
  st.BindText(1, table_->name);
  st.BindText(2, table_->fields[table_->FindField(kReplIdColumn)].name);
  Result<bool> row = st.Step();
  if (!row.ok())
    return Fault("reading the triggers, foreign keys and indexes of table " + table_->name, row.status());
  return *row && st.ColumnInt(0) == 1;
}

Result<bool> CDaoReplTable::IdLeadsAnIndex() {
  DaoStatement st;
  if (Status prepared = st.Prepare(database_,
                                   "SELECT EXISTS (SELECT 1 FROM pragma_index_list(?1) l, pragma_index_info(l.name) i "
                                   "WHERE l.partial = 0 AND i.seqno = 0 AND i.name = ?2 COLLATE NOCASE)");
      !prepared.ok())
    return Fault("reading the indexes of table " + table_->name, prepared);
  st.BindText(1, table_->name);
  st.BindText(2, table_->fields[table_->FindField(kReplIdColumn)].name);
  Result<bool> row = st.Step();
  if (!row.ok()) return Fault("reading the indexes of table " + table_->name, row.status());
  return *row && st.ColumnInt(0) == 1;
}

bool CDaoReplTable::IsOwnTimeText(std::string_view text) const { return IsDaoTimeText(text); }

const char* CDaoReplTable::TimeFormat() const { return kTimeFormat; }

Status CDaoReplTable::RunIdChunks(const std::vector<int32_t>& ids, DaoStatement& full, const std::string& head,
                                  const std::string& what, const std::function<Status(DaoStatement&)>& each) {
  for (size_t at = 0; at < ids.size(); at += kIdChunk) {
    const size_t n = std::min(kIdChunk, ids.size() - at);
    DaoStatement& st = n == kIdChunk ? full : tail_;
    if (n != kIdChunk || !st.IsPrepared()) {
      std::string marks;
      for (size_t i = 0; i < n; ++i) marks += i ? ", ?" : "?";
      if (Status prepared = st.Prepare(database_, head + " IN (" + marks + ")"); !prepared.ok())
        return Fault(what, prepared);
    }
    st.Reset();
    for (size_t i = 0; i < n; ++i) st.BindInt(static_cast<int>(i) + 1, ids[at + i]);
    if (Status done = each(st); !done.ok()) return done;
  }
  return Status::Ok();
}

Status CDaoReplTable::DeleteRows(const std::vector<int32_t>& ids) {
  const std::string what = "deleting rows of table " + table_->name;
  return RunIdChunks(ids, delete_, "DELETE FROM " + sql_name_ + " WHERE " + id_column_, what,
                     [&](DaoStatement& st) -> Status {
                       Result<bool> done = st.Step();
                       return done.ok() ? Status::Ok() : Fault(what, done.status());
                     });
}

Status CDaoReplTable::ReadTimes(DaoStatement& st, std::span<const int32_t> only,
                                std::unordered_map<int32_t, std::string>* times) {
  for (;;) {
    Result<bool> row = st.Step();
    if (!row.ok()) return Fault("applying the rows of table " + table_->name, row.status());
    if (!*row) return Status::Ok();
    if (!only.empty()) {
      // A range also holds rows of other ids, and values no id list would
      // match (texts, fractions), left out here.
      if (st.ColumnType(0) != SQLITE_INTEGER) continue;
      const int64_t id = st.ColumnInt(0);
      if (id < INT32_MIN || id > INT32_MAX || !std::binary_search(only.begin(), only.end(), static_cast<int32_t>(id)))
        continue;
    }
    // Compared in the layout the file carries, as the export writes it.
    std::string& time = (*times)[static_cast<int32_t>(st.ColumnInt(0))];
    if (!FormatDaoValue(st, 1, kDaoDate, &time)) time.clear();
  }
}

Result<bool> CDaoReplTable::ReadTimeRange(std::span<const int32_t> run,
                                          std::unordered_map<int32_t, std::string>* times) {
  const std::string what = "applying the rows of table " + table_->name;
  if (!range_count_.IsPrepared()) {
    // Counted along the index alone, and no further than the limit.
    if (Status st = range_count_.Prepare(database_, "SELECT COUNT(*) FROM (SELECT 1 FROM " + sql_name_ + " WHERE " +
                                                        id_column_ + " BETWEEN ?1 AND ?2 LIMIT ?3)");
        !st.ok())
      return Fault(what, st);
    if (Status st = range_scan_.Prepare(database_, "SELECT " + id_column_ + ", " + upd_column_ + " FROM " + sql_name_ +
                                                       " WHERE " + id_column_ + " BETWEEN ?1 AND ?2");
        !st.ok())
      return Fault(what, st);
  }
  const int64_t limit = static_cast<int64_t>(run.size() * kRangeRowsPerId);
  range_count_.Reset();
  range_count_.BindInt(1, run.front());
  range_count_.BindInt(2, run.back());
  range_count_.BindInt(3, limit + 1);
  Result<bool> counted = range_count_.Step();
  if (!counted.ok()) return Fault(what, counted.status());
  const int64_t rows = *counted ? range_count_.ColumnInt(0) : 0;
  range_count_.Reset();
  if (rows > limit) return false;
  range_scan_.Reset();
  range_scan_.BindInt(1, run.front());
  range_scan_.BindInt(2, run.back());
  Status read = ReadTimes(range_scan_, run, times);
  range_scan_.Reset();
  if (!read.ok()) return read;
  return true;
}

Status CDaoReplTable::FindUpdateTimes(const std::vector<int32_t>& ids,
                                      std::unordered_map<int32_t, std::string>* times) {
  const std::string what = "applying the rows of table " + table_->name;
  times->reserve(times->size() + ids.size());
  std::vector<int32_t> listed;
  const std::vector<int32_t>* byList = &ids;
  if (range_lookup_ && ids.size() >= kRangeMinIds) {
    // Dense runs of the sorted ids go as ranges; the rest as id lists.
    std::vector<int32_t> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    for (size_t begin = 0; begin < sorted.size();) {
      size_t end = begin + 1;
      while (end < sorted.size() && static_cast<int64_t>(sorted[end]) - sorted[end - 1] <= kRangeGap) ++end;
      bool read = false;
      if (end - begin >= kRangeMinIds) {
        Result<bool> ranged = ReadTimeRange(std::span<const int32_t>(sorted.data() + begin, end - begin), times);
        if (!ranged.ok()) return ranged.status();
        read = *ranged;
      }
      if (!read) listed.insert(listed.end(), sorted.begin() + begin, sorted.begin() + end);
      begin = end;
    }
    byList = &listed;
  }
  return RunIdChunks(*byList, lookup_,
                     "SELECT " + id_column_ + ", " + upd_column_ + " FROM " + sql_name_ + " WHERE " + id_column_, what,
                     [&](DaoStatement& st) { return ReadTimes(st, {}, times); });
}

Status CDaoReplTable::InsertRows(const std::vector<ApplyRow>& rows) {
  const size_t width = types_.size();
  std::string row = "(";
  for (size_t i = 0; i < width; ++i) row += i ? ", ?" : "?";
  row += ")";
  for (size_t at = 0; at < rows.size(); at += values_rows_) {
    const size_t n = std::min(values_rows_, rows.size() - at);
    DaoStatement& st = n == values_rows_ ? insert_ : tail_;
    if (n != values_rows_ || !st.IsPrepared()) {
      std::string text = "INSERT INTO " + sql_name_ + " (" + column_list_ + ") VALUES ";
      for (size_t r = 0; r < n; ++r) text += (r ? ", " : "") + row;
      if (Status prepared = st.Prepare(database_, text); !prepared.ok())
        return Fault("inserting rows into table " + table_->name, prepared);
    }
    st.Reset();
    for (size_t r = 0; r < n; ++r)
      for (size_t i = 0; i < width; ++i)
        BindDaoValue(st, static_cast<int>(r * width + i) + 1, rows[at + r].values[i], types_[i]);
    Result<bool> done = st.Step();
    if (!done.ok()) return Fault("inserting rows into table " + table_->name, done.status());
  }
  return Status::Ok();
}

Status CDaoReplTable::UpdateRows(const std::vector<ApplyRow>& rows) {
  // Row by row on prepared statements: in the database's own process an
  // update by an indexed id costs less than its share of one joined to a
  // list of VALUES, which the database first copies into a table of its own.
  if (!update_.IsPrepared()) {
    if (Status st = update_.Prepare(database_, "UPDATE " + sql_name_ + " SET " + assignments_ + " WHERE " +
                                                   id_column_ + " = ?");
        !st.ok())
      return Fault("updating rows of table " + table_->name, st);
  }
  if (!quick_sql_.empty() && !quick_update_.IsPrepared()) {
    if (Status st = quick_update_.Prepare(database_, quick_sql_); !st.ok())
      return Fault("updating rows of table " + table_->name, st);
  }
  const int count = static_cast<int>(types_.size());
  for (const ApplyRow& row : rows) {
    if (quick_update_.IsPrepared()) {
      quick_update_.Reset();
      int at = 1;
      for (size_t i : quick_set_) BindDaoValue(quick_update_, at++, row.values[i], types_[i]);
      quick_update_.BindInt(at++, row.id);
      for (size_t i : quick_guard_) BindDaoValue(quick_update_, at++, row.values[i], types_[i]);
      Result<bool> done = quick_update_.Step();
      if (!done.ok()) return Fault("updating a row of table " + table_->name, done.status());
      // No row: its key or id changes, which the full statement does.
      if (quick_update_.Changes() == 1) continue;
    }
    update_.Reset();
    for (int i = 0; i < count; ++i) BindDaoValue(update_, i + 1, row.values[i], types_[i]);
    update_.BindInt(count + 1, row.id);
    Result<bool> done = update_.Step();
    if (!done.ok()) return Fault("updating a row of table " + table_->name, done.status());
  }
  return Status::Ok();
}

Status CDaoReplTable::RunSavepoint(const char* sql) {
  Status st = database_.Execute(sql);
  return st.ok() ? st : Fault(std::string("running ") + sql, st);
}

Status CDaoReplTable::SetSavepoint() { return RunSavepoint("SAVEPOINT kestrum_apply"); }
Status CDaoReplTable::RollbackToSavepoint() { return RunSavepoint("ROLLBACK TO SAVEPOINT kestrum_apply"); }
Status CDaoReplTable::ReleaseSavepoint() { return RunSavepoint("RELEASE SAVEPOINT kestrum_apply"); }

}  // namespace kestrum
