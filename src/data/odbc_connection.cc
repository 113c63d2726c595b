/*
 * Runs connection and transaction calls on database_ and translates its results: the calls that
 * get 1 or nonzero from it for success return 0 to their own callers. A transaction lasts from
 * BeginTrans, which switches autocommit off, to Commit or Rollback, which switch it on again even
 * when they fail.
 */
#include "data/odbc_connection.h"

#include "data/odbc_repl_table.h"
#include "data/vo_db_exp.h"

namespace kestrum {

COdbcConnection::~COdbcConnection() {
  // The table's statements go before the connection they run on.
  table_.reset();
  database_.Disconnect();
}

CReplTable* COdbcConnection::GetTable() {
  CDBConnection::GetTable();
  // Built only while table_ is empty, so repeated calls share one table object and its prepared
  // statements.
  if (!table_) table_ = std::make_unique<COdbcReplTable>(*this);
  return table_.get();
}

void COdbcConnection::Close() {
  CDBConnection::Close();
  database_.Disconnect();
}

int COdbcConnection::Connect(const CDBLinkInfo& info) {
  if (database_.Connect(info.data_source.c_str(), info.user_name.c_str(), info.password.c_str()) == 1) return 0;
  // The password never enters the text; the driver's reason is masked.
  throw CvoDBExp("Unable to connect to " + info.data_source + " using username : " + info.user_name + " (" +
                     database_.ConnectError() + ")",
                 1);
}

int COdbcConnection::BeginTrans() {
  transaction_error_.clear();
  if (database_.SetAutoCommit(false) == 1) return 0;
  transaction_error_ = database_.LastError();
  return 1;
}

int COdbcConnection::Commit() {
  transaction_error_.clear();
  int done = database_.Commit();
  // The error text is taken before autocommit is switched back, so that it describes the commit
  // itself.
  if (!done) transaction_error_ = database_.LastError();
  database_.SetAutoCommit(true);
  return done ? 0 : 1;
}

int COdbcConnection::Rollback() {
  transaction_error_.clear();
  int done = database_.Rollback();
  if (!done) transaction_error_ = database_.LastError();
  database_.SetAutoCommit(true);
  return done ? 0 : 1;
}

}  // namespace kestrum
