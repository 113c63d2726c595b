#pragma once

#include <memory>

#include "data/db_connection.h"
#include "data/table_list.h"
#include "platform/status.h"

namespace kestrum {

// A new, unconnected connection for a job's database type: 0 ODBC. The
// types 1 (Access through DAO) and 2 (OLE DB) are refused with the reason:
// this build has no back-end for them.
Result<std::unique_ptr<CDBConnection>> CreateDBConnection(int databaseType);
// The empty table list of a job's database type, refused as above.
Result<std::unique_ptr<CTableList>> CreateTableList(int databaseType);

}  // namespace kestrum
