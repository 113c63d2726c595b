#pragma once

#include <sql.h>
#include <sqlext.h>

#include <mutex>
#include <string>

namespace kestrum {

// The environment and connection handles of one ODBC data source.
class COdbcDatabase final {
 public:
  COdbcDatabase() = default;
  // Disconnects.
  ~COdbcDatabase();
  COdbcDatabase(const COdbcDatabase&) = delete;
  COdbcDatabase& operator=(const COdbcDatabase&) = delete;

  // Connects to the data source `dataSource` as `user`: 1 when connected, 0
  // when not (ConnectError() then says why). Autocommit is on afterwards.
  // A data source of the PostgreSQL driver without a Protocol item of its
  // own is told to leave failed statements to us (Protocol=7.4-0): no
  // savepoint of its own around every statement.
  int Connect(const char* dataSource, const char* user, const char* password);
  // Frees the handles; safe to call when not connected.
  void Disconnect();

  // Switches autocommit on or off; answers 1 when the driver took it.
  int SetAutoCommit(bool on);
  // True when autocommit is on: no transaction of ours is open.
  bool AutoCommit() const;
  // End the open transaction: 1 when the driver did, else 0.
  int Commit();
  int Rollback();


  bool IsConnected() const { return connected_ != 0; }
  SQLHDBC Handle() const { return connection_; }
  // Raises the cursor counter and answers its new value (1 for the first
  // statement after a connect).
  int NextCursorNumber() { return ++cursor_counter_; }

  // The driver's reason for the last failed Connect, with the password
  // masked; empty after a successful one.
  const std::string& ConnectError() const { return connect_error_; }
  // The driver's text of the connection's last diagnostic (a failed
  // transaction call), empty when there is none.
  std::string LastError() const;

  // True when a savepoint that we set survives the statements after it
  // until we release it: false for the PostgreSQL driver when a Protocol
  // item of the data source has it wrap statements in savepoints of its own
  // or roll a whole transaction back at a failure.
  bool SavepointsHold() const { return savepoints_hold_; }

  // True when the connection's driver is PostgreSQL's.
  bool IsPostgres() const;
  // True when the connection's database is SQLite (by the DBMS name the
  // driver gives).
  bool IsSqlite() const;

  // The character the driver quotes identifiers with; empty when it has none.
  std::string IdentifierQuote() const;

 private:
  // True when the driver's answer to SQLGetInfo(`what`) begins with `prefix`.
  bool InfoStartsWith(unsigned short what, const char* prefix) const;

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  int connected_ = 0;
  int cursor_counter_ = 0;
  std::recursive_mutex lock_;
  bool owns_handles_ = false;
  bool savepoints_hold_ = true;
  std::string connect_error_;
};

}  // namespace kestrum
