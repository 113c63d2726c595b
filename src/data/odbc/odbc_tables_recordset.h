#pragma once

#include <string>
#include <vector>

#include "data/odbc/odbc_catalog_recordset.h"

namespace kestrum {

class COdbcDatabase;

// The tables of a data source as SQLTables lists them, one row at a time.
class COdbcTablesRecordset final : public OdbcCatalogRecordset {
 public:
  COdbcTablesRecordset() = default;

  // Lists the tables whose schema and name match the patterns (null: all)
  // and whose type is `tableType` (null: every type). 1 when done; throws
  // a CSQLException when the driver fails.
  int Open(COdbcDatabase& database, const char* schema, const char* tablePattern, const char* tableType);

  std::string Catalog() const { return Text(catalog_, 0); }
  std::string Schema() const { return Text(schema_, 1); }
  std::string TableName() const { return Text(table_name_, 2); }
  std::string TableType() const { return Text(table_type_, 3); }
  std::string Remarks() const { return Text(remarks_, 4); }

 private:
  char catalog_[128] = {0};
  char schema_[128] = {0};
  char table_name_[128] = {0};
  char table_type_[128] = {0};
  char remarks_[254] = {0};
};

// A table as the catalogue lists it: its schema (empty when the driver has
// none) and its name.
struct ListedTable {
  std::string schema;
  std::string name;
};

// Every base table ("TABLE") of the data source, in the catalogue's order.
// Throws a CSQLException when the driver fails.
std::vector<ListedTable> ListBaseTables(COdbcDatabase& database);

// A column as the catalogue lists it: its name and SQL data type.
struct ListedColumn {
  std::string name;
  int type = 0;
};

// The columns of exactly `table`, in the catalogue's order. Throws a
// CSQLException when the driver fails.
std::vector<ListedColumn> ListColumns(COdbcDatabase& database, const ListedTable& table);

}  // namespace kestrum
