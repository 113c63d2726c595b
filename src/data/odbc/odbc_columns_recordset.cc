/*
 * Asks the driver for column descriptions through SQLColumns and binds the result to member
 * buffers. Open allocates the statement, escapes the names, runs the call and binds; each MoveNext
 * then refills the buffers that the getters read.
 */
#include "data/odbc/odbc_columns_recordset.h"

#include <sqlext.h>

#include "data/odbc/odbc_database.h"

namespace kestrum {

namespace {

// With a backslash as the escape, "sales_item" becomes "sales\_item". The escape character is
// itself escaped, so it stays literal. When the driver names no escape, the name is passed on
// unchanged.
std::string EscapePattern(COdbcDatabase& database, const std::string& name) {
  char escape[8] = {0};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetInfo(database.Handle(), SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length);
  if (!SQL_SUCCEEDED(rc) || escape[0] == '\0') return name;
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '%' || c == escape[0]) out += escape[0];
    out += c;
  }
  return out;
}

}  // namespace

int COdbcColumnsRecordset::Open(COdbcDatabase& database, const char* schema, const char* table,
                                const char* columnPattern) {
  if (!Allocate(database)) return 0;
  // The schema and table are names, not patterns: an unescaped "_" or "%"
  // in them would list the columns of other tables too.
  const std::string owner = schema ? EscapePattern(database, schema) : std::string();
  const std::string name = table ? EscapePattern(database, table) : std::string();
  // A null name stays null, because an empty string would not mean "any" to SQLColumns. The column
  // pattern goes in unescaped, so its wildcards work.
  SQLRETURN rc = SQLColumns(statement_.Handle(), nullptr, 0, Pattern(schema ? owner.c_str() : nullptr),
                            PatternLength(schema),
                            Pattern(table ? name.c_str() : nullptr), PatternLength(table), Pattern(columnPattern),
                            PatternLength(columnPattern));
  if (!Started(rc)) return 0;
  // Columns count from 0 here, and the getters pass the same numbers to Text. The chain stops at
  // the first bind that answers 0. The driver writes into this object's members on each fetch, so
  // the object must stay in place while the statement is open.
  return statement_.BindColumn(0, SQL_C_CHAR, catalog_, sizeof catalog_) &&
         statement_.BindColumn(1, SQL_C_CHAR, schema_, sizeof schema_) &&
         statement_.BindColumn(2, SQL_C_CHAR, table_name_, sizeof table_name_) &&
         statement_.BindColumn(3, SQL_C_CHAR, column_name_, sizeof column_name_) &&
         statement_.BindColumn(4, SQL_C_SLONG, &data_type_, sizeof data_type_) &&
         statement_.BindColumn(5, SQL_C_CHAR, type_name_, sizeof type_name_) &&
         statement_.BindColumn(6, SQL_C_SLONG, &column_size_, sizeof column_size_) &&
         statement_.BindColumn(7, SQL_C_SLONG, &buffer_length_, sizeof buffer_length_) &&
         statement_.BindColumn(8, SQL_C_SLONG, &decimal_digits_, sizeof decimal_digits_) &&
         statement_.BindColumn(9, SQL_C_SLONG, &num_prec_radix_, sizeof num_prec_radix_) &&
         statement_.BindColumn(10, SQL_C_SLONG, &nullable_, sizeof nullable_) &&
         statement_.BindColumn(11, SQL_C_CHAR, remarks_, sizeof remarks_);
}

}  // namespace kestrum
