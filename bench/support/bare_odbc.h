#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace kestrum::bench {

// A bare ODBC connection: the baselines' driver, and the benches' set-up.
// Every failure throws std::runtime_error with the driver's diagnostic.
class BareOdbc final {
 public:
  // Connects to data source `dsn` as user postgres (SQLite ignores it).
  explicit BareOdbc(const std::string& dsn);
  ~BareOdbc();
  BareOdbc(const BareOdbc&) = delete;
  BareOdbc& operator=(const BareOdbc&) = delete;

  // Runs `sql` directly.
  void Exec(const std::string& sql);
  // A statement, prepared or already run; the caller frees it.
  SQLHSTMT Stmt(const std::string& sql, bool prepare);
  // Throws, naming `what`, when `rc` is a failure on `st`.
  void Check(SQLRETURN rc, SQLHSTMT st, const char* what);
  // Turns autocommit off, and commits and turns it back on.
  void Begin();
  void Commit();
  // Reads every row of `st` as text, as an export reads them, and closes
  // its cursor; answers the number of rows.
  static long ReadAll(SQLHSTMT st);

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace kestrum::bench
