#pragma once

#include <sql.h>

#include <string>

#include "data/odbc/odbc_statement.h"

namespace kestrum {

class COdbcDatabase;

// The rows of an ODBC catalogue function, one at a time, on a statement of
// their own: the common ground of the catalogue recordsets, which call the
// function and bind its columns to buffers of their own.
class OdbcCatalogRecordset {
 public:
  OdbcCatalogRecordset(const OdbcCatalogRecordset&) = delete;
  OdbcCatalogRecordset& operator=(const OdbcCatalogRecordset&) = delete;

  // Moves to the next row: 1 when there is one, 0 at the end.
  int MoveNext() { return statement_.Fetch(false); }
  void Close() { statement_.Close(); }

 protected:
  OdbcCatalogRecordset() = default;
  ~OdbcCatalogRecordset() { Close(); }

  // A new statement on `database`, throwing on every failure: 1 when made.
  int Allocate(COdbcDatabase& database);
  // The answer of the catalogue function: 1 when it succeeded; otherwise
  // the driver's report is thrown.
  int Started(SQLRETURN rc);
  // The text a bound column holds in the current row; empty for NULL.
  std::string Text(const char* buffer, int column) const;

  // A pattern argument (null: any) and its length.
  static SQLCHAR* Pattern(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }
  static SQLSMALLINT PatternLength(const char* text) { return text ? SQL_NTS : 0; }

  COdbcStatement statement_;
};

}  // namespace kestrum
