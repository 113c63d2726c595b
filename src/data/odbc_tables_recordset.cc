/*
 * Lists a data source's tables through SQLTables. Open starts the catalogue query and binds its
 * first five result columns to fixed buffers; MoveNext then overwrites those buffers with the next
 * row, so Text has to be called for a row before moving on.
 */
#include "data/odbc_tables_recordset.h"

#include "data/odbc_database.h"

namespace kestrum {

namespace {

SQLCHAR* Pattern(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }
// A null pattern goes out with length 0 and leaves that argument unrestricted; SQL_NTS has the
// driver measure the text.
SQLSMALLINT PatternLength(const char* text) { return text ? SQL_NTS : 0; }

}  // namespace

int COdbcTablesRecordset::Open(COdbcDatabase& database, const char* schema, const char* tablePattern,
                               const char* tableType) {
  statement_.Attach(&database, true);
  if (!statement_.Allocate()) return 0;
  SQLRETURN rc = SQLTables(statement_.Handle(), nullptr, 0, Pattern(schema), PatternLength(schema),
                           Pattern(tablePattern), PatternLength(tablePattern), Pattern(tableType),
                           PatternLength(tableType));
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return statement_.ReportError();
  return statement_.BindColumn(0, SQL_C_CHAR, catalog_, sizeof catalog_) &&
         statement_.BindColumn(1, SQL_C_CHAR, schema_, sizeof schema_) &&
         statement_.BindColumn(2, SQL_C_CHAR, table_name_, sizeof table_name_) &&
         statement_.BindColumn(3, SQL_C_CHAR, table_type_, sizeof table_type_) &&
         statement_.BindColumn(4, SQL_C_CHAR, remarks_, sizeof remarks_);
}

int COdbcTablesRecordset::MoveNext() { return statement_.Fetch(false); }

void COdbcTablesRecordset::Close() { statement_.Close(); }

std::string COdbcTablesRecordset::Text(const char* buffer, int column) const {
  // SQL_NULL_DATA is -1: for a NULL the driver leaves the buffer alone, so it could still hold the
  // previous row's text.
  return statement_.BoundLength(column) < 0 ? std::string() : std::string(buffer);
}

}  // namespace kestrum
