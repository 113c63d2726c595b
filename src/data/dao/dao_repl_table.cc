#include "data/dao/dao_repl_table.h"

#include <climits>

#include "data/dao/dao_value_codec.h"
#include "data/date_time_value.h"
#include "data/exchange_file_writer.h"
#include "data/repl_columns.h"
#include "data/table_list.h"

namespace kestrum {

namespace {

// How VOREPL_UPD texts of type 1 are read when an incoming row meets a stored one.
constexpr char kTimeFormat[] = "MM/DD/YYYY HH:mm:ss";

}  // namespace

CDaoReplTable::CDaoReplTable(CDaoDatabase& database, ReplTransactions& transactions, ReplStatistics& statistics)
    : CReplTable(transactions, statistics), database_(database) {}

CDaoReplTable::~CDaoReplTable() { CloseTable(); }

void CDaoReplTable::CloseTable() {
  for (DaoStatement* st : {&query_, &set_id_, &set_ids_, &delete_, &lookup_, &insert_, &update_}) st->Finalize();
  set_ids_rows_ = 0;
  table_.reset();
  types_.clear();
  row_ready_ = false;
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
  const std::string withoutId = "(" + id_column_ + " IS NULL OR " + id_column_ + " = 0)";
  without_id_ = withoutId;
  set_ids_.Finalize();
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
    keys.push_back({{{std::to_string(rows.ColumnInt(0)), false}}});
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
    set_ids_.BindInt(at++, std::stoll(rows[r].values.at(0).bytes));
    set_ids_.BindInt(at++, ids[r]);
  }
  Result<bool> done = set_ids_.Step();
  if (!done.ok()) return Fault("giving ids in table " + table_->name, done.status());
  return Status::Ok();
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
      Status st = FormatDaoValue(query_, c, types_[c], &value_) ? writer.WriteValue(value_) : writer.WriteNull();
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
  std::vector<std::string> targets;
  types_.clear();
  for (const ExchangeColumn& column : columns) {
    const int at = table_->FindField(column.name);
    if (at < 0)
      return Status::Error("table " + table_->name + " has no column " + column.name +
                           ", which the exchange file carries");
    targets.push_back(QuoteDaoName(table_->fields[at].name));
    types_.push_back(table_->fields[at].type);
  }
  CDaoDatabase& db = database_;
  const std::string byId = " WHERE " + id_column_ + " = ?";
  if (Status st = delete_.Prepare(db, "DELETE FROM " + sql_name_ + byId); !st.ok())
    return Fault("deleting rows of table " + table_->name, st);
  if (columns.empty()) return Status::Ok();
  std::string columnList, marks, assignments;
  for (size_t i = 0; i < targets.size(); ++i) {
    columnList += (i ? ", " : "") + targets[i];
    marks += i ? ", ?" : "?";
    assignments += (i ? ", " : "") + targets[i] + " = ?";
  }
  const std::string what = "applying the rows of table " + table_->name;
  if (Status st = lookup_.Prepare(db, "SELECT " + upd_column_ + " FROM " + sql_name_ + byId); !st.ok())
    return Fault(what, st);
  if (Status st = insert_.Prepare(db, "INSERT INTO " + sql_name_ + " (" + columnList + ") VALUES (" + marks + ")");
      !st.ok())
    return Fault(what, st);
  if (Status st = update_.Prepare(db, "UPDATE " + sql_name_ + " SET " + assignments + byId); !st.ok())
    return Fault(what, st);
  return Status::Ok();
}

bool CDaoReplTable::IsOwnTimeText(std::string_view text) const { return IsDaoTimeText(text); }

const char* CDaoReplTable::TimeFormat() const { return kTimeFormat; }

Status CDaoReplTable::DeleteById(int32_t id) {
  delete_.Reset();
  delete_.BindInt(1, id);
  Result<bool> done = delete_.Step();
  if (!done.ok()) return Fault("deleting rows of table " + table_->name, done.status());
  return Status::Ok();
}

Result<std::optional<std::string>> CDaoReplTable::FindUpdateTime(int32_t id) {
  lookup_.Reset();
  lookup_.BindInt(1, id);
  Result<bool> row = lookup_.Step();
  if (!row.ok()) return Fault("applying the rows of table " + table_->name, row.status());
  if (!*row) return std::optional<std::string>();
  // Compared in the layout the file carries, as the export writes it.
  std::string time;
  if (!FormatDaoValue(lookup_, 0, kDaoDate, &time)) time.clear();
  lookup_.Reset();
  return std::optional<std::string>(std::move(time));
}

Status CDaoReplTable::InsertRow(const std::vector<ExchangeValue>& row) {
  insert_.Reset();
  for (size_t i = 0; i < types_.size(); ++i) BindDaoValue(insert_, static_cast<int>(i) + 1, row[i], types_[i]);
  Result<bool> done = insert_.Step();
  if (!done.ok()) return Fault("inserting a row into table " + table_->name, done.status());
  return Status::Ok();
}

Status CDaoReplTable::UpdateRow(const std::vector<ExchangeValue>& row, int32_t id) {
  update_.Reset();
  const int count = static_cast<int>(types_.size());
  for (int i = 0; i < count; ++i) BindDaoValue(update_, i + 1, row[i], types_[i]);
  update_.BindInt(count + 1, id);
  Result<bool> done = update_.Step();
  if (!done.ok()) return Fault("updating a row of table " + table_->name, done.status());
  return Status::Ok();
}

}  // namespace kestrum
