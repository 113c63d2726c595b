/*
 * Reads the base tables of an ODBC source and their columns into a local list, then hands the
 * whole list to MergeCatalogue.
 */
#include "data/odbc_table_list.h"

#include "data/odbc_connection.h"
#include "data/odbc_tables_recordset.h"
#include "data/sql_exception.h"

namespace kestrum {

int COdbcTableList::Enumerate(CDBConnection& conn) {
  error_.clear();
  auto* odbc = dynamic_cast<COdbcConnection*>(&conn);
  if (odbc == nullptr) {
    error_ = "the connection is not an ODBC connection";
    return 1;
  }
  COdbcDatabase& database = odbc->Database();
  if (!database.IsConnected()) return 0;
  std::vector<CatalogueTable> catalogue;
  try {
    for (const ListedTable& t : ListBaseTables(database)) {
      CatalogueTable table;
      table.name = t.name;
      for (const ListedColumn& c : ListColumns(database, t))
        table.columns.push_back({c.name, static_cast<short>(c.type)});
      catalogue.push_back(std::move(table));
    }
  } catch (const CSQLException& e) {
    error_ = "the tables of the database cannot be read: " + e.Message();
    return 1;
  }
  // Reached only when the whole catalogue was read: a CSQLException at the fifth table returns 1
  // above, and the four tables collected so far are dropped unmerged.
  MergeCatalogue(catalogue);
  return 0;
}

}  // namespace kestrum
