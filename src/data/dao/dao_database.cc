/*
 * Opens an existing SQLite file, runs SQL on it and hands rows back through prepared statements.
 * Open installs the handle and then runs a first query through Execute, so a file that is no
 * database is refused there and the handle closed again. Failures come back as a Status carrying
 * SQLite's text and, where SQLite gave one, its result code. A statement is prepared, bound and
 * stepped, and needs a Reset before it is bound again.
 */
#include "data/dao/dao_database.h"

#include <cstdio>
#include <cstring>

namespace kestrum {

namespace {

// What the first bytes of `path` say it is, for a reason a user can act on.
std::string WhatTheFileIs(const std::string& path) {
  char head[32] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "it is no SQLite database file";
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  const std::string_view bytes(head, n);
  // The signature fills bytes 4 to 18. The length is tested first because substr throws when its
  // start lies past the end.
  if (bytes.size() > 19 &&
      (bytes.substr(4, 15) == "Standard Jet DB" || bytes.substr(4, 15) == "Standard ACE DB"))
    return "it is an Access database file; database type 1 opens SQLite files only (convert it once, for "
           "example with mdbtools)";
  return "it is no SQLite database file";
}

}  // namespace

CDaoDatabase::~CDaoDatabase() { Close(); }

Status CDaoDatabase::Open(const std::string& path) {
  Close();
  if (path.empty()) return Status::Error("no database file is named");
  // Without SQLITE_OPEN_CREATE a mistyped path fails instead of becoming
  // a new empty database.
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // SQLite usually hands out a handle even when opening fails, so it is closed here, after its
    // message has been copied.
    sqlite3_close(db);
    return Status::Error("the file " + path + " cannot be opened: " + why, rc);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  db_ = db;
  // Opening reads nothing: the first statement tells a database file from
  // any other file.
  if (Status st = Execute("SELECT COUNT(*) FROM sqlite_schema"); !st.ok()) {
    // Read before Close drops the handle. Extended codes keep the primary code in their low byte:
    // 266 & 0xff is 10, SQLITE_IOERR.
    const bool notDatabase = (sqlite3_errcode(db_) & 0xff) == SQLITE_NOTADB;
    Close();
    if (notDatabase) return Status::Error("the file " + path + " cannot be opened: " + WhatTheFileIs(path));
    return Status::Error("the file " + path + " cannot be opened: " + st.message(), st.code());
  }
  // Foreign keys as the database declares them, checked at commit when deferred.
  (void)Execute("PRAGMA foreign_keys = ON");
  return Status::Ok();
}

void CDaoDatabase::Close() {
  // With statements still unfinalized, the v2 form defers freeing the connection until the last of
  // them is finalized.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::string CDaoDatabase::ErrorText() const { return db_ ? sqlite3_errmsg(db_) : "the database is not open"; }

Status CDaoDatabase::Execute(const std::string& sql) {
  if (db_ == nullptr) return Status::Error("the database is not open");
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return Status::Ok();
  std::string why = error ? error : sqlite3_errstr(rc);
  sqlite3_free(error);
  return Status::Error(why, rc);
}

Status DaoStatement::Prepare(CDaoDatabase& db, const std::string& sql) {
  Finalize();
  if (!db.IsOpen()) return Status::Error("the database is not open");
  // Only the first statement in the text is compiled. Empty text succeeds but leaves st_ null, so
  // IsPrepared stays false.
  const int rc = sqlite3_prepare_v2(db.Handle(), sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr);
  if (rc != SQLITE_OK) {
    Finalize();
    return Status::Error(db.ErrorText(), rc);
  }
  return Status::Ok();
}

void DaoStatement::Finalize() {
  if (st_ != nullptr) sqlite3_finalize(st_);
  st_ = nullptr;
}

Result<bool> DaoStatement::Step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Status st = Status::Error(sqlite3_errmsg(sqlite3_db_handle(st_)), rc);
  sqlite3_reset(st_);
  return st;
}

std::string_view DaoStatement::ColumnText(int c) const {
  // The text is fetched before its length, since fetching may convert the value and change its
  // size. NULL and empty text both give an empty view; ColumnType tells them apart.
  const unsigned char* text = sqlite3_column_text(st_, c);
  return text ? std::string_view(reinterpret_cast<const char*>(text), sqlite3_column_bytes(st_, c))
              : std::string_view();
}

std::string_view DaoStatement::ColumnBlob(int c) const {
  const void* blob = sqlite3_column_blob(st_, c);
  return blob ? std::string_view(static_cast<const char*>(blob), sqlite3_column_bytes(st_, c))
              : std::string_view();
}

std::string QuoteDaoName(std::string_view identifier) {
  std::string out = "\"";
  // For example, a"b becomes "a""b".
  for (char c : identifier) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

}  // namespace kestrum
