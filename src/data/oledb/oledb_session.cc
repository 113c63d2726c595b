/*
 * Keeps one libpq connection, sends statements over it and turns their outcomes into a Status or a
 * Result. Open drops an earlier connection, connects and then fixes the session's settings,
 * closing again if either step fails. Run and RunPrepared lay out their parameters through
 * PgParams, and CheckResult judges the answers. A bulk load goes through BeginCopy, CopyData and
 * EndCopy in that order, and the connection takes no other statement until EndCopy has read the
 * results.
 */
#include "data/oledb/oledb_session.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kestrum {

namespace {

std::string Chomp(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The name of this process's time zone, so that the server reads and shows
// times as this node's run dates are kept: local time. Empty when unknown.
std::string LocalZoneName() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    // For example, ":/usr/share/zoneinfo/Europe/Paris" loses its colon and then everything through
    // "zoneinfo/", 9 characters, which leaves "Europe/Paris".
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (const size_t at = name.find("zoneinfo/"); at != std::string::npos) name = name.substr(at + 9);
    return name;
  }
  std::error_code ec;
  // Following the link gives a path with the zone's name in it. Where the file is a plain copy
  // there is no such path, and /etc/timezone is tried next.
  const std::filesystem::path target = std::filesystem::canonical("/etc/localtime", ec);
  if (!ec) {
    const std::string path = target.string();
    if (const size_t at = path.find("zoneinfo/"); at != std::string::npos) return path.substr(at + 9);
  }
  std::ifstream file("/etc/timezone");
  std::string name;
  if (file && std::getline(file, name)) return name;
  return std::string();
}

}  // namespace

PgParams::PgParams(const std::vector<OleDbParam>& params) {
  for (const OleDbParam& p : params) {
    // The pointers borrow the bytes of `params`, which must outlive this object. A null pointer is
    // what libpq sends as SQL NULL; the length alone would not tell it from an empty value.
    values_.push_back(p.value ? p.value->data() : nullptr);
    lengths_.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
    formats_.push_back(p.binary ? 1 : 0);
  }
}

Status CheckResult(PGconn* conn, const PGresult* result) {
  if (result == nullptr) return Status::Error(Chomp(PQerrorMessage(conn)));
  switch (PQresultStatus(result)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
      return Status::Ok();
    // PGRES_COPY_IN also ends up here as an error, which is why BeginCopy tests for it before
    // calling CheckResult.
    default: {
      std::string why = Chomp(PQresultErrorMessage(result));
      return Status::Error(why.empty() ? std::string(PQresStatus(PQresultStatus(result))) : why);
    }
  }
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuotePgName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

Status OleDbSession::Open(const OleDbInitString& init, const std::string& fallbackPassword) {
  Close();
  std::vector<std::pair<std::string, std::string>> pairs = init.ClientParameters(fallbackPassword);
  // Added after the caller's parameters because libpq keeps the last value of a repeated keyword.
  pairs.emplace_back("client_encoding", "UTF8");
  pairs.emplace_back("application_name", "kestrum");
  // These arrays point into the strings of `pairs`, so nothing may be added to `pairs` from here
  // until the connection is made.
  std::vector<const char*> keys;
  std::vector<const char*> values;
  for (const auto& [k, v] : pairs) {
    keys.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  // expand_dbname 0: a database name is only a name, never a further
  // connection string.
  conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
  if (conn_ == nullptr) return Status::Error("out of memory");
  if (PQstatus(conn_) != CONNECTION_OK) {
    // The text is copied before Close, as PQfinish frees the connection that holds it. A failed
    // connection is still an object that must be finished.
    Status why = Status::Error(ErrorText());
    Close();
    return why;
  }
  // The server's notices (a trigger's RAISE NOTICE, say) are not errors,
  // and nothing here shows them.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  if (Status st = PinSettings(); !st.ok()) {
    Close();
    return st;
  }
  return Status::Ok();
}

Status OleDbSession::PinSettings() {
  // Dates then arrive as year-month-day whatever the server's default, and floating-point values
  // with enough digits to read back as the same number.
  for (const char* sql : {"SET DateStyle = ISO, YMD", "SET extra_float_digits = 3", "SET client_encoding = 'UTF8'"}) {
    PgResult r(PQexec(conn_, sql));
    if (Status st = CheckResult(conn_, r.get()); !st.ok())
      return Status::Error(std::string("the session cannot be set up (") + sql + "): " + st.message());
  }
  // A zone the server does not know leaves its own: times then compare in
  // the server's zone, which is no reason to refuse the connection.
  const std::string zone = LocalZoneName();
  // SET takes no parameters, so the zone goes through set_config; false makes it last for the
  // session, not just the transaction.
  if (!zone.empty()) (void)Run("SELECT set_config('TimeZone', $1, false)", {OleDbParam::Text(zone)});
  return Status::Ok();
}

void OleDbSession::Close() {
  if (conn_ != nullptr) PQfinish(conn_);
  conn_ = nullptr;
  // Prepared statements end with their connection, so the numbering can start over.
  next_statement_ = 0;
}

std::string OleDbSession::ErrorText() const { return Chomp(conn_ ? PQerrorMessage(conn_) : "not connected"); }

Result<PgResult> OleDbSession::Run(const std::string& sql, const std::vector<OleDbParam>& params) {
  if (conn_ == nullptr) return Status::Error("not connected");
  PgParams p(params);
  // The null type list leaves the parameter types to the server, and the final 0 asks for the
  // results as text.
  PgResult r(PQexecParams(conn_, sql.c_str(), p.count(), nullptr, p.values(), p.lengths(), p.formats(), 0));
  if (Status st = CheckResult(conn_, r.get()); !st.ok()) return st;
  return r;
}

Result<std::string> OleDbSession::Prepare(const std::string& sql) {
  if (conn_ == nullptr) return Status::Error("not connected");
  // The number moves on even when the prepare fails, so no name comes up twice on one connection.
  std::string name = "kestrum_" + std::to_string(++next_statement_);
  PgResult r(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
  if (Status st = CheckResult(conn_, r.get()); !st.ok()) return st;
  return name;
}

Result<PgResult> OleDbSession::RunPrepared(const std::string& name, const std::vector<OleDbParam>& params) {
  if (conn_ == nullptr) return Status::Error("not connected");
  PgParams p(params);
  PgResult r(PQexecPrepared(conn_, name.c_str(), p.count(), p.values(), p.lengths(), p.formats(), 0));
  if (Status st = CheckResult(conn_, r.get()); !st.ok()) return st;
  return r;
}

Status OleDbSession::BeginCopy(const std::string& sql) {
  if (conn_ == nullptr) return Status::Error("not connected");
  PgResult start(PQexec(conn_, sql.c_str()));
  if (start != nullptr && PQresultStatus(start.get()) == PGRES_COPY_IN) return Status::Ok();
  Status st = CheckResult(conn_, start.get());
  // A statement that succeeds without starting a copy is an error here, since CopyData would have
  // nothing to feed.
  return st.ok() ? Status::Error("the server did not start the copy") : st;
}

Status OleDbSession::CopyData(std::string_view data) {
  if (conn_ == nullptr) return Status::Error("not connected");
  // In pieces, as the client library takes an int length.
  constexpr size_t kPiece = 1 << 20;
  // 2.5 MiB goes as two pieces of 1048576 bytes and one of 524288. A piece may end in the middle
  // of a row, as the server reads the copy as one stream.
  for (size_t at = 0; at < data.size(); at += kPiece) {
    const size_t n = std::min(kPiece, data.size() - at);
    if (PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) != 1) return Status::Error(ErrorText());
  }
  return Status::Ok();
}

// A null `failure` completes the copy. A text makes the server abandon it and answer with an
// error, so the Status is then an error too.
Status OleDbSession::EndCopy(const char* failure) {
  if (conn_ == nullptr) return Status::Error("not connected");
  Status sent = PQputCopyEnd(conn_, failure) == 1 ? Status::Ok() : Status::Error(ErrorText());
  // Every result is read, so that the connection is ready for the next
  // statement; the first failure is the one answered.
  Status done = Status::Ok();
  while (PGresult* r = PQgetResult(conn_)) {
    PgResult result(r);
    if (done.ok()) done = CheckResult(conn_, r);
  }
  // The server's own reason goes ahead of a failure to send the end.
  return done.ok() ? sent : done;
}

void OleDbSession::Unprepare(const std::string& name) {
  if (conn_ == nullptr || name.empty()) return;
  // DEALLOCATE takes an identifier, not a parameter, so the name is quoted into the text.
  PgResult r(PQexec(conn_, ("DEALLOCATE " + QuotePgName(name)).c_str()));
}

}  // namespace kestrum
