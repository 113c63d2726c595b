// The one place that names the back-ends: each is a row of the table below.
#include "data/backends/backend_registry.h"

#include <string>

#include "data/dao/dao_connection.h"
#include "data/dao/dao_table_list.h"
#include "data/odbc/odbc_connection.h"
#include "data/odbc/odbc_data_sources.h"
#include "data/oledb/oledb_connection.h"
#include "data/oledb/oledb_table_list.h"
#include "data/odbc/odbc_table_list.h"

namespace kestrum {

namespace {

// Returning the base pointer gives every instantiation the exact signature of BackendEntry's
// function pointers, which a plain make_unique<T> would not match.
template <typename T, typename Base>
std::unique_ptr<Base> Make() {
  return std::make_unique<T>();
}

constexpr BackendEntry kBackends[] = {
    {0, "ODBC", Make<COdbcConnection, CDBConnection>, Make<COdbcTableList, CTableList>},
    {1, "MS Access'97 Direct", Make<CDaoConnection, CDBConnection>, Make<CDaoTableList, CTableList>},
    {2, "OLE DB", Make<COleDbConnection, CDBConnection>, Make<COleDbTableList, CTableList>},
};

// Words the refusal for a type that cannot be made. It looks the type up again to tell two cases
// apart: no row at all, such as 7, is "unknown", while a row lacking the needed maker is named as
// not available.
Status Unavailable(int databaseType) {
  const BackendEntry* entry = FindBackend(databaseType);
  if (entry == nullptr)
    return Status::Error("database type " + std::to_string(databaseType) + " is unknown; use 0 (ODBC), 1 (a database file) or 2 (PostgreSQL)");
  return Status::Error("database type " + std::to_string(databaseType) + " (" + entry->name +
                       ") is not available on this system; use ODBC or a database file (type 1)");
}

}  // namespace

std::span<const BackendEntry> Backends() { return kBackends; }

// Compares the `type` field rather than indexing, so negative or too large numbers simply give
// null. The pointer leads into the static table and stays valid; callers must not free it.
const BackendEntry* FindBackend(int type) {
  for (const BackendEntry& entry : kBackends)
    if (entry.type == type) return &entry;
  return nullptr;
}

Result<std::unique_ptr<CDBConnection>> CreateDBConnection(int databaseType) {
  const BackendEntry* entry = FindBackend(databaseType);
  if (entry == nullptr || entry->make_connection == nullptr) return Unavailable(databaseType);
  return entry->make_connection();
}

// Checks only the table list's maker, so a type could offer a connection without a list, or the
// reverse.
Result<std::unique_ptr<CTableList>> CreateTableList(int databaseType) {
  const BackendEntry* entry = FindBackend(databaseType);
  if (entry == nullptr || entry->make_table_list == nullptr) return Unavailable(databaseType);
  return entry->make_table_list();
}

// Reduces the ODBC records to their names, keeping their order. No sources at all is a success
// with an empty vector.
Result<std::vector<std::string>> ListOdbcDataSourceNames() {
  Result<std::vector<OdbcDataSource>> sources = ListOdbcDataSources();
  if (!sources.ok()) return sources.status();
  std::vector<std::string> names;
  for (const OdbcDataSource& source : *sources) names.push_back(source.name);
  return names;
}

}  // namespace kestrum
