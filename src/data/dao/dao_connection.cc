#include "data/dao/dao_connection.h"

#include "data/dao/dao_repl_table.h"
#include "data/dao/dao_table_def.h"
#include "data/vo_db_exp.h"

namespace kestrum {

namespace {

Status TransactionError(const char* text, int code, const Status& why) {
  return Status::Error(std::string(text) + ": " + why.message(), code);
}

}  // namespace

CDaoConnection::~CDaoConnection() {
  // The table's statements go before the database they run on.
  DropTable();
  database_.Close();
}

std::unique_ptr<CReplTable> CDaoConnection::MakeTable() { return std::make_unique<CDaoReplTable>(database_, *this, *this); }

int CDaoConnection::Connect(const CDBLinkInfo& info) {
  Status st = database_.Open(info.data_source);
  if (st.ok()) return 0;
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

Status CDaoConnection::BeginTrans() {
  // IMMEDIATE takes the write lock now (waiting while the file is busy),
  // not at the first change halfway through.
  Status st = database_.Execute("BEGIN IMMEDIATE");
  return st.ok() ? st : TransactionError("Unable to begin DAO transaction", 2, st);
}

Status CDaoConnection::Commit() {
  Status st = database_.Execute("COMMIT");
  return st.ok() ? st : TransactionError("Unable to commit DAO transaction", 3, st);
}

Status CDaoConnection::Rollback() {
  if (database_.IsOpen() && sqlite3_get_autocommit(database_.Handle())) return Status::Ok();
  Status st = database_.Execute("ROLLBACK");
  return st.ok() ? st : TransactionError("Unable to rollback DAO transaction", 4, st);
}

}  // namespace kestrum
