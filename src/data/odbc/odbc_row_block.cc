/*
 * Reads a statement's result a block of rows at a time into buffers bound column by column. Bind
 * sizes the buffers and gives the driver their addresses, each Fetch overwrites them, and Value
 * hands out views into them, so a view holds only until the next Fetch or Bind. The statement's
 * handle must still be allocated when Unbind runs.
 */
#include "data/odbc/odbc_row_block.h"

namespace kestrum {

bool OdbcRowBlock::Bind(SQLHSTMT handle, const std::vector<size_t>& widths, const std::vector<bool>& binary,
                        size_t rows) {
  Unbind();
  handle_ = handle;
  rows_ = rows;
  widths_ = widths;
  binary_ = binary;
  data_.assign(widths.size(), {});
  lengths_.assign(widths.size(), std::vector<SQLLEN>(rows, 0));
  status_.assign(rows, 0);
  fetched_ = 0;
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(handle_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(handle_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(handle_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(handle_, SQL_ATTR_ROW_STATUS_PTR, status_.data(), 0))) {
    Unbind();
    return false;
  }
  // Set back by a driver that cannot fetch blocks of this size.
  SQLULEN granted = 0;
  if (!SQL_SUCCEEDED(SQLGetStmtAttr(handle_, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr)) || granted != rows) {
    Unbind();
    return false;
  }
  for (size_t c = 0; c < widths.size(); ++c) {
    // Row r of column c lies at byte r * widths[c]: with a width of 20 and 50 rows the buffer has
    // 1000 bytes and row 3 begins at byte 60.
    data_[c].resize(widths[c] * rows);
    const SQLSMALLINT type = binary[c] ? SQL_C_BINARY : SQL_C_CHAR;
    if (!SQL_SUCCEEDED(SQLBindCol(handle_, static_cast<SQLUSMALLINT>(c + 1), type, data_[c].data(),
                                  static_cast<SQLLEN>(widths[c]), lengths_[c].data()))) {
      Unbind();
      return false;
    }
  }
  return true;
}

long OdbcRowBlock::Fetch() {
  truncated_ = false;
  fetched_ = 0;
  const SQLRETURN rc = SQLFetch(handle_);
  if (rc == SQL_NO_DATA) return 0;
  if (!SQL_SUCCEEDED(rc)) return -1;
  for (size_t c = 0; c < widths_.size() && !truncated_; ++c) {
    // Character data keeps a byte of its buffer for the terminating zero.
    const SQLLEN room = static_cast<SQLLEN>(widths_[c]) - (binary_[c] ? 0 : 1);
    for (size_t r = 0; r < fetched_; ++r) {
      const SQLLEN n = lengths_[c][r];
      if (n == SQL_NO_TOTAL || n > room) {
        truncated_ = true;
        break;
      }
    }
  }
  return static_cast<long>(fetched_);
}

// Only for a block with Truncated false: a value that did not fit has a length beyond its buffer,
// or SQL_NO_TOTAL, and neither is a size for a view.
std::optional<std::string_view> OdbcRowBlock::Value(size_t row, size_t column) const {
  const SQLLEN n = lengths_[column][row];
  if (n == SQL_NULL_DATA) return std::nullopt;
  return std::string_view(data_[column].data() + row * widths_[column], static_cast<size_t>(n));
}

void OdbcRowBlock::Unbind() {
  if (handle_ == SQL_NULL_HSTMT) return;
  // SQL_UNBIND drops the column buffers alone. The block size and the two pointers are attributes
  // that would stay, and a later SQLFetch would write through them.
  SQLFreeStmt(handle_, SQL_UNBIND);
  SQLSetStmtAttr(handle_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
  SQLSetStmtAttr(handle_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
  SQLSetStmtAttr(handle_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  handle_ = SQL_NULL_HSTMT;
}

}  // namespace kestrum
