#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/db_connection.h"
#include "data/table_list.h"
#include "platform/status.h"

namespace kestrum {

// One database type a job can name: how to make its connection and its
// table list. A type the design knows but this system does not build has
// no makers.
struct BackendEntry {
  int type;
  const char* name;
  std::unique_ptr<CDBConnection> (*make_connection)();
  std::unique_ptr<CTableList> (*make_table_list)();
};

// Every database type, in the order of their numbers.
std::span<const BackendEntry> Backends();
// The entry of database type `type`; null when no such type exists.
const BackendEntry* FindBackend(int type);

// A new, unconnected connection for a job's database type; refused with the
// reason when the type does not exist or is not built.
[[nodiscard]] Result<std::unique_ptr<CDBConnection>> CreateDBConnection(int databaseType);
// The empty table list of a job's database type, refused as above.
[[nodiscard]] Result<std::unique_ptr<CTableList>> CreateTableList(int databaseType);

// The names of the data sources ODBC (type 0) offers, in unixODBC's order;
// fails with the reason when the driver manager cannot list them.
[[nodiscard]] Result<std::vector<std::string>> ListOdbcDataSourceNames();

}  // namespace kestrum
