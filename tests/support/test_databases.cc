/*
 * Makes a throwaway SQLite or PostgreSQL database for a test, registers it as an ODBC data source
 * and clears it away afterwards. The fixtures call MakeFresh, which decides between skipping and
 * failing and has TestDatabase::Create do the work. Execute and Query each open a Connection for a
 * single statement, so no transaction, temporary table or other session state carries over from
 * one call to the next.
 */
#include "support/test_databases.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "support/odbc_config.h"
#include "support/services.h"

namespace kestrum::test {

namespace {

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Gives the first diagnostic record only, as the five-character SQLSTATE, a space and the message.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, message[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!Ok(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length))) return "no diagnostic";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

// A plain ODBC connection of the test support, independent of the data
// layer under test.
class Connection final {
 public:
  Connection(const std::string& dsn, const std::string& user, const std::string& password) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    if (!Ok(SQLConnect(dbc_, Text(dsn), SQL_NTS, Text(user), SQL_NTS, Text(password), SQL_NTS))) {
      // The diagnostic is read while its handle still exists. Free is called by hand because a
      // constructor that throws gets no destructor call.
      std::string why = Diagnostic(SQL_HANDLE_DBC, dbc_);
      Free();
      throw std::runtime_error("test support cannot connect to " + dsn + ": " + why);
    }
    connected_ = true;
  }
  ~Connection() { Free(); }

  // Nothing commits here: ODBC connections start in autocommit mode, which CREATE DATABASE and
  // DROP DATABASE also need, as PostgreSQL refuses them inside a transaction.
  std::vector<DbRow> Run(const std::string& sql) {
    SQLHSTMT st = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st);
    SQLRETURN rc = SQLExecDirect(st, Text(sql), SQL_NTS);
    // SQL_NO_DATA is how an UPDATE or DELETE that touched no row answers, so it is not an error.
    if (!Ok(rc) && rc != SQL_NO_DATA) {
      std::string why = Diagnostic(SQL_HANDLE_STMT, st);
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      throw std::runtime_error("test support: " + sql + ": " + why);
    }
    std::vector<DbRow> rows;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(st, &columns);
    std::vector<bool> binary;
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      SQLSMALLINT type = 0;
      SQLDescribeCol(st, c, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
      // Binary columns are noted so that they are fetched as raw bytes; fetched as text they would
      // arrive as hex digits.
      binary.push_back(type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY);
    }
    while (columns > 0 && Ok(SQLFetch(st))) {
      DbRow row;
      for (SQLSMALLINT c = 1; c <= columns; ++c) row.push_back(Value(st, c, binary[c - 1]));
      rows.push_back(std::move(row));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return rows;
  }

 private:
  static SQLCHAR* Text(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

  // Reads a whole value in 64 KiB steps.
  static DbValue Value(SQLHSTMT st, SQLSMALLINT column, bool binary) {
    std::string value;
    char piece[65536];
    for (;;) {
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(st, column, binary ? SQL_C_BINARY : SQL_C_CHAR, piece, sizeof piece, &indicator);
      if (rc == SQL_NO_DATA) break;
      if (!Ok(rc)) throw std::runtime_error("test support cannot read a value: " + Diagnostic(SQL_HANDLE_STMT, st));
      // Must come before the indicator is used as a length, since it is negative for a null. An
      // empty value has indicator 0 and comes back as an empty string instead.
      if (indicator == SQL_NULL_DATA) return std::nullopt;
      // Each text piece ends in a null that is not part of the value, so it carries 65535 bytes.
      // The indicator tells what was left before the call: a text of 150000 bytes gives 150000,
      // 84465 and 18930, and the pieces are 65535, 65535 and 18930 bytes long.
      size_t room = sizeof piece - (binary ? 0 : 1);
      size_t n = indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > room ? room
                                                                                     : static_cast<size_t>(indicator);
      value.append(piece, n);
      // SQL_SUCCESS marks the last piece; a cut one answers SQL_SUCCESS_WITH_INFO and the loop
      // reads on.
      if (rc == SQL_SUCCESS) break;
    }
    return value;
  }

  void Free() {
    // ODBC wants this order: disconnect, then free the connection, then the environment it came
    // from.
    if (connected_) SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
    connected_ = false;
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

std::string PostgresPort() {
  const char* port = std::getenv("KESTRUM_TEST_PG_PORT");
  return port ? port : "";
}

std::map<std::string, std::string> PostgresSource(const std::string& database) {
  return {{"Driver", "PostgreSQL Unicode"}, {"Servername", "127.0.0.1"}, {"Port", PostgresPort()},
          {"Database", database}, {"Username", "postgres"}};
}

// The data source of the server's own "postgres" database, through which
// test databases are created and dropped.
const std::string& AdminSource() {
  // The static's initializer registers the source on first use and only once.
  static const std::string name = [] {
    std::string n = "kestrum_admin";
    OdbcConfig::Get().AddDataSource(n, PostgresSource("postgres"));
    return n;
  }();
  return name;
}

std::string NextName(const char* prefix) {
  static std::atomic<int> counter{0};
  char name[64];
  // Gives names such as kst_test_4711_3: the pid keeps test processes that share a server apart,
  // the counter the names within one process. Prefixes must be lower case for PostgreSQL, which
  // folds the unquoted name in CREATE DATABASE while the data source passes it as written.
  std::snprintf(name, sizeof name, "%s_%d_%d", prefix, static_cast<int>(getpid()), ++counter);
  return name;
}

}  // namespace

std::string OleDbInitStringOf(const TestDatabase& db) {
  // Fits PostgreSQL databases only, where the data source and the database have the same name.
  return "Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + PostgresPort() + ";Initial Catalog=" + db.dsn() +
         ";User ID=postgres";
}

std::string DbKindName(DbKind kind) { return kind == DbKind::kSqlite ? "SQLite" : "PostgreSQL"; }

std::unique_ptr<TestDatabase> TestDatabase::Create(DbKind kind, std::string* why) {
  std::unique_ptr<TestDatabase> db(new TestDatabase(kind));
  try {
    OdbcConfig& config = OdbcConfig::Get();
    if (kind == DbKind::kSqlite) {
      db->dir_ = std::make_unique<TempDir>();
      db->dsn_ = NextName("kst_sqlite");
      config.AddDataSource(db->dsn_, {{"Driver", "SQLite3"}, {"Database", db->dir_->File("test.db")},
                                      {"Timeout", "10000"}, {"FKSupport", "1"}});
    } else {
      if (PostgresPort().empty()) {
        *why = "KESTRUM_TEST_PG_PORT is not set: no PostgreSQL server to test with";
        return nullptr;
      }
      db->user_ = "postgres";
      // Set before the database is made, so that the destructor drops it if a later step throws.
      // If the creation itself fails, IF EXISTS makes that drop harmless.
      db->pg_name_ = NextName("kst_test");
      Connection(AdminSource(), "postgres", "").Run("CREATE DATABASE " + db->pg_name_);
      db->dsn_ = db->pg_name_;
      config.AddDataSource(db->dsn_, PostgresSource(db->pg_name_));
    }
  } catch (const std::exception& e) {
    *why = e.what();
    return nullptr;
  }
  return db;
}

TestDatabase::~TestDatabase() {
  if (!dsn_.empty()) OdbcConfig::Get().RemoveDataSource(dsn_);
  // The drop goes through the admin source because PostgreSQL cannot drop the database a session
  // is connected to.
  if (!pg_name_.empty()) {
    try {
      // FORCE ends connections a failed test may have left open.
      Connection(AdminSource(), "postgres", "").Run("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
      // An exception leaving a destructor would end the whole test program, so the failure is only
      // recorded.
      ADD_FAILURE() << "cannot drop test database " << pg_name_ << ": " << e.what();
    }
  }
}

void TestDatabase::Execute(const std::string& sql) { Connection(dsn_, user_, password_).Run(sql); }

std::vector<DbRow> TestDatabase::Query(const std::string& sql) { return Connection(dsn_, user_, password_).Run(sql); }

DbValue TestDatabase::Scalar(const std::string& sql) {
  std::vector<DbRow> rows = Query(sql);
  // No row, several rows or several columns all throw; a single SQL null passes and is answered as
  // an empty DbValue.
  if (rows.size() != 1 || rows[0].size() != 1)
    throw std::runtime_error("test support: " + sql + " did not answer exactly one value");
  return rows[0][0];
}

std::string TestDatabase::BinaryType() const { return kind_ == DbKind::kSqlite ? "BLOB" : "BYTEA"; }

std::string TestDatabase::BinaryLiteral(const std::string& bytes) const {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that the shift yields 0 to 15 for high bytes too. The bytes 0A FF become X'0aff'
  // for SQLite and '\x0aff'::bytea for PostgreSQL.
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return kind_ == DbKind::kSqlite ? "X'" + hex + "'" : "'\\x" + hex + "'::bytea";
}

namespace {

// *db as a fresh database of `kind`: the test is skipped where PostgreSQL
// is wanted and not running, and fails where the database cannot be made.
void MakeFresh(DbKind kind, std::unique_ptr<TestDatabase>* db) {
  if (kind == DbKind::kPostgres) {
    std::string port;
    // The macro returns from this function only, so a caller with more to do after it must check
    // the outcome itself.
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
  }
  std::string why;
  *db = TestDatabase::Create(kind, &why);
  ASSERT_TRUE(*db) << why;
}

}  // namespace

void EachDatabase::SetUp() { MakeFresh(GetParam(), &db_); }

void OneDatabase::SetUp() { MakeFresh(kind_, &db_); }

void AcrossDatabases::SetUp() {
  auto [from, to] = GetParam();
  // Both skipped alike where either needs the server.
  if (from == DbKind::kPostgres || to == DbKind::kPostgres) {
    std::string port;
    // Here the macro leaves SetUp itself, so no SQLite database is made for a pair that is going
    // to be skipped.
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
  }
  MakeFresh(from, &source_);
  // After this failure a second database would be of no use. A skip needs no check, as the service
  // was already found above.
  if (HasFatalFailure()) return;
  MakeFresh(to, &target_);
}

std::string DbParamName(const ::testing::TestParamInfo<DbKind>& info) { return DbKindName(info.param); }

std::string DbPairParamName(const ::testing::TestParamInfo<std::tuple<DbKind, DbKind>>& info) {
  // Gives names such as SQLiteToPostgreSQL; googletest allows only letters, digits and underscores
  // here.
  return DbKindName(std::get<0>(info.param)) + "To" + DbKindName(std::get<1>(info.param));
}

}  // namespace kestrum::test
