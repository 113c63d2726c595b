/*
 * Turns a kind name into a live test database, using one table that gives each kind its database
 * type, required service, time format, factory and optional section converter. MakeNodeDatabase
 * finds the row by name, deals with the service first and only then runs the factory, which
 * returns one of three NodeDatabase classes. Two of these forward to a TestDatabase and differ in
 * the link they hand out, while the third owns a SQLite file and its connection. The name and pair
 * lists come from the same table, so a new row reaches the parameterized suites without further
 * changes.
 */
#include "data/replication/node_kinds.h"

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum::test {

// Exactly one row of one column is required, so an empty result throws. A single NULL does not: it
// comes back as nullopt.
NodeValue NodeDatabase::Scalar(const std::string& sql) {
  std::vector<NodeRow> rows = Query(sql);
  if (rows.size() != 1 || rows[0].size() != 1) throw std::runtime_error("not one value: " + sql);
  return rows[0][0];
}

namespace {

// A node of database type 0: an ODBC data source of the test databases.
class OdbcNodeDatabase final : public NodeDatabase {
 public:
  explicit OdbcNodeDatabase(std::unique_ptr<TestDatabase> db) : db_(std::move(db)) {}
  CDBLinkInfo Link() const override { return CDBLinkInfo(db_->dsn(), db_->user(), db_->password()); }
  void Execute(const std::string& sql) override { db_->Execute(sql); }
  std::vector<NodeRow> Query(const std::string& sql) override { return db_->Query(sql); }
  std::string BinaryType() const override { return db_->BinaryType(); }
  std::string BinaryLiteral(const std::string& bytes) const override { return db_->BinaryLiteral(bytes); }

 private:
  std::unique_ptr<TestDatabase> db_;
};

// A node of database type 1: a SQLite file reached by the test through the
// sqlite3 C API directly.
class FileNodeDatabase final : public NodeDatabase {
 public:
  // path_ is built from dir_, which works because dir_ is declared first and members are
  // initialized in declaration order.
  FileNodeDatabase() : path_(dir_.File("node.db")) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot create " + path_);
    // Another connection may hold a lock on the same file. Statements here then wait up to 15
    // seconds before they fail as busy.
    sqlite3_busy_timeout(db_, 15000);
  }
  // The handle is closed in the destructor body, before the members, and with them dir_, are
  // destroyed.
  ~FileNodeDatabase() override { sqlite3_close_v2(db_); }

  CDBLinkInfo Link() const override { return CDBLinkInfo(path_, "admin", ""); }
  void Execute(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is copied before it is freed, because the exception text still needs it.
      std::string why = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(sql + ": " + why);
    }
  }
  std::vector<NodeRow> Query(const std::string& sql) override {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    std::vector<NodeRow> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      NodeRow row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        // The type is read before the value is fetched, since sqlite3_column_text may convert the
        // value and leave its reported type undefined.
        if (sqlite3_column_type(st, c) == SQLITE_NULL) {
          row.emplace_back();
        } else if (sqlite3_column_type(st, c) == SQLITE_BLOB) {
          const char* b = static_cast<const char*>(sqlite3_column_blob(st, c));
          // SQLite answers a null pointer for a blob of length zero. The empty string takes its
          // place, so an empty blob stays a value distinct from NULL.
          row.emplace_back(std::string(b ? b : "", sqlite3_column_bytes(st, c)));
        } else {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          // The length is asked for after the text conversion, so it counts the converted bytes:
          // an integer 107 gives "107" with length 3. An explicit length also keeps zero bytes
          // inside a text.
          row.emplace_back(std::string(t, sqlite3_column_bytes(st, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    // Saved before sqlite3_finalize, which can change the connection's last error message.
    std::string why = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    // The loop ends on completion or on an error. After an error the rows read so far are
    // discarded.
    if (rc != SQLITE_DONE) throw std::runtime_error(sql + ": " + why);
    return rows;
  }
  std::string BinaryType() const override { return "BLOB"; }
  std::string BinaryLiteral(const std::string& bytes) const override {
    std::string hex = "X'";
    char two[3];
    // Going through unsigned char keeps high bytes from being sign-extended, so each byte prints
    // as exactly two digits: bytes 00 and FF give X'00ff'.
    for (unsigned char c : bytes) {
      std::snprintf(two, sizeof two, "%02x", c);
      hex += two;
    }
    return hex + "'";
  }
  std::string TimestampType() const override { return "DATETIME"; }

  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  sqlite3* db_ = nullptr;
};

std::function<std::unique_ptr<NodeDatabase>(std::string*)> Odbc(DbKind kind) {
  // Nothing is created here: the database is made when the returned function is called, and a null
  // result passes on with the reason in *why.
  return [kind](std::string* why) -> std::unique_ptr<NodeDatabase> {
    std::unique_ptr<TestDatabase> db = TestDatabase::Create(kind, why);
    if (!db) return nullptr;
    return std::make_unique<OdbcNodeDatabase>(std::move(db));
  };
}

// A node of database type 2: a PostgreSQL database of the test server,
// linked by an initialization string; the test reaches it through ODBC.
class OleDbNodeDatabase final : public NodeDatabase {
 public:
  explicit OleDbNodeDatabase(std::unique_ptr<TestDatabase> db) : db_(std::move(db)) {}
  CDBLinkInfo Link() const override { return CDBLinkInfo(OleDbInitStringOf(*db_), "", ""); }
  void Execute(const std::string& sql) override { db_->Execute(sql); }
  std::vector<NodeRow> Query(const std::string& sql) override { return db_->Query(sql); }
  std::string BinaryType() const override { return db_->BinaryType(); }
  std::string BinaryLiteral(const std::string& bytes) const override { return db_->BinaryLiteral(bytes); }

 private:
  std::unique_ptr<TestDatabase> db_;
};

std::string SameText(const std::string& iso) { return iso; }

// "YYYY-MM-DD HH:MM:SS" in the 16-byte timestamp layout of type 2.
std::string TimestampLayout(const std::string& iso) {
  // Six little-endian 16-bit fields and four zero bytes make 6 * 2 + 4 = 16. The year 2024 is
  // 0x07E8 and is written as E8 07.
  std::string out;
  auto put16 = [&out](int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  put16(std::stoi(iso.substr(0, 4)));
  for (size_t at : {5u, 8u, 11u, 14u, 17u}) put16(std::stoi(iso.substr(at, 2)));
  out.append(4, '\0');
  return out;
}

// A section as the text kinds write it, in type 2's layout: integers as 4
// bytes, texts with their terminating zero.
void OleDbFile(std::vector<ExchangeColumn>* columns, std::vector<NodeRow>* rows) {
  for (size_t c = 0; c < columns->size(); ++c) {
    ExchangeColumn& column = (*columns)[c];
    // The original type is kept because column.type is overwritten next, while the value
    // conversion below still depends on it.
    const int odbc = column.type;
    column.type = odbc == 4 ? 3 : odbc == 12 ? 129 : odbc == 93 ? 135 : odbc;
    for (NodeRow& row : *rows) {
      // NULL values, and columns a short row does not reach, are left alone.
      if (c >= row.size() || !row[c]) continue;
      std::string& v = *row[c];
      if (odbc == 12) {
        // An empty text becomes a single zero byte, so it still differs from NULL.
        v.push_back('\0');
      } else if (odbc == 4) {
        char* end = nullptr;
        const long long n = v.empty() ? 0 : std::strtoll(v.c_str(), &end, 10);
        // The empty check comes first because end is null when nothing was parsed. "abc" and
        // "99999999999" keep their text, which lets a test put a malformed id into a file.
        if (v.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX) continue;
        // Negative numbers wrap to two's complement: -5 becomes FB FF FF FF, and 102 becomes 66 00
        // 00 00.
        const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(n));
        v = std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                        static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
      }
    }
  }
}

// "YYYY-MM-DD HH:MM:SS" as "MM/DD/YYYY HH:MM:SS".
std::string MonthDayYear(const std::string& iso) {
  // The tail from position 10 includes the blank, so "2024-03-01 10:00:00" gives "03/01/2024
  // 10:00:00".
  return iso.substr(5, 2) + "/" + iso.substr(8, 2) + "/" + iso.substr(0, 4) + iso.substr(10);
}

}  // namespace

const std::vector<NodeKind>& NodeKinds() {
  // Built on the first call and constant afterwards, so the references FindNodeKind returns stay
  // valid.
  static const std::vector<NodeKind> kinds = {
      {"OdbcSQLite", 0, "", SameText, Odbc(DbKind::kSqlite), nullptr},
      {"OdbcPostgreSQL", 0, "KESTRUM_TEST_PG_PORT", SameText, Odbc(DbKind::kPostgres), nullptr},
      {"File", 1, "", MonthDayYear,
       [](std::string*) -> std::unique_ptr<NodeDatabase> { return std::make_unique<FileNodeDatabase>(); }, nullptr},
      {"OleDbPostgreSQL", 2, "KESTRUM_TEST_PG_PORT", TimestampLayout,
       [](std::string* why) -> std::unique_ptr<NodeDatabase> {
         std::unique_ptr<TestDatabase> db = TestDatabase::Create(DbKind::kPostgres, why);
         if (!db) return nullptr;
         return std::make_unique<OleDbNodeDatabase>(std::move(db));
       },
       OleDbFile},
  };
  return kinds;
}

const NodeKind& FindNodeKind(const std::string& name) {
  for (const NodeKind& k : NodeKinds())
    if (k.name == name) return k;
  throw std::runtime_error("no node kind " + name);
}

std::vector<std::string> NodeKindNames() {
  std::vector<std::string> names;
  for (const NodeKind& k : NodeKinds()) names.push_back(k.name);
  return names;
}

// Pairs are ordered, so both directions between two kinds are tested. Types 0, 0, 1 and 2 give 4 +
// 1 + 1 = 6 pairs.
std::vector<std::tuple<std::string, std::string>> SameTypePairs() {
  std::vector<std::tuple<std::string, std::string>> pairs;
  for (const NodeKind& a : NodeKinds())
    for (const NodeKind& b : NodeKinds())
      if (a.database_type == b.database_type) pairs.emplace_back(a.name, b.name);
  return pairs;
}

// The complement of SameTypePairs: of 4 * 4 = 16 ordered pairs, 10 remain.
std::vector<std::tuple<std::string, std::string>> CrossTypePairs() {
  std::vector<std::tuple<std::string, std::string>> pairs;
  for (const NodeKind& a : NodeKinds())
    for (const NodeKind& b : NodeKinds())
      if (a.database_type != b.database_type) pairs.emplace_back(a.name, b.name);
  return pairs;
}

std::string NodeParamName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

std::string NodePairParamName(const ::testing::TestParamInfo<std::tuple<std::string, std::string>>& info) {
  // Order shows in the name, as in "FileToOdbcSQLite", so the two directions of a pair get
  // different test names.
  return std::get<0>(info.param) + "To" + std::get<1>(info.param);
}

// Returns void because ASSERT_TRUE leaves the function without a value. It leaves only this
// function, so a fixture must check IsSkipped and HasFatalFailure before it uses *db.
void MakeNodeDatabase(const std::string& name, std::unique_ptr<NodeDatabase>* db) {
  const NodeKind& kind = FindNodeKind(name);
  if (!kind.service.empty()) {
    std::string value;
    KESTRUM_REQUIRE_SERVICE(kind.service.c_str(), value);
  }
  std::string why;
  *db = kind.make(&why);
  ASSERT_TRUE(*db) << why;
}

}  // namespace kestrum::test
