/*
 * Reads table and column lists from the driver's catalogue functions. Open runs SQLTables and
 * binds its result columns to the recordset's buffers, which the accessors read after each
 * MoveNext. The two list functions drain a recordset into plain vectors, so their callers hold no
 * open cursor.
 */
#include "data/odbc/odbc_tables_recordset.h"

#include "data/odbc/odbc_columns_recordset.h"
#include "data/odbc/odbc_database.h"

namespace kestrum {

int COdbcTablesRecordset::Open(COdbcDatabase& database, const char* schema, const char* tablePattern,
                               const char* tableType) {
  if (!Allocate(database)) return 0;
  SQLRETURN rc = SQLTables(statement_.Handle(), nullptr, 0, Pattern(schema), PatternLength(schema),
                           Pattern(tablePattern), PatternLength(tablePattern), Pattern(tableType),
                           PatternLength(tableType));
  if (!Started(rc)) return 0;
  // The positions follow the SQLTables result set and must agree with the indexes the accessors
  // pass to Text. The chain stops at the first failed binding and then gives 0.
  return statement_.BindColumn(0, SQL_C_CHAR, catalog_, sizeof catalog_) &&
         statement_.BindColumn(1, SQL_C_CHAR, schema_, sizeof schema_) &&
         statement_.BindColumn(2, SQL_C_CHAR, table_name_, sizeof table_name_) &&
         statement_.BindColumn(3, SQL_C_CHAR, table_type_, sizeof table_type_) &&
         statement_.BindColumn(4, SQL_C_CHAR, remarks_, sizeof remarks_);
}

std::vector<ListedTable> ListBaseTables(COdbcDatabase& database) {
  std::vector<ListedTable> tables;
  COdbcTablesRecordset rs;
  rs.Open(database, nullptr, nullptr, "TABLE");
  while (rs.MoveNext()) tables.push_back({rs.Schema(), rs.TableName()});
  return tables;
}

std::vector<ListedColumn> ListColumns(COdbcDatabase& database, const ListedTable& table) {
  std::vector<ListedColumn> columns;
  COdbcColumnsRecordset rs;
  // An empty schema becomes null, which sets no restriction. In a name pattern an underscore
  // stands for any one character, so "job_log" can also bring columns of "jobxlog"; the exact
  // comparison below drops them.
  rs.Open(database, table.schema.empty() ? nullptr : table.schema.c_str(), table.name.c_str(), nullptr);
  while (rs.MoveNext()) {
    // The name pattern of some drivers also matches other schemas' tables.
    if (rs.TableName() != table.name || (!table.schema.empty() && rs.Schema() != table.schema)) continue;
    columns.push_back({rs.ColumnName(), rs.DataType()});
  }
  return columns;
}

}  // namespace kestrum
