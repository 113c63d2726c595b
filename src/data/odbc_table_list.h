#pragma once

#include "data/table_list.h"

namespace kestrum {

// The table list of an ODBC data source: its base tables and their columns
// as SQLTables and SQLColumns list them.
class COdbcTableList final : public CTableList {
 public:
  // Reads the catalogue of `conn` (a COdbcConnection): 0 when done, also
  // when it is not connected (the list is left as it is); 1 when the
  // catalogue cannot be read or `conn` is no ODBC connection.
  int Enumerate(CDBConnection& conn) override;
  // Why the last Enumerate answered 1.
  const std::string& LastError() const { return error_; }

 private:
  std::string error_;
};

}  // namespace kestrum
