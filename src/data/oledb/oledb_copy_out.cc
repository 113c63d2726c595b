#include "data/oledb/oledb_copy_out.h"

#include <cstring>

#include "platform/hex_digit.h"

namespace kestrum {

Status OleDbCopyOut::Open(OleDbSession& session, const std::string& sql, int columns) {
  Close();
  PGconn* conn = session.handle();
  if (conn == nullptr) return Status::Error("not connected");
  PgResult start(PQexec(conn, sql.c_str()));
  if (start == nullptr || PQresultStatus(start.get()) != PGRES_COPY_OUT) {
    Status st = CheckResult(conn, start.get());
    // Whatever follows a failed start is read off the connection.
    while (PGresult* r = PQgetResult(conn)) PQclear(r);
    return st.ok() ? Status::Error("the server did not start the copy") : st;
  }
  session_ = &session;
  columns_ = columns;
  done_ = false;
  return Status::Ok();
}

Result<bool> OleDbCopyOut::Next() {
  fields_.clear();
  if (session_ == nullptr || done_) return false;
  PGconn* conn = session_->handle();
  char* line = nullptr;
  const int n = PQgetCopyData(conn, &line, 0);
  if (n > 0) {
    Status st = Split(std::string_view(line, static_cast<size_t>(n)));
    PQfreemem(line);
    if (!st.ok()) {
      Close();
      return st;
    }
    return true;
  }
  // The end, or a failure: the copy's own result says which.
  done_ = true;
  Status st = n == -2 ? Status::Error(session_->ErrorText()) : Status::Ok();
  while (PGresult* r = PQgetResult(conn)) {
    PgResult result(r);
    if (st.ok()) st = CheckResult(conn, r);
  }
  Close();
  if (!st.ok()) return st;
  return false;
}

Status OleDbCopyOut::Split(std::string_view line) {
  if (line.empty() || line.back() != '\n') return Status::Error("the server sent a row of the copy without its end");
  line.remove_suffix(1);
  values_.clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  for (;;) {
    const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
    if (tab == nullptr) tab = end;
    if (tab - p == 2 && p[0] == '\\' && p[1] == 'N') {
      fields_.emplace_back(0, kNull);
    } else {
      const size_t at = values_.size();
      // Runs without a backslash are taken whole. Only what the text
      // format escapes is turned back: a backslash before a letter for a
      // control character, before digits for a byte, and before any other
      // character for that character.
      while (p < tab) {
        const char* slash = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(tab - p)));
        if (slash == nullptr) slash = tab;
        values_.append(p, static_cast<size_t>(slash - p));
        p = slash;
        if (p == tab) break;
        if (++p == tab) {  // a backslash at the end stands for itself
          values_ += '\\';
          break;
        }
        char c = *p++;
        switch (c) {
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'v': c = '\v'; break;
          case 'x':
            if (p < tab && HexDigit(*p) >= 0) {
              int v = HexDigit(*p++);
              if (p < tab && HexDigit(*p) >= 0) v = v * 16 + HexDigit(*p++);
              c = static_cast<char>(v);
            }
            break;
          default:
            if (c >= '0' && c <= '7') {
              int v = c - '0';
              for (int k = 0; k < 2 && p < tab && *p >= '0' && *p <= '7'; ++k) v = v * 8 + (*p++ - '0');
              c = static_cast<char>(v);
            }
        }
        values_ += c;
      }
      fields_.emplace_back(at, values_.size() - at);
    }
    if (tab == end) break;
    p = tab + 1;
  }
  if (fields_.size() != static_cast<size_t>(columns_))
    return Status::Error("the server sent a row of " + std::to_string(fields_.size()) + " fields where " +
                         std::to_string(columns_) + " were expected");
  return Status::Ok();
}

void OleDbCopyOut::Close() {
  fields_.clear();
  if (session_ == nullptr) return;
  PGconn* conn = session_->handle();
  session_ = nullptr;
  if (conn == nullptr) return;
  if (!done_) {
    // Rows left: the server is asked to stop sending them, and what it
    // sent meanwhile is read off the connection.
    if (PGcancel* cancel = PQgetCancel(conn)) {
      char why[256];
      PQcancel(cancel, why, sizeof why);
      PQfreeCancel(cancel);
    }
    char* line = nullptr;
    while (PQgetCopyData(conn, &line, 0) > 0) PQfreemem(line);
  }
  while (PGresult* r = PQgetResult(conn)) PQclear(r);
  done_ = true;
}

}  // namespace kestrum
