#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string_view>
#include <vector>

namespace kestrum {

// The rows of a statement's result read a block at a time into bound
// buffers, one driver call per block instead of one per value. Character
// columns come as the driver's text, binary ones as raw bytes, as
// COdbcStatement::GetValue reads them. A value longer than its buffer is
// reported, not cut: the caller reads that block again another way.
class OdbcRowBlock final {
 public:
  // Binds every column of the executed statement `handle` (not owned) for
  // blocks of up to `rows` rows; `widths` gives each column's buffer in
  // bytes and `binary` whether it is read as bytes. False when the driver
  // refuses the binding or the block size.
  [[nodiscard]] bool Bind(SQLHSTMT handle, const std::vector<size_t>& widths, const std::vector<bool>& binary,
                          size_t rows);
  // Fetches the next block: its number of rows, 0 at the end, -1 when the
  // driver failed (its diagnostic is on the handle).
  [[nodiscard]] long Fetch();
  // Column `column` of row `row` of the block; nothing for NULL.
  std::optional<std::string_view> Value(size_t row, size_t column) const;
  // True when a value of the block did not fit its buffer.
  bool Truncated() const { return truncated_; }
  // Unbinds the columns and sets the statement back to one row a fetch.
  void Unbind();

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
  size_t rows_ = 0;
  std::vector<size_t> widths_;
  std::vector<bool> binary_;
  // Column-wise: column c's buffers and indicators for every row.
  std::vector<std::vector<char>> data_;
  std::vector<std::vector<SQLLEN>> lengths_;
  std::vector<SQLUSMALLINT> status_;
  SQLULEN fetched_ = 0;
  bool truncated_ = false;
};

}  // namespace kestrum
