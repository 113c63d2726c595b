#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/oledb/init_string.h"
#include "platform/status.h"

namespace kestrum {

// A result of the client library, freed when it goes.
struct PgResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// One parameter of a statement: NULL, a text, or bytes sent as they are.
struct OleDbParam {
  std::optional<std::string> value;
  bool binary = false;

  static OleDbParam Text(std::string text) { return {std::move(text), false}; }
  static OleDbParam Bytes(std::string bytes) { return {std::move(bytes), true}; }
  static OleDbParam Null() { return {}; }
};

// The data source and its session: one connection to a PostgreSQL server,
// opened from the items of an initialization string, with the settings every
// value depends on pinned (UTF-8, ISO dates, exact floats, the local time
// zone). Statements, rowsets and the catalogue run on it, one at a time.
class OleDbSession final {
 public:
  OleDbSession() = default;
  ~OleDbSession() { Close(); }
  OleDbSession(const OleDbSession&) = delete;
  OleDbSession& operator=(const OleDbSession&) = delete;

  // Connects with `init`'s items; the password is `fallbackPassword` when
  // `init` holds none. The reason on failure never holds the password.
  [[nodiscard]] Status Open(const OleDbInitString& init, const std::string& fallbackPassword);
  bool IsOpen() const { return conn_ != nullptr; }
  void Close();

  // Runs `sql` with `params` and answers its whole result: for statements
  // and small queries. A failure carries the server's reason.
  [[nodiscard]] Result<PgResult> Run(const std::string& sql, const std::vector<OleDbParam>& params = {});
  // Prepares `sql` under a new name of this session and answers the name.
  [[nodiscard]] Result<std::string> Prepare(const std::string& sql);
  // Runs prepared statement `name` and answers its whole result.
  [[nodiscard]] Result<PgResult> RunPrepared(const std::string& name, const std::vector<OleDbParam>& params);
  // A COPY ... FROM STDIN: a batch's rows in one pass, without per-row
  // statements. BeginCopy runs `sql`; CopyData sends the next piece of
  // rows in the copy text format while the server reads the earlier ones;
  // EndCopy ends it, as failed with `failure` unless that is null, and
  // answers the server's verdict. After a failed BeginCopy nothing else is
  // due; after a failed CopyData, EndCopy still is.
  [[nodiscard]] Status BeginCopy(const std::string& sql);
  [[nodiscard]] Status CopyData(std::string_view data);
  [[nodiscard]] Status EndCopy(const char* failure = nullptr);
  // Forgets prepared statement `name`; nothing when it fails.
  void Unprepare(const std::string& name);

  // The last error of the connection, without a line break at the end.
  std::string ErrorText() const;
  PGconn* handle() { return conn_; }

 private:
  Status PinSettings();

  PGconn* conn_ = nullptr;
  int next_statement_ = 0;
};

// The arrays the client library wants for `params`.
class PgParams final {
 public:
  explicit PgParams(const std::vector<OleDbParam>& params);
  int count() const { return static_cast<int>(values_.size()); }
  const char* const* values() const { return values_.data(); }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  std::vector<const char*> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

// `result` as success, or the server's reason: a failed command or query.
[[nodiscard]] Status CheckResult(PGconn* conn, const PGresult* result);

// `name` between double quotes, the quote doubled inside: an identifier of
// the catalogue as a statement names it.
std::string QuotePgName(const std::string& name);

}  // namespace kestrum
