/*
 * Turns a job's numeric database type into a new back-end object, a connection or a table list;
 * both functions accept only 0 and answer other numbers with the same explanatory error, so the
 * two stay in step.
 */
#include "data/db_connection_factory.h"

#include <string>

#include "data/odbc_connection.h"
#include "data/odbc_table_list.h"

namespace kestrum {

namespace {

Status Unsupported(int databaseType) {
  switch (databaseType) {
    case 1:
      return Status::Error("database type 1 (MS Access'97 Direct) is not available on this system; use ODBC");
    case 2:
      return Status::Error("database type 2 (OLE DB) is not available on this system; use ODBC");
    default:
      // Type 3, say, is answered with "database type 3 is unknown; use 0 (ODBC)".
      return Status::Error("database type " + std::to_string(databaseType) + " is unknown; use 0 (ODBC)");
  }
}

}  // namespace

Result<std::unique_ptr<CDBConnection>> CreateDBConnection(int databaseType) {
  if (databaseType != 0) return Unsupported(databaseType);
  return std::unique_ptr<CDBConnection>(std::make_unique<COdbcConnection>());
}

Result<std::unique_ptr<CTableList>> CreateTableList(int databaseType) {
  if (databaseType != 0) return Unsupported(databaseType);
  return std::unique_ptr<CTableList>(std::make_unique<COdbcTableList>());
}

}  // namespace kestrum
