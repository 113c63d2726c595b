/*
 * Wraps one ODBC connection for baselines that talk to the driver directly. Statements come from
 * Stmt, either run at once or prepared for the caller to bind and execute, and the caller frees
 * them. Begin and Commit group statements by switching autocommit, and failures that Stmt and
 * Check see become exceptions carrying the driver's text.
 */
#include "support/bare_odbc.h"

#include <stdexcept>

namespace kestrum::bench {

namespace {

// SQL_NO_DATA counts as success because an ODBC 3 update or delete that touches no row returns it.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA; }

std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {0}, msg[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len);
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(msg);
}

// ODBC takes non-const text; the pointer is good only while s lives unchanged.
SQLCHAR* Text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

}  // namespace

BareOdbc::BareOdbc(const std::string& dsn) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // The version must be set before a connection handle can be allocated.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  const std::string user = "postgres";
  if (!Ok(SQLConnect(dbc_, Text(dsn), SQL_NTS, Text(user), SQL_NTS, Text(""), SQL_NTS))) {
    // Read before the handles go, as the diagnostics live in them. The destructor does not run
    // when a constructor throws, hence the frees here.
    const std::string why = Diag(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    throw std::runtime_error("connect " + dsn + ": " + why);
  }
}

BareOdbc::~BareOdbc() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void BareOdbc::Exec(const std::string& sql) {
  SQLHSTMT st = Stmt(sql, false);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
}

SQLHSTMT BareOdbc::Stmt(const std::string& sql, bool prepare) {
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
  SQLRETURN rc = prepare ? SQLPrepare(st, Text(sql), SQL_NTS) : SQLExecDirect(st, Text(sql), SQL_NTS);
  if (!Ok(rc)) {
    const std::string why = Diag(SQL_HANDLE_STMT, st);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    throw std::runtime_error(sql + ": " + why);
  }
  return st;
}

void BareOdbc::Check(SQLRETURN rc, SQLHSTMT st, const char* what) {
  if (!Ok(rc)) throw std::runtime_error(std::string(what) + ": " + Diag(SQL_HANDLE_STMT, st));
}

void BareOdbc::Begin() {
  // Starts nothing by itself: the next statement opens the transaction.
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
}

void BareOdbc::Commit() {
  SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

long BareOdbc::ReadAll(SQLHSTMT st) {
  SQLSMALLINT columns = 0;
  SQLNumResultCols(st, &columns);
  char buf[500];
  SQLLEN ind;
  long rows = 0;
  while (SQLFetch(st) == SQL_SUCCESS) {
    for (SQLSMALLINT c = 1; c <= columns; ++c) SQLGetData(st, c, SQL_C_CHAR, buf, sizeof buf, &ind);
    ++rows;
  }
  // Closes the cursor but keeps the statement, which the caller still has to free.
  SQLFreeStmt(st, SQL_CLOSE);
  return rows;
}

}  // namespace kestrum::bench
