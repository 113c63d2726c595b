/*
 * Runs one prepared statement and hands out its rows straight from the connection. Open sends the
 * query, and Next fetches one row at a time into row_. Close reads the connection empty, so that
 * the session can run its next statement.
 */
#include "data/oledb/oledb_rowset.h"

namespace kestrum {

Status OleDbRowset::Open(OleDbSession& session, const std::string& statement, const std::vector<OleDbParam>& params) {
  Close();
  PGconn* conn = session.handle();
  if (conn == nullptr) return Status::Error("not connected");
  PgParams p(params);
  if (PQsendQueryPrepared(conn, statement.c_str(), p.count(), p.values(), p.lengths(), p.formats(), 0) != 1)
    return Status::Error(session.ErrorText());
  // Set before single-row mode is asked for: the query is already sent, and Close does nothing
  // without a session.
  session_ = &session;
  done_ = false;
  if (PQsetSingleRowMode(conn) != 1) {
    Close();
    return Status::Error("the rows cannot be read one at a time");
  }
  return Status::Ok();
}

Result<bool> OleDbRowset::Next() {
  row_.reset();
  if (session_ == nullptr || done_) return false;
  PGconn* conn = session_->handle();
  PgResult r(PQgetResult(conn));
  if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
    row_ = std::move(r);
    return true;
  }
  // After the last row libpq gives an empty PGRES_TUPLES_OK result, which passes the check; a
  // query that breaks off part-way fails it.
  Status st = r ? CheckResult(conn, r.get()) : Status::Ok();
  // Set before Close, which would otherwise ask the server to cancel.
  done_ = true;
  // The end: what follows the last result is read off the connection.
  Close();
  if (!st.ok()) return st;
  return false;
}

void OleDbRowset::Close() {
  row_.reset();
  if (session_ == nullptr) return;
  PGconn* conn = session_->handle();
  session_ = nullptr;
  if (conn == nullptr) return;
  if (!done_) {
    // Rows left: the server is asked to stop sending them.
    if (PGcancel* cancel = PQgetCancel(conn)) {
      char why[256];
      PQcancel(cancel, why, sizeof why);
      PQfreeCancel(cancel);
    }
  }
  while (PGresult* r = PQgetResult(conn)) PQclear(r);
  done_ = true;
}

}  // namespace kestrum
