#pragma once

#include <sql.h>
#include <sqlext.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/odbc/sql_exception.h"

namespace kestrum {

class COdbcDatabase;

// True for the SQL types whose values are raw bytes rather than text.
inline bool IsBinaryType(int type) {
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// One ODBC statement on a COdbcDatabase: its text, cursor name and type, a
// cache of the current row's values, parameters (binary ones sent in pieces
// at execution time) and the error report that turns every failed call into
// a CSQLException when attached with throwing on.
class COdbcStatement final {
 public:
  // Cursor types for Prepare and ExecDirect.
  enum CursorType {
    kReadOnlyForward = 0,  // read-only, forward-only
    kStatic = 1,           // row-version concurrency, static
    kDynamic = 2,          // row-version concurrency, dynamic
    kKeyset = 3,           // row-version concurrency, keyset-driven
    kDriverDefault = 4,    // nothing set
  };

  COdbcStatement() = default;
  // Closes.
  ~COdbcStatement();
  COdbcStatement(const COdbcStatement&) = delete;
  COdbcStatement& operator=(const COdbcStatement&) = delete;

  // Closes and resets every field; `database` may be null. With
  // `throwOnError` every failed call throws a CSQLException.
  void Attach(COdbcDatabase* database, bool throwOnError);

  // Closes the current handle, allocates a new one (cursor "VOC<n>") and
  // prepares or runs `text`: 1 when done, else 0.
  int Prepare(const std::string& text, int cursorType);
  int ExecDirect(const std::string& text, int cursorType);
  // Runs the prepared text with the bound parameters (closing the cursor of
  // an earlier run first): 1 when done, else 0.
  int Execute();

  // Fetches the next row; with `cache` every column is read into the cache.
  // 1 when a row came, 0 at the end (IsEnd() then holds) or on failure.
  int Fetch(bool cache);
  // Column `column` (from 0) of the current row: its bytes followed by a
  // zero byte, or null for NULL. Binary columns come as raw bytes.
  const char* GetValue(int column);
  // The length in bytes of GetValue(column); -1 for NULL.
  int GetLength(int column);
  // The SQL data type of result column `column`.
  int GetColumnType(int column);
  // The name of result column `column` into `name`: 1 when done, else 0.
  int DescribeColumn(int column, std::string* name);
  // The number of result columns (also kept as the column count).
  int GetColumnCount();

  // Binds result column `column` to `buffer` of `size` bytes as C type
  // `cType`: 1 when bound. BoundLength gives its length after each fetch.
  int BindColumn(int column, int cType, void* buffer, int size);
  // Length indicator of a bound column after a fetch: -1 for NULL.
  long BoundLength(int column) const;

  // Binds parameter `index` (from 0). `type` is the SQL type code and picks
  // the C type: 4 a 32-bit integer, 1 or 12 character data of `length`
  // bytes, -2/-3/-4 bytes sent at execution time. A null `buffer` binds
  // NULL. The buffer must stay valid until Execute.
  int BindParameter(int index, int type, const void* buffer, int length, int decimals, int direction);

  // Binds parameter `index` (from 0) as character data that the statement
  // holds, given by SetText before each Execute. Bound once, a statement
  // run many times costs no driver call per value; and handed over
  // zero-terminated, the SQLite driver reads a value in place instead of
  // copying it into memory of its own.
  int BindText(int index);
  // The value of parameter `index` bound by BindText; nullopt: NULL.
  int SetText(int index, std::optional<std::string_view> value);

  // Closes the cursor of the last run, keeping the prepared text.
  void CloseCursor();

  // Rows changed by the last Execute, -1 when the driver cannot tell.
  long RowCount();

  // Allocates the statement handle and names its cursor: 1 when done.
  int Allocate();
  // Reads the handle's diagnostic into the last error; throws it when
  // attached with throwing on. Answers 0.
  int ReportError();
  // Frees the handle, the cache and the text.
  void Close();

  bool IsEnd() const { return end_ != 0; }
  int RowIndex() const { return row_index_; }
  SQLHSTMT Handle() const { return handle_; }
  const std::string& Text() const { return text_; }
  const std::string& CursorName() const { return cursor_name_; }
  const CSQLException& LastError() const { return last_error_; }

 private:
  struct CacheEntry {
    bool loaded = false;
    bool null = true;
    std::string value;
  };
  struct Parameter {
    const void* data = nullptr;
    SQLLEN indicator = 0;
    SQLLEN length = 0;
    // BindText's value, zero-terminated; empty for other bindings.
    std::vector<char> text;
  };

  int Begin(const std::string& text, int cursorType);
  int SetCursorType(int cursorType);
  // Sends the data-at-execution values the driver asks for after `rc`.
  int Finish(SQLRETURN rc);
  int GetData(int column, CacheEntry* entry);
  int PutData(Parameter* parameter);
  // Binds `parameter`'s text buffer as parameter `index`.
  int BindHeldText(int index, Parameter* parameter);
  bool Check(SQLRETURN rc) { return SQL_SUCCEEDED(rc) ? true : ReportError() != 0; }
  void ResetRow();

  COdbcDatabase* database_ = nullptr;
  bool throw_on_error_ = false;
  std::string text_;
  CSQLException last_error_{0, "", ""};
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
  // A deque, so that a value handed out stays put when later columns are read.
  std::deque<CacheEntry> cache_;
  std::vector<int> column_types_;
  int column_count_ = 0;
  int row_index_ = -1;
  int end_ = 0;
  std::vector<std::unique_ptr<Parameter>> parameters_;
  std::vector<std::unique_ptr<SQLLEN>> column_indicators_;
  std::string cursor_name_;
};

}  // namespace kestrum
