// Database type 1 itself: opening files by path, transactions, table
// definitions and the value encoding. What every back-end shares is in the
// replication suite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/dao/dao_connection.h"
#include "data/dao/dao_database.h"
#include "data/dao/dao_table_def.h"
#include "data/dao/dao_table_list.h"
#include "data/dao/dao_value_codec.h"
#include "data/vo_db_exp.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

// A database file made by the test's own handle.
std::string MakeDatabase(const test::TempDir& dir, const std::string& sql) {
  // The name is fixed, so each test calls this once per directory; a second call would run its SQL
  // on the file already there.
  const std::string path = dir.File("t.db");
  sqlite3* db = nullptr;
  // EXPECT is used because ASSERT can only return from a function without a result.
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  return path;
}

// Gives the text of the exception after checking that its code is 1. If nothing is thrown, the
// result holds none of the phrases the callers search for, so an unexpected success fails them
// too.
std::string ConnectError(const std::string& path) {
  CDaoConnection conn;
  try {
    (void)conn.Connect(CDBLinkInfo(path, "admin", "pw"));
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 1);
    return e.Text();
  }
  return "";
}

TEST(DaoConnection, OpensOnlyAnExistingDatabaseFileAndSaysWhyNot) {
  test::TempDir dir;
  // Never a new empty database that "Test" would call connected.
  const std::string missing = dir.File("mistyped.db");
  EXPECT_NE(ConnectError(missing).find("Unable to connect to " + missing + " using username : admin"),
            std::string::npos);
  // SQLite by default creates a missing file on opening, so the error text alone would not prove
  // that none was left behind.
  EXPECT_FALSE(std::filesystem::exists(missing));

  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Connect reads it.
  std::ofstream(dir.File("notes.txt")) << "just some text that is long enough to be read as a header";
  EXPECT_NE(ConnectError(dir.File("notes.txt")).find("no SQLite database file"), std::string::npos);

  std::string access(2048, '\0');
  // The signature is 15 characters and replaces 15 bytes from offset 4, so the file keeps its 2048
  // bytes.
  access.replace(4, 15, "Standard Jet DB");
  std::ofstream(dir.File("old.mdb"), std::ios::binary) << access;
  EXPECT_NE(ConnectError(dir.File("old.mdb")).find("Access database file"), std::string::npos);
  EXPECT_NE(ConnectError("").find("no database file"), std::string::npos);

  CDaoConnection conn;
  EXPECT_EQ(conn.Connect(CDBLinkInfo(MakeDatabase(dir, "CREATE TABLE t (a INTEGER)"), "", "")), 0);
  EXPECT_TRUE(conn.IsConnected());
}

TEST(DaoConnection, ABusyFileIsWaitedForNotFailedAtOnce) {
  test::TempDir dir;
  const std::string path = MakeDatabase(dir, "CREATE TABLE t (a INTEGER)");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock now; a plain BEGIN would take none before its first statement
  // and leave nothing to wait for.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  CDaoConnection conn;
  ASSERT_EQ(conn.Connect(CDBLinkInfo(path, "", "")), 0);
  Status begun = conn.BeginTrans();
  // The join comes before the close because the thread still uses the handle, and before the check
  // of begun because a failed ASSERT would leave the test with the thread unjoined, which ends the
  // program.
  release.join();
  sqlite3_close(other);
  ASSERT_TRUE(begun.ok()) << begun.message();
  EXPECT_TRUE(conn.Commit().ok());
}

// Each operation has a code of its own, 2 for begin, 3 for commit and 4 for rollback, the same
// whether a transaction is in the wrong state or no file is open.
TEST(DaoConnection, TransactionFailuresCarryTheirCodeTextAndReason) {
  test::TempDir dir;
  CDaoConnection conn;
  ASSERT_EQ(conn.Connect(CDBLinkInfo(MakeDatabase(dir, "CREATE TABLE t (a INTEGER)"), "", "")), 0);
  Status commit = conn.Commit();  // no transaction is open
  EXPECT_EQ(commit.code(), 3);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the reason after it free.
  EXPECT_EQ(commit.message().rfind("Unable to commit DAO transaction: ", 0), 0u) << commit.message();
  ASSERT_TRUE(conn.BeginTrans().ok());
  Status again = conn.BeginTrans();
  EXPECT_EQ(again.code(), 2);
  EXPECT_EQ(again.message().rfind("Unable to begin DAO transaction: ", 0), 0u) << again.message();
  // The refused second begin must leave the first transaction open, or there would be nothing to
  // roll back.
  EXPECT_TRUE(conn.Rollback().ok());

  CDaoConnection closed;  // never connected
  EXPECT_EQ(closed.BeginTrans().code(), 2);
  EXPECT_EQ(closed.Commit().code(), 3);
  EXPECT_EQ(closed.Rollback().code(), 4);
}

TEST(DaoTableDef, TheDeclaredTypeGivesTheDaoTypeNumber) {
  struct Case {
    const char* declared;
    int dao;
  };
  // Letter case and a length in brackets make no difference: "bit" is matched like "BOOLEAN", and
  // NUMERIC(12,2) gives the same type as DECIMAL. An unknown name such as WHATEVER falls to
  // decimal, much as SQLite gives it numeric affinity.
  const Case cases[] = {
      {"BOOLEAN", kDaoBoolean},   {"bit", kDaoBoolean},        {"TINYINT", kDaoByte},
      {"SMALLINT", kDaoInteger},  {"INTEGER", kDaoLong},       {"int", kDaoLong},
      {"BIGINT", kDaoBigInt},     {"MONEY", kDaoCurrency},     {"CURRENCY", kDaoCurrency},
      {"REAL", kDaoDouble},       {"DOUBLE PRECISION", kDaoDouble}, {"FLOAT", kDaoDouble},
      {"SINGLE", kDaoSingle},     {"DATETIME", kDaoDate},      {"TIMESTAMP", kDaoDate},
      {"DATE", kDaoDate},         {"VARCHAR(100)", kDaoText},  {"CHARACTER(20)", kDaoText},
      {"TEXT", kDaoMemo},         {"CLOB", kDaoMemo},          {"BLOB", kDaoLongBinary},
      {"", kDaoLongBinary},       {"NUMERIC(12,2)", kDaoDecimal}, {"DECIMAL", kDaoDecimal},
      {"GUID", kDaoGuid},         {"WHATEVER", kDaoDecimal},
  };
  for (const Case& c : cases) EXPECT_EQ(DaoTypeOf(c.declared), c.dao) << c.declared;
}

TEST(DaoTableDef, OnlyTheMainSchemasOwnTablesAndTheirWritableColumnsAreListed) {
  test::TempDir dir;
  // AUTOINCREMENT makes SQLite add its internal table sqlite_sequence, total is computed and
  // cannot be written, and half has an id column but no VOREPL_UPD.
  const std::string path = MakeDatabase(
      dir,
      "CREATE TABLE items (k INTEGER PRIMARY KEY AUTOINCREMENT, price REAL, "
      "total REAL GENERATED ALWAYS AS (price * 2) VIRTUAL, VOREPL_ID INTEGER, VOREPL_UPD DATETIME);"
      "INSERT INTO items (price) VALUES (1);"
      "CREATE TABLE half (a INTEGER, vorepl_id INTEGER);"
      "CREATE VIEW v AS SELECT * FROM items;");
  CDaoConnection conn;
  ASSERT_EQ(conn.Connect(CDBLinkInfo(path, "", "")), 0);
  std::vector<CatalogueTable> tables;
  ASSERT_TRUE(conn.ReadCatalogue(&tables).ok());
  ASSERT_EQ(tables.size(), 2u);  // no sqlite_sequence, no view
  EXPECT_EQ(tables[0].name, "items");
  std::vector<std::string> fields;
  for (const auto& c : tables[0].columns) fields.push_back(c.name + ":" + std::to_string(c.type));
  // Each entry is name:type, so price, declared REAL, appears as 7; total is left out.
  EXPECT_EQ(fields, (std::vector<std::string>{"k:4", "price:7", "VOREPL_ID:4", "VOREPL_UPD:8"}));

  CDaoTableList list;
  ASSERT_EQ(list.Enumerate(conn), 0) << list.LastError();
  // The list is stricter than the catalogue: of the two tables read above, half drops out, and the
  // name of the other is given in capitals.
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetName(0), "ITEMS");
}

TEST(DaoValueCodec, TimesTravelAsMonthDayYearAndComeBackSortable) {
  struct Case {
    const char* iso;
    const char* dao;  // nullptr: not a time
  };
  // A fraction of a second is cut off and a bare date becomes midnight, but single-digit months
  // and missing seconds are refused.
  const Case cases[] = {
      {"2024-03-01 10:00:00", "03/01/2024 10:00:00"},
      {"2024-03-01T23:59:59", "03/01/2024 23:59:59"},
      {"2024-03-01 10:00:00.250", "03/01/2024 10:00:00"},
      {"2024-03-01", "03/01/2024 00:00:00"},
      {"2024-3-1 10:00:00", nullptr},
      {"yesterday", nullptr},
      {"2024-03-01 10:00", nullptr},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(IsoToDaoTime(c.iso, &out), c.dao != nullptr) << c.iso;
    if (c.dao) {
      EXPECT_EQ(out, c.dao) << c.iso;
    }
  }
  std::string iso;
  ASSERT_TRUE(DaoTimeToIso("12/31/1999 23:59:58", &iso));
  EXPECT_EQ(iso, "1999-12-31 23:59:58");
  // The way back is stricter: a date without a time is refused here, though IsoToDaoTime accepts
  // one.
  for (const char* bad : {"1999-12-31 23:59:58", "12/31/99 23:59:58", "12/31/1999", ""})
    EXPECT_FALSE(DaoTimeToIso(bad, &iso)) << bad;
}

TEST(DaoValueCodec, ValuesAreWrittenAsLocaleFreeTextAndBoundBackAsTheirType) {
  test::TempDir dir;
  const std::string path = MakeDatabase(
      dir, "CREATE TABLE v (money MONEY, d DOUBLE, big BIGINT, flag BOOLEAN, day DATETIME, b BLOB, t TEXT);"
           "INSERT INTO v VALUES (1234567.5, 1234567.891, 9223372036854775807, 1, '2024-03-01 10:00:00', "
           "X'00FF00', 'x'), (0.1, 1e-300, -1, 0, 'not a date', X'', '')");
  CDaoDatabase db;
  ASSERT_TRUE(db.Open(path).ok());
  const int types[] = {kDaoCurrency, kDaoDouble, kDaoBigInt, kDaoBoolean, kDaoDate, kDaoLongBinary, kDaoMemo};
  // True is written as -1, and a date that cannot be parsed passes through unchanged. The blob's
  // length is given because its first byte is zero, where a plain C string would end.
  const std::vector<std::vector<std::string>> want = {
      {"1234567.5", "1234567.891", "9223372036854775807", "-1", "03/01/2024 10:00:00", std::string("\0\xff\0", 3), "x"},
      {"0.1", "1e-300", "-1", "0", "not a date", "", ""},
  };
  DaoStatement st;
  ASSERT_TRUE(st.Prepare(db, "SELECT * FROM v").ok());
  std::vector<std::vector<std::string>> rows;
  while (*st.Step()) {
    std::vector<std::string> row;
    for (int c = 0; c < 7; ++c) {
      std::string text;
      EXPECT_TRUE(FormatDaoValue(st, c, types[c], &text));
      row.push_back(text);
    }
    rows.push_back(row);
  }
  EXPECT_EQ(rows, want);

  // Back in: each text as the field's type stores it.
  ASSERT_TRUE(db.Execute("DELETE FROM v").ok());
  ASSERT_TRUE(st.Prepare(db, "INSERT INTO v VALUES (?, ?, ?, ?, ?, ?, ?)").ok());
  for (const auto& row : want) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this must
    // come before the loop below.
    st.Reset();
    // Parameters count from 1 but result columns from 0, hence c + 1.
    for (int c = 0; c < 7; ++c) BindDaoValue(st, c + 1, std::string_view(row[c]), types[c]);
    ASSERT_TRUE(st.Step().ok());
  }
  // typeof shows the storage class, which the text of a value hides; for b it tells a blob from
  // text of the same bytes, which hex alone cannot.
  ASSERT_TRUE(st.Prepare(db, "SELECT typeof(money), typeof(d), big, flag, day, hex(b), typeof(b) FROM v").ok());
  std::vector<std::string> stored;
  while (*st.Step())
    for (int c = 0; c < 7; ++c) stored.emplace_back(st.ColumnText(c));
  // Both rows lie end to end, seven values each. The flag's -1 is stored as 1 again, while the -1
  // of big stays as it is.
  EXPECT_EQ(stored, (std::vector<std::string>{"real", "real", "9223372036854775807", "1", "2024-03-01 10:00:00",
                                              "00FF00", "blob", "real", "real", "-1", "0", "not a date", "",
                                              "blob"}));
}

}  // namespace
}  // namespace kestrum
