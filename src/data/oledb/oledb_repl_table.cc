#include "data/oledb/oledb_repl_table.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <algorithm>

#include "data/exchange_file_writer.h"
#include "data/id_runs.h"
#include "data/oledb/oledb_arrays.h"
#include "data/oledb/oledb_binary_arrays.h"
#include "data/oledb/oledb_copy_out.h"
#include "data/oledb/oledb_copy_text.h"
#include "data/oledb/oledb_types.h"
#include "data/pg_id_sequence.h"
#include "data/repl_columns.h"
#include "data/table_list.h"

namespace kestrum {

namespace {

// How VOREPL_UPD texts are compared when an incoming row meets a stored one.
constexpr char kTimeFormat[] = "YYYY-MM-DD HH:mm:ss";

// Rows given ids by one statement: the ids and row addresses travel as two
// arrays, so a batch costs one round trip whatever its size.
constexpr size_t kIdBatchRowsByAddress = 20000;

// The session's own table that a batch of several rows is copied into
// before one statement writes it into the replicated table.
constexpr char kStage[] = "pg_temp.kestrum_stage";

bool IsIdType(int32_t type) { return type == kDbTypeI4 || type == kDbTypeUi4; }

// A batch is read by the range of its row addresses only where it has at
// least this many rows on each page the range spans: sparser, reading the
// pages between its rows would cost more than finding each by the list.
constexpr uint64_t kRangeRowsPerPage = 2;

std::string OfAnotherType(const std::string& table, const std::string& why) {
  return "the section of table " + table + " " + why +
         "; the file was probably written by a node of another database type, and table " + table + " is refused";
}

}  // namespace

COleDbReplTable::COleDbReplTable(OleDbSession& session, ReplTransactions& transactions, ReplStatistics& statistics)
    : CReplTable(transactions, statistics), session_(session) {}

COleDbReplTable::~COleDbReplTable() { CloseTable(); }

void COleDbReplTable::CloseTable() {
  rows_.Close();
  row_ready_ = false;
  for (const std::string& name : prepared_) session_.Unprepare(name);
  prepared_.clear();
  DropStage();
  insert_staged_.clear();
  copy_insert_.clear();
  update_staged_.clear();
  set_id_.clear();
  set_ids_.clear();
  set_ids_range_.clear();
  one_statement_counted_ = false;
  delete_.clear();
  lookup_.clear();
  lookup_range_.clear();
  insert_.clear();
  update_.clear();
  table_.reset();
  export_columns_.clear();
  export_type_names_.clear();
  import_types_.clear();
  import_names_.clear();
  binary_kinds_.clear();
  binary_copy_ = false;
  zoned_.clear();
}

Status COleDbReplTable::Fault(const std::string& what, const std::string& why) const {
  return DatabaseFault("Error : " + what + ": " + why);
}

Result<std::string> COleDbReplTable::PrepareStatement(const std::string& sql, const std::string& what) {
  Result<std::string> name = session_.Prepare(sql);
  if (!name.ok()) return Fault(what, name.status().message());
  prepared_.push_back(*name);
  return name;
}

Status COleDbReplTable::Resolve(const std::string& name) {
  if (table_ && UpperCaseName(table_->name()) == UpperCaseName(name)) return Status::Ok();
  CloseTable();
  Result<OleDbTableInfo> info = OleDbTableInfo::Resolve(session_, name);
  if (!info.ok()) return info.status();
  const int id = info->FindColumn(kReplIdColumn);
  const int upd = info->FindColumn(kReplUpdColumn);
  for (const auto& [at, column] : {std::pair{id, kReplIdColumn}, std::pair{upd, kReplUpdColumn}}) {
    if (at == -2)
      return Status::Error("table " + info->name() + " has several columns named " + column +
                           " in different cases; rename one");
    if (at < 0) return Status::Error("table " + info->name() + " has no column " + column);
  }
  const OleDbTableInfo::Column& idc = info->columns()[id];
  const OleDbTableInfo::Column& updc = info->columns()[upd];
  if (!IsIdType(MapPgType(idc.type_oid).db_type))
    return Status::Error("the column " + idc.name + " of table " + info->name() + " has the type " + idc.type_name +
                         "; it must be integer (or oid)");
  if (MapPgType(updc.type_oid).db_type != kDbTypeDbTimestamp)
    return Status::Error("the column " + updc.name + " of table " + info->name() + " has the type " +
                         updc.type_name + "; it must be a timestamp");
  id_column_ = QuotePgName(idc.name);
  upd_column_ = QuotePgName(updc.name);
  table_ = std::move(*info);
  return Status::Ok();
}

Result<std::vector<ReplRowKey>> COleDbReplTable::FindRowsWithoutId(const std::string& name) {
  if (Status st = Resolve(name); !st.ok()) return st;
  const std::string withoutId = WithoutIdCondition(id_column_);
  // The row address finds the row again within this export's transaction
  // of ids; no key of the table is needed. Its text comes from the text
  // result itself: a cast to text would cost the server a third of the scan.
  Result<PgResult> rows = session_.Run("SELECT ctid FROM " + table_->sql_name() + " WHERE " + withoutId);
  if (!rows.ok()) return Fault("ReIndex: the rows of table " + table_->name() + " without id", rows.status().message());
  std::vector<ReplRowKey> keys;
  const PGresult* r = rows->get();
  keys.reserve(static_cast<size_t>(PQntuples(r)));
  for (int i = 0; i < PQntuples(r); ++i) keys.push_back({{{PQgetvalue(r, i, 0), false}}});
  if (keys.empty()) return keys;
  Result<std::string> st = PrepareStatement("UPDATE " + table_->sql_name() + " SET " + id_column_ +
                                                " = $1 WHERE ctid = $2::tid AND " + withoutId,
                                            "ReIndex: giving ids in table " + table_->name());
  if (!st.ok()) return st.status();
  set_id_ = *st;
  // The addresses are matched again on their own, so that the server
  // fetches the rows by address rather than reading the whole table into a
  // hash for every batch.
  const std::string update = "UPDATE " + table_->sql_name() + " AS kestrum_t SET " + id_column_ +
                             " = kestrum_v.id FROM unnest($1::int4[], $2::tid[]) AS kestrum_v(id, address) "
                             "WHERE kestrum_t.ctid = kestrum_v.address AND kestrum_t.ctid = ANY($2::tid[]) AND " +
                             WithoutIdCondition("kestrum_t." + id_column_);
  // Only a table with inheritance children has addresses that find several
  // rows: there the rows changed are counted per address, to refuse them.
  // Elsewhere the count costs a tenth of the statement for nothing.
  Result<PgResult> children = session_.Run(
      "SELECT c.relhassubclass FROM pg_catalog.pg_class c WHERE c.oid = $1::pg_catalog.regclass",
      {OleDbParam::Text(table_->sql_name())});
  if (!children.ok())
    return Fault("ReIndex: giving ids in table " + table_->name(), children.status().message());
  set_ids_counted_ =
      PQntuples(children->get()) != 1 || std::strcmp(PQgetvalue(children->get(), 0, 0), "f") != 0;
  Result<std::string> batch = PrepareStatement(
      set_ids_counted_ ? "WITH kestrum_given AS (" + update +
                             " RETURNING kestrum_v.address) SELECT COUNT(*), COUNT(DISTINCT address) FROM kestrum_given"
                       : update,
      "ReIndex: giving ids in table " + table_->name());
  if (!batch.ok()) return batch.status();
  set_ids_ = *batch;
  // A batch of rows packed close together is found by reading the pages
  // between its lowest and highest address (a TID range scan, from server
  // 14 on), which costs a fraction of matching every address against the
  // list. Run unprepared, it is planned for the batch's own range each time.
  set_ids_range_.clear();
  if (!set_ids_counted_ && PQserverVersion(session_.handle()) >= 140000) {
    set_ids_range_ = "UPDATE " + table_->sql_name() + " AS kestrum_t SET " + id_column_ +
                     " = kestrum_v.id FROM unnest($1::int4[], $2::tid[]) AS kestrum_v(id, address) "
                     "WHERE kestrum_t.ctid = kestrum_v.address AND kestrum_t.ctid >= $3::tid AND "
                     "kestrum_t.ctid <= $4::tid AND " + WithoutIdCondition("kestrum_t." + id_column_);
  }
  return keys;
}

Status COleDbReplTable::SetRowId(const ReplRowKey& row, int32_t id) {
  Result<PgResult> done =
      session_.RunPrepared(set_id_, {OleDbParam::Text(std::to_string(id)), OleDbParam::Text(row.values.at(0).bytes)});
  if (!done.ok()) return Fault("ReIndex: giving ids in table " + table_->name(), done.status().message());
  if (std::strtoul(PQcmdTuples(done->get()), nullptr, 10) > 1)
    return Status::Error("the row address " + row.values.at(0).bytes + " finds several rows of table " +
                         table_->name() + " (has it inheritance children?)");
  return Status::Ok();
}

size_t COleDbReplTable::IdBatchRows() const { return kIdBatchRowsByAddress; }

Result<std::optional<size_t>> COleDbReplTable::CountRowsForOneStatement(const std::string& name) {
  one_statement_counted_ = false;
  if (Status st = Resolve(name); !st.ok()) return st;
  const std::string what = "ReIndex: the rows of table " + table_->name() + " without id";
  Result<PgResult> counted = session_.Run("SELECT COUNT(*) FROM " + table_->sql_name() + " WHERE " +
                                          WithoutIdCondition(id_column_));
  if (!counted.ok()) return Fault(what, counted.status().message());
  if (PQntuples(counted->get()) != 1) return std::optional<size_t>();
  const size_t rows = std::strtoull(PQgetvalue(counted->get(), 0, 0), nullptr, 10);
  if (rows == 0) return std::optional<size_t>(0);
  // The address road takes any row of a table whose rows are its own; it
  // refuses addresses a child table shares, so such a table keeps it.
  const int id = table_->FindColumn(kReplIdColumn);
  Result<PgResult> eligible =
      session_.Run(PgIdSequence::Eligible(false, true),
                   {OleDbParam::Text(table_->sql_name()), OleDbParam::Text(table_->columns()[id].name)});
  if (!eligible.ok()) return Fault(what, eligible.status().message());
  if (PQntuples(eligible->get()) != 1 || std::strcmp(PQgetvalue(eligible->get(), 0, 0), "1") != 0)
    return std::optional<size_t>();
  one_statement_counted_ = true;
  return std::optional<size_t>(rows);
}

Result<bool> COleDbReplTable::GiveIdsInOneStatement(int32_t first, size_t count) {
  if (!one_statement_counted_ || !table_) return false;
  one_statement_counted_ = false;
  const std::string what = "ReIndex: giving ids in table " + table_->name();
  for (const std::string& sql : {PgIdSequence::DropIfLeft(), PgIdSequence::Create(count)}) {
    if (Result<PgResult> done = session_.Run(sql); !done.ok()) return Fault(what, done.status().message());
  }
  Result<PgResult> given =
      session_.Run(PgIdSequence::Give(table_->sql_name(), id_column_, true),
                   {OleDbParam::Text(std::to_string(first))});
  if (!given.ok()) return Fault(what, given.status().message());
  const unsigned long long changed = std::strtoull(PQcmdTuples(given->get()), nullptr, 10);
  if (Result<PgResult> done = session_.Run(PgIdSequence::Drop()); !done.ok())
    return Fault(what, done.status().message());
  return changed == count;
}

Status COleDbReplTable::SetRowIds(std::span<const ReplRowKey> rows, std::span<const int32_t> ids) {
  if (rows.empty()) return Status::Ok();
  // The batch's ids and row addresses, each bound as one array in the
  // server's binary form.
  addresses_.clear();
  for (const ReplRowKey& row : rows) {
    const std::optional<PgRowAddress> address = ParsePgRowAddress(row.values.at(0).bytes);
    if (!address)
      return Status::Error("the row address \"" + row.values.at(0).bytes + "\" of table " + table_->name() +
                           " cannot be read");
    addresses_.push_back(*address);
  }
  std::vector<OleDbParam> params = {OleDbParam::Bytes(PgBinaryIntArray(ids)),
                                    OleDbParam::Bytes(PgBinaryAddressArray(addresses_))};
  const std::optional<PgAddressRange> range = SpanOf(addresses_);
  Result<PgResult> done = Status::Ok();
  if (!set_ids_range_.empty() && range && range->pages() * kRangeRowsPerPage <= rows.size()) {
    params.push_back(OleDbParam::Text(PgRowAddressText(range->low)));
    params.push_back(OleDbParam::Text(PgRowAddressText(range->high)));
    done = session_.Run(set_ids_range_, params);
  } else {
    done = session_.RunPrepared(set_ids_, params);
  }
  if (!done.ok()) return Fault("ReIndex: giving ids in table " + table_->name(), done.status().message());
  const PGresult* counted = done->get();
  if (set_ids_counted_ && PQntuples(counted) == 1 &&
      std::strtoul(PQgetvalue(counted, 0, 0), nullptr, 10) > std::strtoul(PQgetvalue(counted, 0, 1), nullptr, 10))
    return Status::Error("a row address finds several rows of table " + table_->name() +
                         " (has it inheritance children?)");
  return Status::Ok();
}

Status COleDbReplTable::CollectIds(const std::string& name, CIdSet* ids) {
  if (Status st = Resolve(name); !st.ok()) return st;
  const std::string what = "ADO error in FetchDelIndex: reading the ids of table " + table_->name();
  // As a copy: a table's ids are many rows of one short value each.
  OleDbCopyOut rows;
  if (Status open = rows.Open(session_,
                              "COPY (SELECT " + id_column_ + " FROM " + table_->sql_name() + " WHERE " + id_column_ +
                                  " IS NOT NULL) TO STDOUT",
                              1);
      !open.ok())
    return Fault(what, open.message());
  for (;;) {
    Result<bool> row = rows.Next();
    if (!row.ok()) return Fault(what, row.status().message());
    if (!*row) break;
    int64_t id = 0;
    const std::string_view text = rows.Value(0);
    for (char c : text) id = c >= '0' && c <= '9' && id <= INT32_MAX ? id * 10 + (c - '0') : -1;
    // The set refuses 0: it marks a row that has no id yet.
    if (id > 0 && id <= INT32_MAX) ids->Add(static_cast<int32_t>(id));
  }
  return Status::Ok();
}

Result<std::vector<ExchangeColumn>> COleDbReplTable::OpenChangedRows(const std::string& name, const std::string& since) {
  if (Status st = Resolve(name); !st.ok()) return st;
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(since.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return Status::Error("the since-time \"" + since + "\" is no time of the form YYYY-MM-DD HH:MM:SS");
  char sinceText[32];
  std::snprintf(sinceText, sizeof sinceText, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  // Selected by the catalogue's names, in its order: the column entries and
  // the values of a row can never pair up wrongly.
  std::string list;
  export_columns_.clear();
  export_type_names_.clear();
  for (const OleDbTableInfo::Column& c : table_->columns()) {
    if (c.generated) continue;
    const PgTypeMapping type = MapPgType(c.type_oid);
    if (type.db_type == 0)
      return Fault("ADO TableToFileEx", "column " + c.name + " of table " + table_->name() + " has the type " +
                                            c.type_name + ", which an exchange file of database type 2 cannot carry");
    list += (list.empty() ? "" : ", ") + QuotePgName(c.name) + (type.as_numeric ? "::numeric" : "");
    export_columns_.push_back({UpperCaseName(c.name), type.db_type});
    export_type_names_.push_back(c.type_name);
  }
  const std::string what = "OpenEx: reading the changed rows of table " + table_->name();
  // The rows come as a copy: its text of each value is the one a query's
  // result holds, without a result object per row. A copy takes no
  // parameter: the since-time goes in as a literal, rebuilt above from its
  // numbers alone. It is a local time, as run dates are; a timestamp with
  // time zone compares in the session's zone, which is the local one.
  const std::string copy = "COPY (SELECT " + list + " FROM " + table_->sql_name() + " WHERE " + upd_column_ +
                           " >= '" + sinceText + "') TO STDOUT";
  if (Status open = rows_.Open(session_, copy, static_cast<int>(export_columns_.size())); !open.ok())
    return Fault(what, open.message());
  Result<bool> row = rows_.Next();
  if (!row.ok()) return Fault(what, row.status().message());
  row_ready_ = *row;
  if (!row_ready_) return std::vector<ExchangeColumn>();  // no changed row: a section without columns
  return export_columns_;
}

Status COleDbReplTable::StreamChangedRows(ExchangeFileWriter& writer) {
  const int count = static_cast<int>(export_columns_.size());
  while (row_ready_) {
    for (int c = 0; c < count; ++c) {
      if (rows_.IsNull(c)) {
        if (Status st = writer.WriteNull(); !st.ok()) return st;
        continue;
      }
      if (Status st = EncodeOleDbValue(export_columns_[c].type, rows_.Value(c), &value_); !st.ok())
        return Fault("ADO TableToFileEx", "column " + export_columns_[c].name + " (" + export_type_names_[c] +
                                              ") of table " + table_->name() + ": " + st.message());
      if (Status st = writer.WriteValue(value_); !st.ok()) return st;
    }
    Result<bool> row = rows_.Next();
    if (!row.ok()) return Fault("ADO TableToFileEx: reading the changed rows of table " + table_->name(),
                                row.status().message());
    row_ready_ = *row;
  }
  rows_.Close();
  return Status::Ok();
}

Status COleDbReplTable::PrepareApply(const std::string& name, const std::vector<ExchangeColumn>& columns) {
  if (Status st = Resolve(name); !st.ok()) return st;
  // Only the catalogue's names, quoted, reach a statement, and only types
  // whose layout this node reads.
  std::vector<std::string> targets;
  std::vector<std::string> target_types;
  import_types_.clear();
  import_names_.clear();
  for (const ExchangeColumn& column : columns) {
    if (column.name == kReplIdColumn && !IsIdType(column.type))
      return Status::Error(OfAnotherType(table_->name(), "gives VOREPL_ID the type " + std::to_string(column.type) +
                                                             " where a 32-bit integer is expected"));
    if (column.name == kReplUpdColumn && column.type != kDbTypeDbTimestamp)
      return Status::Error(OfAnotherType(table_->name(), "gives VOREPL_UPD the type " + std::to_string(column.type) +
                                                             " where a timestamp is expected"));
    const int at = table_->FindColumn(column.name);
    if (at == -2)
      return Status::Error("table " + table_->name() + " has several columns named " + column.name +
                           " in different cases; rename one");
    if (at < 0)
      return Status::Error("table " + table_->name() + " has no column " + column.name +
                           ", which the exchange file carries");
    if (table_->columns()[at].generated)
      return Status::Error("the column " + table_->columns()[at].name + " of table " + table_->name() +
                           " is computed by the database and cannot be written");
    binary_kinds_.push_back(PgBinaryKindOf(table_->columns()[at].type_oid));
    targets.push_back(QuotePgName(table_->columns()[at].name));
    target_types.push_back(table_->columns()[at].base_type);
    import_types_.push_back(column.type);
    import_names_.push_back(column.name);
  }
  // A batch travels as arrays, one per column, each bound as one text
  // parameter and cast to the column's own type: one statement per batch.
  const std::string anyId = " WHERE " + id_column_ + " = ANY($1::int4[])";
  Result<std::string> del = PrepareStatement("DELETE FROM " + table_->sql_name() + anyId,
                                             "FileToTableEx: deleting rows of table " + table_->name());
  if (!del.ok()) return del.status();
  delete_ = *del;
  if (columns.empty()) return Status::Ok();
  std::string columnList, selected, unnest, aliases, assignments;
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string sep = i ? ", " : "";
    const std::string value = "kestrum_v.v" + std::to_string(i + 1) + "::" + target_types[i];
    columnList += sep + targets[i];
    selected += sep + value;
    unnest += ", $" + std::to_string(i + 2) + "::text[]";
    aliases += ", v" + std::to_string(i + 1);
    assignments += sep + targets[i] + " = " + value;
  }
  const std::string what = "ADO error in TableToFileEx: applying the rows of table " + table_->name();
  Result<std::string> lookup = PrepareStatement("SELECT " + id_column_ + ", to_char(" + upd_column_ +
                                                    ", 'YYYY-MM-DD HH24:MI:SS') FROM " + table_->sql_name() + anyId,
                                                what);
  if (!lookup.ok()) return lookup.status();
  const std::string rows = " FROM unnest($1::int4[]" + unnest + ") AS kestrum_v(id" + aliases + ")";
  Result<std::string> insert =
      PrepareStatement("INSERT INTO " + table_->sql_name() + " (" + columnList + ") SELECT " + selected + rows, what);
  if (!insert.ok()) return insert.status();
  // The ids again, as a condition on the table alone: the server then finds
  // the batch's rows by the id's index rather than reading the whole table
  // into a hash for every batch.
  Result<std::string> update = PrepareStatement("UPDATE " + table_->sql_name() + " AS kestrum_t SET " + assignments +
                                                    rows + " WHERE kestrum_t." + id_column_ + " = kestrum_v.id AND kestrum_t." +
                                                    id_column_ + " = ANY($1::int4[])",
                                                what);
  if (!update.ok()) return update.status();
  lookup_ = *lookup;
  insert_ = *insert;
  update_ = *update;
  // An integer id (a text would not order as the ids do) leading a B-tree
  // index, complete and usable, reads a range in one pass.
  Result<PgResult> ranged = session_.Run(
      "SELECT 1 FROM pg_catalog.pg_index i JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid "
      "AND a.attnum = i.indkey[0] JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid "
      "JOIN pg_catalog.pg_am m ON m.oid = c.relam WHERE i.indrelid = $1::pg_catalog.regclass AND a.attname = $2 "
      "AND a.atttypid IN ('pg_catalog.int2'::pg_catalog.regtype, 'pg_catalog.int4'::pg_catalog.regtype, "
      "'pg_catalog.int8'::pg_catalog.regtype) AND m.amname = 'btree' AND i.indpred IS NULL AND i.indisvalid "
      "AND i.indisready LIMIT 1",
      {OleDbParam::Text(table_->sql_name()),
       OleDbParam::Text(table_->columns()[table_->FindColumn(kReplIdColumn)].name)});
  if (!ranged.ok()) return Fault("FileToTableEx: preparing table " + table_->name(), ranged.status().message());
  if (PQntuples(ranged->get()) == 1) {
    Result<std::string> range = PrepareStatement("SELECT " + id_column_ + ", to_char(" + upd_column_ +
                                                     ", 'YYYY-MM-DD HH24:MI:SS') FROM " + table_->sql_name() +
                                                     " WHERE " + id_column_ + " BETWEEN $1::pg_catalog.int4 AND "
                                                     "$2::pg_catalog.int4 LIMIT $3::pg_catalog.int8",
                                                 what);
    if (!range.ok()) return range.status();
    lookup_range_ = *range;
  }

  insert_staged_.clear();
  update_staged_.clear();
  copy_insert_.clear();
  // Several rows are inserted by copying them into the table itself where
  // that does what an INSERT does: no rules (a copy passes them by), no
  // row security (a copy refuses it), and no column generated always as
  // identity (a copy writes it where an INSERT refuses).
  Result<PgResult> plain = session_.Run(
      "SELECT NOT (c.relhasrules OR c.relrowsecurity OR EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a "
      "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped AND a.attidentity = 'a')) "
      "FROM pg_catalog.pg_class c WHERE c.oid = $1::pg_catalog.regclass",
      {OleDbParam::Text(table_->sql_name())});
  if (!plain.ok()) return Fault("FileToTableEx: preparing table " + table_->name(), plain.status().message());
  if (PQntuples(plain->get()) == 1 && std::strcmp(PQgetvalue(plain->get(), 0, 0), "t") == 0)
    copy_insert_ = "COPY " + table_->sql_name() + " (" + columnList + ") FROM STDIN";
  // Copies go in the binary format where every column has a binary form
  // written here, times are the server's integers, and texts stay UTF-8
  // from end to end; else as text.
  const auto setting = [&](const char* key) {
    const char* value = PQparameterStatus(session_.handle(), key);
    return std::string(value ? value : "");
  };
  bool texts = false;
  binary_copy_ = setting("integer_datetimes") == "on" &&
                 std::string(pg_encoding_to_char(PQclientEncoding(session_.handle()))) == "UTF8";
  for (PgBinaryKind kind : binary_kinds_) {
    binary_copy_ = binary_copy_ && kind != PgBinaryKind::kNone;
    texts = texts || kind == PgBinaryKind::kText || kind == PgBinaryKind::kName;
  }
  if (texts && setting("server_encoding") != "UTF8") binary_copy_ = false;
  if (Status st = CreateStage(target_types); !st.ok() || !stage_exists_) return st;
  std::string staged;
  for (size_t i = 0; i < targets.size(); ++i) staged += std::string(i ? ", " : "") + "v" + std::to_string(i + 1);
  Result<std::string> insertStaged = PrepareStatement(
      "INSERT INTO " + table_->sql_name() + " (" + columnList + ") SELECT " + staged + " FROM " + kStage, what);
  if (!insertStaged.ok()) return insertStaged.status();
  std::string fromStage;
  for (size_t i = 0; i < targets.size(); ++i)
    fromStage += std::string(i ? ", " : "") + targets[i] + " = kestrum_s.v" + std::to_string(i + 1);
  Result<std::string> updateStaged = PrepareStatement(
      "UPDATE " + table_->sql_name() + " AS kestrum_t SET " + fromStage + " FROM " + kStage +
          " AS kestrum_s WHERE kestrum_t." + id_column_ + " = kestrum_s.kestrum_id AND kestrum_t." + id_column_ +
          " = ANY($1::int4[])",
      what);
  if (!updateStaged.ok()) return updateStaged.status();
  insert_staged_ = *insertStaged;
  update_staged_ = *updateStaged;
  return Status::Ok();
}

Status COleDbReplTable::CreateStage(const std::vector<std::string>& types) {
  DropStage();
  // A role that may not create temporary tables keeps the array road; the
  // check runs first, as a failed CREATE would end the import's transaction.
  Result<PgResult> allowed = session_.Run("SELECT has_database_privilege(current_database(), 'TEMPORARY')");
  if (!allowed.ok()) return Fault("FileToTableEx: preparing table " + table_->name(), allowed.status().message());
  if (PQntuples(allowed->get()) != 1 || std::strcmp(PQgetvalue(allowed->get(), 0, 0), "t") != 0) return Status::Ok();
  // The columns take the target's types without their limits: a value the
  // target refuses fails in the write that names its row, never here.
  std::string columns = "kestrum_id pg_catalog.int4";
  for (size_t i = 0; i < types.size(); ++i) columns += ", v" + std::to_string(i + 1) + " " + types[i];
  Result<PgResult> made = session_.Run("CREATE TEMPORARY TABLE kestrum_stage (" + columns + ")");
  if (!made.ok()) return Fault("FileToTableEx: preparing table " + table_->name(), made.status().message());
  stage_exists_ = true;
  return Status::Ok();
}

void COleDbReplTable::DropStage() {
  // Gone anyway with a transaction that rolls back; else the session's.
  if (stage_exists_ && PQtransactionStatus(session_.handle()) != PQTRANS_INERROR)
    (void)session_.Run(std::string("DROP TABLE IF EXISTS ") + kStage);
  stage_exists_ = false;
}

bool COleDbReplTable::IsOwnTimeText(std::string_view text) const {
  return TimestampLayoutText(text, nullptr);
}

const char* COleDbReplTable::TimeFormat() const { return kTimeFormat; }

std::optional<int32_t> COleDbReplTable::FileRowId(const ExchangeValue& value) const {
  if (!value || value->size() != 4) return std::nullopt;
  int32_t id;
  std::memcpy(&id, value->data(), 4);
  if (id <= 0) return std::nullopt;
  return id;
}

std::string COleDbReplTable::FileTimeText(std::string_view value) const {
  std::string text;
  return TimestampLayoutText(value, &text) ? text : std::string();
}

Status COleDbReplTable::Refused(size_t column, const Status& why) const {
  return Status::Error("a row of the exchange file cannot be written into table " + table_->name() + ": column " +
                       import_names_[column] + ": " + why.message() + "; table " + table_->name() + " is refused");
}

Status COleDbReplTable::RowParams(const std::vector<ExchangeValue>& row, std::vector<OleDbParam>* params) const {
  params->clear();
  for (size_t i = 0; i < import_types_.size(); ++i) {
    if (!row[i]) {
      params->push_back(OleDbParam::Null());
      continue;
    }
    OleDbParam p;
    p.value.emplace();
    if (Status st = DecodeOleDbValue(import_types_[i], *row[i], &*p.value, &p.binary); !st.ok())
      return Refused(i, st);
    params->push_back(std::move(p));
  }
  return Status::Ok();
}

Status COleDbReplTable::DeleteRows(const std::vector<int32_t>& ids) {
  if (ids.empty()) return Status::Ok();
  Result<PgResult> done = session_.RunPrepared(delete_, {OleDbParam::Text(PgIntArray(ids))});
  if (!done.ok()) return Fault("FileToTableEx: deleting rows of table " + table_->name(), done.status().message());
  return Status::Ok();
}

Status COleDbReplTable::FindUpdateTimes(const std::vector<int32_t>& ids,
                                        std::unordered_map<int32_t, std::string>* times) {
  if (ids.empty()) return Status::Ok();
  const std::string what = "ADO error in TableToFileEx: applying the rows of table " + table_->name();
  // The rows found, into *times by id; given sorted ids [first, last), only
  // those.
  const auto note = [times](const PGresult* res, const int32_t* first, const int32_t* last) {
    for (int i = 0; i < PQntuples(res); ++i) {
      const auto id = static_cast<int32_t>(std::strtol(PQgetvalue(res, i, 0), nullptr, 10));
      if (first != nullptr && !std::binary_search(first, last, id)) continue;
      // NULL reads as empty: any valid incoming time is later.
      (*times)[id] = PQgetisnull(res, i, 1) ? std::string() : std::string(PQgetvalue(res, i, 1));
    }
  };
  std::vector<int32_t> listed;
  const std::vector<int32_t>* list = &ids;
  if (!lookup_range_.empty()) {
    sorted_ids_.assign(ids.begin(), ids.end());
    std::sort(sorted_ids_.begin(), sorted_ids_.end());
    Result<std::vector<int32_t>> rest =
        ReadDenseIdRuns(sorted_ids_, [&](const IdRun& run, size_t most) -> Result<bool> {
          Result<PgResult> r = session_.RunPrepared(
              lookup_range_, {OleDbParam::Text(std::to_string(sorted_ids_[run.begin])),
                              OleDbParam::Text(std::to_string(sorted_ids_[run.end - 1])),
                              OleDbParam::Text(std::to_string(most + 1))});
          if (!r.ok()) return r.status();
          if (static_cast<size_t>(PQntuples(r->get())) > most) return true;
          // Only the run's own ids: the range also meets rows not asked for.
          note(r->get(), sorted_ids_.data() + run.begin, sorted_ids_.data() + run.end);
          return false;
        });
    if (!rest.ok()) return Fault(what, rest.status().message());
    listed = std::move(*rest);
    list = &listed;
  }
  if (list->empty()) return Status::Ok();
  Result<PgResult> r = session_.RunPrepared(lookup_, {OleDbParam::Text(PgIntArray(*list))});
  if (!r.ok()) return Fault(what, r.status().message());
  note(r->get(), nullptr, nullptr);
  return Status::Ok();
}

Status COleDbReplTable::BatchParams(const std::vector<ApplyRow>& rows, std::vector<OleDbParam>* params) const {
  std::vector<int32_t> ids;
  std::vector<std::string> arrays(import_types_.size(), "{");
  std::vector<OleDbParam> row;
  for (const ApplyRow& r : rows) {
    ids.push_back(r.id);
    if (Status st = RowParams(r.values, &row); !st.ok()) return st;
    for (size_t c = 0; c < row.size(); ++c) {
      if (arrays[c].size() > 1) arrays[c] += ',';
      AppendPgArrayElement(row[c].value, row[c].binary, &arrays[c]);
    }
  }
  params->clear();
  params->push_back(OleDbParam::Text(PgIntArray(ids)));
  for (std::string& a : arrays) params->push_back(OleDbParam::Text(a + "}"));
  return Status::Ok();
}

Status COleDbReplTable::ReadZonedTimes(const std::vector<ApplyRow>& rows) {
  zoned_.clear();
  std::string texts = "{";
  bool binary = false;
  for (const ApplyRow& r : rows) {
    for (size_t c = 0; c < binary_kinds_.size(); ++c) {
      if (binary_kinds_[c] != PgBinaryKind::kTimestamptz || !r.values[c]) continue;
      // A value that does not decode, or is no plain local time, goes as
      // text with its batch.
      if (!DecodeOleDbValue(import_types_[c], *r.values[c], &value_, &binary).ok() || binary ||
          !IsPgLocalTimestampText(value_))
        continue;
      if (!zoned_.emplace(value_, 0).second) continue;
      if (texts.size() > 1) texts += ',';
      AppendPgArrayElement(value_, false, &texts);
    }
  }
  if (zoned_.empty()) return Status::Ok();
  texts += '}';
  // The server reads each text as a copy of it would be read, in the
  // session's zone, and answers the instants in its binary layout.
  const std::vector<OleDbParam> params = {OleDbParam::Text(texts)};
  const PgParams p(params);
  PgResult r(PQexecParams(session_.handle(),
                          "SELECT x::pg_catalog.text, x::pg_catalog.timestamptz FROM "
                          "unnest($1::pg_catalog.text[]) AS t(x)",
                          p.count(), nullptr, p.values(), p.lengths(), p.formats(), 1));
  if (Status st = CheckResult(session_.handle(), r.get()); !st.ok()) return st;
  zoned_.clear();
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    if (PQgetisnull(r.get(), i, 1) || PQgetlength(r.get(), i, 1) != 8) continue;
    uint64_t v = 0;
    for (int b = 0; b < 8; ++b) v = v << 8 | static_cast<unsigned char>(PQgetvalue(r.get(), i, 1)[b]);
    zoned_[std::string(PQgetvalue(r.get(), i, 0), static_cast<size_t>(PQgetlength(r.get(), i, 0)))] =
        static_cast<int64_t>(v);
  }
  return Status::Ok();
}

Result<bool> COleDbReplTable::BinaryRows(const std::vector<ApplyRow>& rows, bool withIds) {
  if (!binary_copy_) return false;
  for (PgBinaryKind kind : binary_kinds_) {
    if (kind != PgBinaryKind::kTimestamptz) continue;
    if (Status st = ReadZonedTimes(rows); !st.ok()) return st;
    break;
  }
  copy_.clear();
  AppendPgBinaryHeader(&copy_);
  const auto fields = static_cast<int16_t>(binary_kinds_.size() + (withIds ? 1 : 0));
  bool binary = false;
  for (const ApplyRow& r : rows) {
    AppendPgBinaryRowStart(fields, &copy_);
    if (withIds) AppendPgBinaryInt4(r.id, &copy_);
    for (size_t c = 0; c < binary_kinds_.size(); ++c) {
      const ExchangeValue& v = r.values[c];
      if (!v) {
        AppendPgBinaryNull(&copy_);
        continue;
      }
      if (AppendPgBinaryLayoutField(binary_kinds_[c], import_types_[c], *v, &copy_)) continue;
      // A value refused here is refused again, and named, by the text road.
      if (!DecodeOleDbValue(import_types_[c], *v, &value_, &binary).ok() ||
          !AppendPgBinaryField(binary_kinds_[c], value_, binary, &zoned_, &copy_))
        return false;
    }
  }
  AppendPgBinaryTrailer(&copy_);
  return true;
}

Status COleDbReplTable::CopyRows(const std::string& sql, const std::vector<ApplyRow>& rows, bool withIds,
                                 const std::string& what) {
  // A batch goes wholly in the binary format, or wholly as text.
  Result<bool> inBinary = BinaryRows(rows, withIds);
  if (!inBinary.ok()) return Fault(what, inBinary.status().message());
  if (*inBinary) {
    if (Status st = session_.BeginCopy(sql + " (FORMAT binary)"); !st.ok()) return Fault(what, st.message());
    const Status sent = session_.CopyData(copy_);
    copy_.clear();
    const Status ended = session_.EndCopy(sent.ok() ? nullptr : "the rows could not be sent");
    if (!sent.ok()) return Fault(what, sent.message());
    if (!ended.ok()) return Fault(what, ended.message());
    return Status::Ok();
  }
  // The rows go to the server a piece at a time as they are written: it
  // reads one piece while the next is made.
  constexpr size_t kPieceBytes = 64 * 1024;
  if (Status st = session_.BeginCopy(sql); !st.ok()) return Fault(what, st.message());
  copy_.clear();
  Status sent = Status::Ok();
  for (const ApplyRow& r : rows) {
    if (withIds) copy_ += std::to_string(r.id);
    // Each value is decoded into one reused buffer and escaped into the
    // piece: no row makes parameters of its own.
    for (size_t c = 0; c < import_types_.size(); ++c) {
      if (withIds || c > 0) copy_ += '\t';
      const ExchangeValue& v = r.values[c];
      if (!v) {
        AppendPgCopyField(std::nullopt, false, &copy_);
        continue;
      }
      bool binary = false;
      if (Status st = DecodeOleDbValue(import_types_[c], *v, &value_, &binary); !st.ok()) {
        // The copy fails, and the rows sent with it are dropped.
        (void)session_.EndCopy("a row of the exchange file was refused");
        return Refused(c, st);
      }
      AppendPgCopyField(value_, binary, &copy_);
    }
    copy_ += '\n';
    if (copy_.size() >= kPieceBytes) {
      sent = session_.CopyData(copy_);
      copy_.clear();
      if (!sent.ok()) break;
    }
  }
  if (sent.ok()) sent = session_.CopyData(copy_);
  const Status ended = session_.EndCopy(sent.ok() ? nullptr : "the rows could not be sent");
  if (!sent.ok()) return Fault(what, sent.message());
  if (!ended.ok()) return Fault(what, ended.message());
  return Status::Ok();
}

Status COleDbReplTable::StageRows(const std::vector<ApplyRow>& rows) {
  const std::string what = "ADO error in TableToFileEx: staging rows of table " + table_->name();
  if (Result<PgResult> emptied = session_.Run(std::string("TRUNCATE ") + kStage); !emptied.ok())
    return Fault(what, emptied.status().message());
  return CopyRows(std::string("COPY ") + kStage + " FROM STDIN", rows, true, what);
}

Status COleDbReplTable::InsertRows(const std::vector<ApplyRow>& rows) {
  if (rows.empty()) return Status::Ok();
  if (rows.size() > 1 && !copy_insert_.empty()) {
    return CopyRows(copy_insert_, rows, false,
                    "ADO error in TableToFileEx: inserting rows into table " + table_->name());
  }
  if (rows.size() > 1 && !insert_staged_.empty()) {
    if (Status st = StageRows(rows); !st.ok()) return st;
    Result<PgResult> done = session_.RunPrepared(insert_staged_, {});
    if (!done.ok())
      return Fault("ADO error in TableToFileEx: inserting rows into table " + table_->name(), done.status().message());
    return Status::Ok();
  }
  std::vector<OleDbParam> params;
  if (Status st = BatchParams(rows, &params); !st.ok()) return st;
  Result<PgResult> done = session_.RunPrepared(insert_, params);
  if (!done.ok())
    return Fault("ADO error in TableToFileEx: inserting rows into table " + table_->name(), done.status().message());
  return Status::Ok();
}

Status COleDbReplTable::UpdateRows(const std::vector<ApplyRow>& rows) {
  if (rows.empty()) return Status::Ok();
  if (rows.size() > 1 && !update_staged_.empty()) {
    if (Status st = StageRows(rows); !st.ok()) return st;
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const ApplyRow& r : rows) ids.push_back(r.id);
    Result<PgResult> done = session_.RunPrepared(update_staged_, {OleDbParam::Text(PgIntArray(ids))});
    if (!done.ok())
      return Fault("ADO error in TableToFileEx: updating rows of table " + table_->name(), done.status().message());
    return Status::Ok();
  }
  std::vector<OleDbParam> params;
  if (Status st = BatchParams(rows, &params); !st.ok()) return st;
  Result<PgResult> done = session_.RunPrepared(update_, params);
  if (!done.ok())
    return Fault("ADO error in TableToFileEx: updating rows of table " + table_->name(), done.status().message());
  return Status::Ok();
}

Status COleDbReplTable::RunSavepoint(const char* sql) {
  Result<PgResult> r = session_.Run(sql);
  if (!r.ok()) return Fault(std::string("FileToTableEx: ") + sql, r.status().message());
  return Status::Ok();
}

Status COleDbReplTable::SetSavepoint() { return RunSavepoint("SAVEPOINT kestrum_apply"); }
Status COleDbReplTable::RollbackToSavepoint() { return RunSavepoint("ROLLBACK TO SAVEPOINT kestrum_apply"); }
Status COleDbReplTable::ReleaseSavepoint() { return RunSavepoint("RELEASE SAVEPOINT kestrum_apply"); }

}  // namespace kestrum
