#pragma once

#include "data/table_list.h"

namespace kestrum {

// The table list of an ODBC data source: its base tables and their columns
// as SQLTables and SQLColumns list them (COdbcConnection::ReadCatalogue).
class COdbcTableList final : public CTableList {};

}  // namespace kestrum
