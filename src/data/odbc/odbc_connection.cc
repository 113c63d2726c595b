#include "data/odbc/odbc_connection.h"

#include "data/odbc/odbc_repl_table.h"
#include "data/odbc/odbc_tables_recordset.h"
#include "data/odbc/sql_exception.h"
#include "data/vo_db_exp.h"

namespace kestrum {

COdbcConnection::~COdbcConnection() {
  // The table's statements go before the connection they run on.
  DropTable();
  database_.Disconnect();
}

std::unique_ptr<CReplTable> COdbcConnection::MakeTable() { return std::make_unique<COdbcReplTable>(database_, *this, *this); }

int COdbcConnection::Connect(const CDBLinkInfo& info) {
  if (database_.Connect(info.data_source.c_str(), info.user_name.c_str(), info.password.c_str()) == 1) return 0;
  // The password never enters the text; the driver's reason is masked.
  throw CvoDBExp("Unable to connect to " + info.data_source + " using username : " + info.user_name + " (" +
                     database_.ConnectError() + ")",
                 1);
}

Status COdbcConnection::ReadCatalogue(std::vector<CatalogueTable>* tables) {
  tables->clear();
  try {
    for (const ListedTable& t : ListBaseTables(database_)) {
      CatalogueTable table;
      table.name = t.name;
      for (const ListedColumn& c : ListColumns(database_, t))
        table.columns.push_back({c.name, static_cast<short>(c.type)});
      tables->push_back(std::move(table));
    }
  } catch (const CSQLException& e) {
    return Status::Error(e.Message());
  }
  return Status::Ok();
}

Status COdbcConnection::BeginTrans() {
  if (database_.SetAutoCommit(false) == 1) return Status::Ok();
  return Status::Error(database_.LastError());
}

Status COdbcConnection::Commit() {
  // A commit that fails leaves the transaction open for the Rollback that
  // follows; switching autocommit on now would leave it open for good.
  if (!database_.Commit()) return Status::Error(database_.LastError());
  database_.SetAutoCommit(true);
  return Status::Ok();
}

Status COdbcConnection::Rollback() {
  const int done = database_.Rollback();
  Status st = done ? Status::Ok() : Status::Error(database_.LastError());
  database_.SetAutoCommit(true);
  return st;
}

}  // namespace kestrum
