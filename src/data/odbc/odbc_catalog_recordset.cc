/*
 * Allocates the statement and turns driver failures into reports for the catalogue recordsets.
 */
#include "data/odbc/odbc_catalog_recordset.h"

#include "data/odbc/odbc_database.h"

namespace kestrum {

int OdbcCatalogRecordset::Allocate(COdbcDatabase& database) {
  statement_.Attach(&database, true);
  return statement_.Allocate();
}

int OdbcCatalogRecordset::Started(SQLRETURN rc) {
  if (!SQL_SUCCEEDED(rc)) return statement_.ReportError();
  return 1;
}

std::string OdbcCatalogRecordset::Text(const char* buffer, int column) const {
  // The length is tested first because a NULL may leave an earlier row's text in the buffer.
  return statement_.BoundLength(column) < 0 ? std::string() : std::string(buffer);
}

}  // namespace kestrum
