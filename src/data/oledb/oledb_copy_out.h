#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/oledb/oledb_session.h"

namespace kestrum {

// The rows of a COPY (query) TO STDOUT in the text format, read one at a
// time as the server sends them: each field is the text the column's type
// writes, as a query's text result holds it, without a result object per
// row. While it is open its session runs nothing else; Close (or the
// destructor) ends it, cancelling the rest when rows are left.
class OleDbCopyOut final {
 public:
  OleDbCopyOut() = default;
  ~OleDbCopyOut() { Close(); }
  OleDbCopyOut(const OleDbCopyOut&) = delete;
  OleDbCopyOut& operator=(const OleDbCopyOut&) = delete;

  // Starts `sql`, a COPY ... TO STDOUT of `columns` columns per row.
  [[nodiscard]] Status Open(OleDbSession& session, const std::string& sql, int columns);
  // Moves to the next row: true on a row, false after the last; the
  // server's reason when the copy fails on the way, or a row that is not
  // `columns` fields of the copy format.
  [[nodiscard]] Result<bool> Next();
  void Close();
  bool IsOpen() const { return session_ != nullptr; }

  // Column `c` of the current row: NULL, and its text.
  bool IsNull(int c) const { return fields_[static_cast<size_t>(c)].second == kNull; }
  std::string_view Value(int c) const {
    const auto& [at, length] = fields_[static_cast<size_t>(c)];
    return length == kNull ? std::string_view() : std::string_view(values_).substr(at, length);
  }

 private:
  static constexpr size_t kNull = static_cast<size_t>(-1);
  // Splits the row `line` (its newline included) into fields_.
  Status Split(std::string_view line);

  OleDbSession* session_ = nullptr;
  int columns_ = 0;
  bool done_ = false;
  std::string values_;                              // the current row's fields, unescaped, end to end
  std::vector<std::pair<size_t, size_t>> fields_;  // where each starts in values_ and its length, or kNull
};

}  // namespace kestrum
