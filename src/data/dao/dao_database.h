#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace kestrum {

// One database file of database type 1, opened by its path through the
// sqlite3 C API. One handle per object, no state shared between objects:
// closing one never touches another job's database.
class CDaoDatabase final {
 public:
  // How long a statement waits for a file another connection holds busy.
  static constexpr int kBusyTimeoutMs = 15000;

  CDaoDatabase() = default;
  // Closes.
  ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // Opens the existing file at `path` for reading and writing, never
  // creating one. A file that is no SQLite database (an Access database
  // file among them) is refused with the reason.
  [[nodiscard]] Status Open(const std::string& path);
  // Closes the handle; safe when not open.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Handle() const { return db_; }

  // Runs `sql` (statements without parameters or results).
  [[nodiscard]] Status Execute(const std::string& sql);
  // The database's text for its last error.
  std::string ErrorText() const;

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement on a CDaoDatabase; finalized when destroyed.
class DaoStatement final {
 public:
  DaoStatement() = default;
  ~DaoStatement() { Finalize(); }
  DaoStatement(const DaoStatement&) = delete;
  DaoStatement& operator=(const DaoStatement&) = delete;

  // Prepares `sql` on `db`, finalizing an earlier statement first.
  [[nodiscard]] Status Prepare(CDaoDatabase& db, const std::string& sql);
  void Finalize();
  bool IsPrepared() const { return st_ != nullptr; }

  // Parameters from 1; the bytes are copied by the database, but for the
  // Kept forms, whose bytes must stay as they are until the statement is
  // run (values of a mapped file, which outlive every statement).
  void BindNull(int index) { sqlite3_bind_null(st_, index); }
  void BindInt(int index, int64_t value) { sqlite3_bind_int64(st_, index, value); }
  void BindDouble(int index, double value) { sqlite3_bind_double(st_, index, value); }
  void BindText(int index, std::string_view text) {
    sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob(st_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  void BindTextKept(int index, std::string_view text) {
    sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void BindBlobKept(int index, std::string_view bytes) {
    sqlite3_bind_blob(st_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }

  // Runs the statement to its next row: true with a row, false when done.
  [[nodiscard]] Result<bool> Step();
  // Makes the statement ready to run again, keeping its bindings.
  void Reset() { sqlite3_reset(st_); }

  int ColumnCount() const { return sqlite3_column_count(st_); }
  // The storage class of column `c` (from 0) of the current row.
  int ColumnType(int c) const { return sqlite3_column_type(st_, c); }
  int64_t ColumnInt(int c) const { return sqlite3_column_int64(st_, c); }
  double ColumnDouble(int c) const { return sqlite3_column_double(st_, c); }
  std::string_view ColumnText(int c) const;
  std::string_view ColumnBlob(int c) const;
  // Column `c` of the current row, valid until the statement steps on; read
  // with the value accessors below. A connection serves one thread at a
  // time (it is opened without its own lock), which is all they need.
  sqlite3_value* ColumnValue(int c) const { return sqlite3_column_value(st_, c); }
  // Rows changed by the last run.
  int Changes() const { return sqlite3_changes(sqlite3_db_handle(st_)); }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// `identifier` between double quotes, a quote inside doubled.
std::string QuoteDaoName(std::string_view identifier);

}  // namespace kestrum
