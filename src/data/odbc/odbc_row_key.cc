/*
 * Finds the columns that identify a row by two catalogue queries, the second asked only when the
 * first names none. Both statements are attached to throw, so a driver's failure leaves as an
 * exception, while a table without a usable key comes back as an error status.
 */
#include "data/odbc/odbc_row_key.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_statement.h"
#include "data/odbc/odbc_table_info.h"

namespace kestrum {

namespace {

SQLCHAR* Text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

}  // namespace

Result<std::vector<std::string>> FindRowKey(COdbcDatabase& database, const OdbcTableInfo& table) {
  const std::string& schema = table.schema();
  // A null pointer leaves the schema out of the search; an empty string would ask for tables that
  // have none.
  SQLCHAR* schemaText = schema.empty() ? nullptr : Text(schema);
  SQLSMALLINT schemaLength = schema.empty() ? 0 : SQL_NTS;

  std::vector<std::pair<int, std::string>> key;
  {
    COdbcStatement st;
    st.Attach(&database, true);
    st.Allocate();
    SQLRETURN rc = SQLPrimaryKeys(st.Handle(), nullptr, 0, schemaText, schemaLength, Text(table.name()), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) st.ReportError();
    while (st.Fetch(false)) {
      const char* name = st.GetValue(3);
      const char* seq = st.GetValue(4);
      if (name != nullptr) key.emplace_back(seq ? std::atoi(seq) : 0, name);
    }
  }
  // Key order holds whatever order the driver lists the columns in: (2, b), (1, a) gives a, b.
  std::sort(key.begin(), key.end());
  std::vector<std::string> columns;
  for (auto& [seq, name] : key) columns.push_back(std::move(name));
  if (!columns.empty()) return columns;

  COdbcStatement st;
  st.Attach(&database, true);
  st.Allocate();
  // The columns need identify the row only until the transaction ends, and may be ones that allow
  // NULL.
  SQLRETURN rc = SQLSpecialColumns(st.Handle(), SQL_BEST_ROWID, nullptr, 0, schemaText, schemaLength,
                                   Text(table.name()), SQL_NTS, SQL_SCOPE_TRANSACTION, SQL_NULLABLE);
  if (!SQL_SUCCEEDED(rc)) st.ReportError();
  while (st.Fetch(false)) {
    if (const char* name = st.GetValue(1)) columns.push_back(name);
  }
  if (columns.empty())
    return Status::Error("table " + table.name() +
                         " has no primary key, and the driver names no column that identifies a row, so its rows "
                         "without VOREPL_ID cannot be given ids; add a primary key to the table");
  return columns;
}

}  // namespace kestrum
