#include "data/dao/dao_connection.h"

#include "data/dao/dao_repl_table.h"
#include "data/dao/dao_table_def.h"
#include "data/vo_db_exp.h"

namespace kestrum {

namespace {

Status TransactionError(const char* text, int code, const Status& why) {
  return Status::Error(std::string(text) + ": " + why.message(), code);
}

// The pages a transaction may change before the database writes some of
// them out midway, each time syncing its journal first: an import or the
// ids of a large table change far more than the default cache of 2 MiB
// holds, and write each page once at commit with this one.
constexpr int kTransactionCacheKiB = 64 * 1024;

}  // namespace

CDaoConnection::~CDaoConnection() {
  // The table's statements go before the database they run on.
  DropTable();
  database_.Close();
}

std::unique_ptr<CReplTable> CDaoConnection::MakeTable() { return std::make_unique<CDaoReplTable>(database_, *this, *this); }

int CDaoConnection::Connect(const CDBLinkInfo& info) {
  Status st = database_.Open(info.data_source);
  if (st.ok()) {
    DaoStatement cache;
    default_cache_.clear();
    if (cache.Prepare(database_, "PRAGMA cache_size").ok() && cache.Step().ok())
      default_cache_ = std::to_string(cache.ColumnInt(0));
    return 0;
  }
  throw CvoDBExp("Unable to connect to " + info.data_source + " using username : " + info.user_name + " (" +
                     st.message() + ")",
                 1);
}

Status CDaoConnection::ReadCatalogue(std::vector<CatalogueTable>* tables) {
  tables->clear();
  Result<std::vector<std::string>> names = ListTableDefs(database_);
  if (!names.ok()) return names.status();
  for (const std::string& name : *names) {
    Result<DaoTableDef> def = ReadTableDef(database_, name);
    if (!def.ok()) return def.status();
    CatalogueTable table;
    table.name = def->name;
    for (const DaoTableDef::Field& f : def->fields) table.columns.push_back({f.name, static_cast<short>(f.type)});
    tables->push_back(std::move(table));
  }
  return Status::Ok();
}

void CDaoConnection::SizeCache(int kib) {
  if (!database_.IsOpen() || default_cache_.empty()) return;
  // Only a faster or slower transaction hangs on it: a failure is no error.
  const std::string size = kib == 0 ? default_cache_ : std::to_string(-kib);
  (void)database_.Execute("PRAGMA cache_size = " + size);
}

Status CDaoConnection::BeginTrans() {
  SizeCache(kTransactionCacheKiB);
  // IMMEDIATE takes the write lock now (waiting while the file is busy),
  // not at the first change halfway through.
  Status st = database_.Execute("BEGIN IMMEDIATE");
  if (!st.ok() && database_.IsOpen() && sqlite3_get_autocommit(database_.Handle())) SizeCache(0);
  return st.ok() ? st : TransactionError("Unable to begin DAO transaction", 2, st);
}

Status CDaoConnection::Commit() {
  Status st = database_.Execute("COMMIT");
  if (database_.IsOpen() && sqlite3_get_autocommit(database_.Handle())) SizeCache(0);
  return st.ok() ? st : TransactionError("Unable to commit DAO transaction", 3, st);
}

Status CDaoConnection::Rollback() {
  // A statement that failed may have ended the transaction already.
  if (database_.IsOpen() && sqlite3_get_autocommit(database_.Handle())) {
    SizeCache(0);
    return Status::Ok();
  }
  Status st = database_.Execute("ROLLBACK");
  if (database_.IsOpen() && sqlite3_get_autocommit(database_.Handle())) SizeCache(0);
  return st.ok() ? st : TransactionError("Unable to rollback DAO transaction", 4, st);
}

}  // namespace kestrum
