#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/oledb/oledb_session.h"

namespace kestrum {

// The rows of one query read one at a time as the server sends them
// (single-row mode), so that memory does not grow with the result. While
// it is open its session runs nothing else; Close (or the destructor) ends
// it, cancelling the rest when rows are left.
class OleDbRowset final {
 public:
  OleDbRowset() = default;
  ~OleDbRowset() { Close(); }
  OleDbRowset(const OleDbRowset&) = delete;
  OleDbRowset& operator=(const OleDbRowset&) = delete;

  // Starts prepared statement `statement` of `session` with `params`.
  [[nodiscard]] Status Open(OleDbSession& session, const std::string& statement, const std::vector<OleDbParam>& params);
  // Moves to the next row: true on a row, false after the last; the
  // server's reason when the query fails on the way.
  [[nodiscard]] Result<bool> Next();
  void Close();
  bool IsOpen() const { return session_ != nullptr; }

  // Column `c` of the current row: NULL, and its text.
  bool IsNull(int c) const { return PQgetisnull(row_.get(), 0, c) != 0; }
  std::string_view Value(int c) const {
    return std::string_view(PQgetvalue(row_.get(), 0, c), static_cast<size_t>(PQgetlength(row_.get(), 0, c)));
  }
  int ColumnCount() const { return row_ ? PQnfields(row_.get()) : 0; }

 private:
  OleDbSession* session_ = nullptr;
  PgResult row_;
  bool done_ = false;
};

}  // namespace kestrum
