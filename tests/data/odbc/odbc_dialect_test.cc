// What the ODBC back-end's statements of each database must keep: a key that
// matches several rows refused while ids are given, updates that change a
// row's key, values of every kind written and overwritten, and tables too
// wide for a full statement of rows.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "data/exchange_file_writer.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::DbKind;
using test::DbRow;
using test::DbValue;
using test::ReplNode;
using test::TestDatabase;

constexpr char kT0[] = "2024-03-01 10:00:00";
constexpr char kT1[] = "2024-03-01 11:00:00";

// A sender and a receiver of the database kind under test.
class OdbcDialectTest : public test::EachDatabase {
 protected:
  void SetUp() override {
    EachDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    other_ = TestDatabase::Create(GetParam(), &why);
    ASSERT_TRUE(other_) << why;
    sender_ = std::make_unique<ReplNode>(db(), "02", dir_.path());
    receiver_ = std::make_unique<ReplNode>(*other_, "01", dir_.path());
  }

  TestDatabase& target() { return *other_; }

  // Creates `table` (its definition after the name) on both databases and
  // selects it on both nodes.
  void CreateOnBoth(const std::string& table, const std::string& definition) {
    for (TestDatabase* d : {&db(), other_.get()}) d->Execute("CREATE TABLE " + table + " " + definition);
    sender_->Select(UpperCase(table));
    receiver_->Select(UpperCase(table));
  }

  // Sends every row from the sender to the receiver.
  void Send() {
    const std::string file = dir_.File("f" + std::to_string(++files_) + ".dat");
    ASSERT_EQ(sender_->Export(file), 0) << sender_->LastError();
    ASSERT_EQ(receiver_->Import(file), 0) << receiver_->LastError();
  }

  // Expects `query` to answer the same rows on both databases.
  void ExpectSame(const std::string& query) {
    const std::vector<DbRow> sent = db().Query(query);
    const std::vector<DbRow> got = target().Query(query);
    ASSERT_EQ(got.size(), sent.size());
    int shown = 0;
    for (size_t r = 0; r < sent.size(); ++r)
      for (size_t c = 0; c < sent[r].size(); ++c) {
        if (got[r][c] == sent[r][c] || ++shown > 5) continue;
        ADD_FAILURE() << "row " << r << " column " << c << ": sent "
                      << (sent[r][c] ? sent[r][c]->substr(0, 40) : "NULL") << ", got "
                      << (got[r][c] ? got[r][c]->substr(0, 40) : "NULL");
      }
  }

  static std::string UpperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<TestDatabase> other_;
  std::unique_ptr<ReplNode> sender_;
  std::unique_ptr<ReplNode> receiver_;
  int files_ = 0;
};
KESTRUM_ON_EACH_DATABASE(OdbcDialectTest);

// SQLite finds rows without a key of their own by _ROWID_, which a column of
// that name hides: its value then picks every row that holds it. Whether
// the rows sharing a value fall into one statement or into two, the export
// is refused naming the key, and no row keeps an id.
TEST_P(OdbcDialectTest, AKeyThatMatchesSeveralRowsIsRefusedAndNoRowKeepsAnId) {
  if (db().kind() != DbKind::kSqlite) GTEST_SKIP() << "a PostgreSQL table without primary key has no row key";
  struct Case {
    const char* what;
    int rows;
    int twin;  // the row whose _rowid_ value row 1 shares
  };
  const Case cases[] = {{"two rows alone", 2, 2}, {"in one statement", 250, 50}, {"in two statements", 250, 150}};
  db().Execute("CREATE TABLE shared (_rowid_ INTEGER, a INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  sender_->Select("SHARED");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().Execute("DELETE FROM shared");
    std::string values;
    for (int r = 1; r <= c.rows; ++r) {
      const int rowid = r == c.twin ? 1 : r;
      values += (r > 1 ? ", (" : "(") + std::to_string(rowid) + ", " + std::to_string(r) + ", NULL, '" + kT0 + "')";
    }
    db().Execute("INSERT INTO shared VALUES " + values);
    EXPECT_NE(sender_->Export(dir_.File("x.dat")), 0);
    EXPECT_NE(sender_->LastError().find("matches several rows"), std::string::npos) << sender_->LastError();
    EXPECT_NE(sender_->LastError().find("(\"1\")"), std::string::npos) << sender_->LastError();
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM shared WHERE VOREPL_ID IS NOT NULL"), "0");
  }
}

// Rows whose key changes in an update arrive with their new key beside rows
// that keep theirs, also where the new key only differs in case from the
// old under a collation that ignores case; a new key another row holds
// fails the file naming the row, and nothing of it is applied.
TEST_P(OdbcDialectTest, UpdatesThatChangeARowsKeyArriveOrFailNamingTheRow) {
  const std::string collate = db().kind() == DbKind::kSqlite ? " COLLATE NOCASE" : "";
  CreateOnBoth("moved", "(k VARCHAR(20)" + collate + " PRIMARY KEY, n INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  std::string values;
  for (int r = 1; r <= 250; ++r)
    values += (r > 1 ? ", ('k" : "('k") + std::to_string(r) + "', " + std::to_string(r) + ", NULL, '" + kT0 + "')";
  db().Execute("INSERT INTO moved VALUES " + values);
  ASSERT_NO_FATAL_FAILURE(Send());
  EXPECT_EQ(receiver_->inserted, 250);

  db().Execute(std::string("UPDATE moved SET n = n + 1000, VOREPL_UPD = '") + kT1 + "'");
  db().Execute("UPDATE moved SET k = 'K7' WHERE k = 'k7'");
  db().Execute("UPDATE moved SET k = 'new137' WHERE k = 'k137'");
  db().Execute("UPDATE moved SET k = 'new250' WHERE k = 'k250'");
  ASSERT_NO_FATAL_FAILURE(Send());
  EXPECT_EQ(receiver_->updated, 250);
  ExpectSame("SELECT k, n, VOREPL_ID, VOREPL_UPD FROM moved ORDER BY VOREPL_ID");

  // Row 200 takes a key that a row of the receiver's own holds.
  target().Execute(std::string("INSERT INTO moved VALUES ('taken', 0, NULL, '") + kT0 + "')");
  db().Execute("UPDATE moved SET n = n + 1, VOREPL_UPD = '2024-03-01 12:00:00'");
  db().Execute("UPDATE moved SET k = 'taken' WHERE k = 'k200'");
  const std::string file = dir_.File("taken.dat");
  ASSERT_EQ(sender_->Export(file), 0) << sender_->LastError();
  try {
    (void)receiver_->Import(file);
    FAIL() << "no error";
  } catch (const CvoDBExp& e) {
    const std::string id = *db().Scalar("SELECT VOREPL_ID FROM moved WHERE k = 'taken'");
    EXPECT_NE(e.Text().find("(VOREPL_ID " + id + ") cannot be updated"), std::string::npos) << e.Text();
  }
  EXPECT_EQ(target().Scalar(std::string("SELECT COUNT(*) FROM moved WHERE VOREPL_UPD > '") + kT1 + "'"), "0");
}

// Values of every kind, NULL and empty text included, arrive in inserts and
// are overwritten by updates: to NULL, from NULL and to other values.
TEST_P(OdbcDialectTest, ValuesOfEveryKindAreInsertedAndOverwritten) {
  std::string bytes(70 * 1024, '\0');
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i % 253 + 1);
  CreateOnBoth("vals", "(k INTEGER PRIMARY KEY, t VARCHAR(20), b " + db().BinaryType() +
                           ", big BIGINT, d DOUBLE PRECISION, flag BOOLEAN, day TIMESTAMP, VOREPL_ID INTEGER, "
                           "VOREPL_UPD TIMESTAMP)");
  struct Row {
    std::string t, b, big, d, flag, day;
  };
  const Row first[] = {
      {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
      {"''", db().BinaryLiteral(""), "9223372036854775807", "1234567.891", "TRUE", "'1999-12-31 23:59:58'"},
      {"'x''y'", db().BinaryLiteral(bytes), "-9223372036854775807", "1e-300", "FALSE", "'2024-02-29 00:00:00'"},
      {"'Gr\xc3\xbc\xc3\x9f" "e'", db().BinaryLiteral(std::string("\0\x01\xff", 3)), "0", "-0.5", "TRUE",
       "'2000-01-01 00:00:00'"},
  };
  // Each row takes the values of the row after it: NULLs become values,
  // values NULLs, empty texts and bytes something.
  auto write = [&](int shift, const char* when) {
    for (int k = 0; k < 4; ++k) {
      const Row& r = first[(k + shift) % 4];
      const std::string set = "t = " + r.t + ", b = " + r.b + ", big = " + r.big + ", d = " + r.d + ", flag = " +
                              r.flag + ", day = " + r.day + ", VOREPL_UPD = '" + when + "'";
      if (shift == 0)
        db().Execute("INSERT INTO vals (k, VOREPL_UPD) VALUES (" + std::to_string(k) + ", '" + when + "')");
      db().Execute("UPDATE vals SET " + set + " WHERE k = " + std::to_string(k));
    }
  };
  write(0, kT0);
  ASSERT_NO_FATAL_FAILURE(Send());
  EXPECT_EQ(receiver_->inserted, 4);
  const std::string query = "SELECT k, t, b, big, d, flag, day, VOREPL_ID, VOREPL_UPD FROM vals ORDER BY k";
  ExpectSame(query);
  write(1, kT1);
  ASSERT_NO_FATAL_FAILURE(Send());
  EXPECT_EQ(receiver_->updated, 4);
  ExpectSame(query);
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM vals WHERE t = ''"), "1");
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM vals WHERE big > 9223372036854775806"), "1");
}

// A table whose rows of values pass what one statement takes: fewer rows go
// into each statement, and every row arrives.
TEST_P(OdbcDialectTest, TablesTooWideForAStatementOfRowsArriveWhole) {
  {
    const int width = 400;
    const std::string table = "wide" + std::to_string(width);
    std::string columns = "(k INTEGER PRIMARY KEY";
    for (int c = 0; c < width; ++c) columns += ", c" + std::to_string(c) + (c % 2 ? " INTEGER" : " VARCHAR(10)");
    CreateOnBoth(table, columns + ", VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    std::string select = "k";
    for (int c = 0; c < width; ++c) select += ", c" + std::to_string(c);
    const int rows = 100;
    std::string values;
    for (int k = 1; k <= rows; ++k) {
      values += (k > 1 ? ", (" : "(") + std::to_string(k);
      for (int c = 0; c < width; ++c) values += c % 2 ? ", " + std::to_string(k * c) : ", 'v" + std::to_string(k) + "'";
      values += std::string(", '") + kT0 + "')";
    }
    db().Execute("INSERT INTO " + table + " (" + select + ", VOREPL_UPD) VALUES " + values);
    ASSERT_NO_FATAL_FAILURE(Send());
    EXPECT_EQ(receiver_->inserted, rows);
    db().Execute("UPDATE " + table + " SET c0 = 'u', c" + std::to_string(width - 1) + " = -1, VOREPL_UPD = '" + kT1 + "'");
    ASSERT_NO_FATAL_FAILURE(Send());
    EXPECT_EQ(receiver_->updated, rows);
    ExpectSame("SELECT " + select + ", VOREPL_ID, VOREPL_UPD FROM " + table + " ORDER BY k");
  }
}

}  // namespace
}  // namespace kestrum
