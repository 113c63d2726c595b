#include "data/odbc/odbc_database.h"

#include <odbcinst.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "data/odbc/odbc_diagnostic.h"

namespace kestrum {

namespace {

// Item `key` of data source `dsn` in the ODBC configuration; empty when
// it has none.
std::string DataSourceItem(const std::string& dsn, const char* key) {
  char value[512] = {0};
  SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "odbc.ini");
  return value;
}

// True when `driver` (a driver's name in odbcinst.ini, or its library's
// path) is the PostgreSQL driver.
bool IsPostgresDriver(const std::string& driver) {
  std::string library = driver;
  if (driver.find('/') == std::string::npos) {
    char path[512] = {0};
    SQLGetPrivateProfileString(driver.c_str(), "Driver", "", path, sizeof path, "odbcinst.ini");
    library = path;
  }
  const size_t slash = library.rfind('/');
  return library.compare(slash == std::string::npos ? 0 : slash + 1, 8, "psqlodbc") == 0;
}

// `value` as a value of a connection string: between braces when it holds
// a separator; nullopt when it cannot be written there at all.
std::optional<std::string> ConnectValue(const std::string& value) {
  if (value.find('}') != std::string::npos) return std::nullopt;
  if (value.find_first_of(";{= ") == std::string::npos) return value;
  return "{" + value + "}";
}

}  // namespace

COdbcDatabase::~COdbcDatabase() { Disconnect(); }

int COdbcDatabase::Connect(const char* dataSource, const char* user, const char* password) {
  Disconnect();
  connect_error_.clear();
  cursor_counter_ = 0;
  const std::string secret = password ? password : "";
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
    environment_ = SQL_NULL_HENV;
    connect_error_ = "the ODBC driver manager cannot allocate an environment";
    return 0;
  }
  owns_handles_ = true;
  // Version 3 behaviour: the date and time type codes that files carry (93
  // for a timestamp) are the version 3 ones.
  SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
    connection_ = SQL_NULL_HDBC;
    connect_error_ = ReadDiagnostic(SQL_HANDLE_ENV, environment_).message;
    Disconnect();
    return 0;
  }
  SQLSetConnectAttr(connection_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
  SQLSetConnectAttr(connection_, SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_IF_NEEDED), 0);
  const std::string source = dataSource ? dataSource : "";
  const std::string login = user ? user : "";
  // Inside our transactions, which are all-or-nothing, the PostgreSQL
  // driver's savepoint around every statement doubles each statement's
  // round trips and would swallow the savepoints we set ourselves. A
  // Protocol item the data source has is the user's choice and stays.
  std::optional<std::string> connectString;
  savepoints_hold_ = true;
  if (IsPostgresDriver(DataSourceItem(source, "Driver"))) {
    const std::string protocol = DataSourceItem(source, "Protocol");
    savepoints_hold_ = protocol.size() >= 2 && protocol.compare(protocol.size() - 2, 2, "-0") == 0;
    const std::optional<std::string> d = ConnectValue(source), u = ConnectValue(login), p = ConnectValue(secret);
    if (protocol.empty() && d && u && p) {
      connectString = "DSN=" + *d + ";UID=" + *u + ";PWD=" + *p + ";Protocol=7.4-0";
      savepoints_hold_ = true;
    }
  }
  SQLRETURN rc;
  if (connectString) {
    rc = SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(connectString->data()), SQL_NTS, nullptr,
                          0, nullptr, SQL_DRIVER_NOPROMPT);
    std::fill(connectString->begin(), connectString->end(), '\0');
  } else {
    rc = SQLConnect(connection_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(source.c_str())), SQL_NTS,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>(login.c_str())), SQL_NTS,
                    reinterpret_cast<SQLCHAR*>(const_cast<char*>(secret.c_str())), SQL_NTS);
  }
  if (!SQL_SUCCEEDED(rc)) {
    connect_error_ = MaskSecret(ReadDiagnostic(SQL_HANDLE_DBC, connection_).message, secret);
    if (connect_error_.empty()) connect_error_ = "the driver gave no reason";
    // Free the handles now: a half-made connection must not linger.
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    connection_ = SQL_NULL_HDBC;
    Disconnect();
    return 0;
  }
  connected_ = 1;
  SetAutoCommit(true);
  cursor_counter_ = 0;
  return connected_;
}

void COdbcDatabase::Disconnect() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (owns_handles_) {
    if (connection_ != SQL_NULL_HDBC) {
      if (connected_) {
        // Whatever was not committed is given up, so that the driver lets
        // the connection close.
        SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
        SQLDisconnect(connection_);
      }
      SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    }
    if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }
  connection_ = SQL_NULL_HDBC;
  environment_ = SQL_NULL_HENV;
  connected_ = 0;
  owns_handles_ = false;
}

int COdbcDatabase::SetAutoCommit(bool on) {
  if (connection_ == SQL_NULL_HDBC) return 0;
  SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  SQLRETURN rc = SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0);
  return SQL_SUCCEEDED(rc) ? 1 : 0;
}

bool COdbcDatabase::AutoCommit() const {
  if (connection_ == SQL_NULL_HDBC) return true;
  SQLULEN value = SQL_AUTOCOMMIT_ON;
  if (!SQL_SUCCEEDED(SQLGetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, &value, 0, nullptr))) return true;
  return value != SQL_AUTOCOMMIT_OFF;
}

int COdbcDatabase::Commit() {
  if (connection_ == SQL_NULL_HDBC) return 0;
  return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT)) ? 1 : 0;
}

int COdbcDatabase::Rollback() {
  if (connection_ == SQL_NULL_HDBC) return 0;
  return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK)) ? 1 : 0;
}

std::string COdbcDatabase::LastError() const {
  return ReadDiagnostic(SQL_HANDLE_DBC, connection_).message;
}

bool COdbcDatabase::InfoStartsWith(unsigned short what, const char* prefix) const {
  if (!connected_) return false;
  char name[128] = {0};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection_, what, name, sizeof name, &length))) return false;
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool COdbcDatabase::IsPostgres() const { return InfoStartsWith(SQL_DRIVER_NAME, "psqlodbc"); }

bool COdbcDatabase::IsSqlite() const { return InfoStartsWith(SQL_DBMS_NAME, "SQLite"); }

std::string COdbcDatabase::IdentifierQuote() const {
  if (!connected_) return "";
  char quote[8] = {0};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection_, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length))) return "";
  std::string q(quote);
  // A blank means the driver does not quote identifiers.
  return q == " " ? "" : q;
}

}  // namespace kestrum
