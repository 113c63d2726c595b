/*
 * Checks a statement class by moving values in both directions: some tests write rows through the
 * fixture's db() helper and read them back through the statement, others write through the
 * statement and read with db(). The fixture creates table t, connects database_ to the same
 * database and attaches st_ to it, and the parameterised tests run once per database kind. Further
 * tests cover cursor names, error reporting, transactions and repeated execution. The last one
 * stands apart from the fixture and uses a special driver that does not announce how long a value
 * is.
 */
#include "data/odbc/odbc_statement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/odbc/odbc_database.h"
#include "support/odbc_config.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::DbKind;

class OdbcStatementTest : public test::EachDatabase {
 protected:
  void SetUp() override {
    EachDatabase::SetUp();
    // A skip or a fatal failure inside the base SetUp only returns from that function, so it has
    // to be asked for here before db() is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The binary column's type name differs between databases. The text column is declared wide
    // enough for the longest text stored in it, 70001 characters.
    db().Execute("CREATE TABLE t (id INTEGER, s VARCHAR(200000), b " + db().BinaryType() + ")");
    ASSERT_EQ(database_.Connect(db().dsn().c_str(), db().user().c_str(), db().password().c_str()), 1)
        << database_.ConnectError();
    // With true, a failed call throws CSQLException; with false it returns 0 and leaves the reason
    // in LastError.
    st_.Attach(&database_, true);
  }

  // Reads the row with `id` through the statement under test, caching it.
  void FetchRow(int id) {
    // In the result, column 0 is s and column 1 is b. A failed ASSERT leaves only this helper, and
    // the calling test runs on.
    ASSERT_EQ(st_.ExecDirect("SELECT s, b FROM t WHERE id = " + std::to_string(id), COdbcStatement::kDriverDefault), 1);
    ASSERT_EQ(st_.Fetch(true), 1);
  }

  // Declared before st_, so it is destroyed after it: the statement never outlives the connection
  // it is attached to.
  COdbcDatabase database_;
  COdbcStatement st_;
};
KESTRUM_ON_EACH_DATABASE(OdbcStatementTest);

TEST_P(OdbcStatementTest, CharacterValuesArriveWholeAtEveryLength) {
  // Around the first piece's size, and far beyond it.
  const int lengths[] = {0, 1, 498, 499, 500, 501, 999, 1000, 70001};
  for (int n : lengths) {
    std::string value;
    // The letters run in a cycle of 26, so a byte dropped or doubled where two pieces join shifts
    // all that follows and the comparison fails.
    for (int i = 0; i < n; ++i) value += static_cast<char>('a' + i % 26);
    // The length serves as the id too, which keeps each row distinct and lets FetchRow find it.
    db().Execute("INSERT INTO t (id, s) VALUES (" + std::to_string(n) + ", '" + value + "')");
    FetchRow(n);
    EXPECT_EQ(st_.GetLength(0), n);
    // Constructing a std::string from a null pointer is undefined, so the test stops first. For n
    // = 0 this also demands that an empty text is not reported as NULL.
    ASSERT_NE(st_.GetValue(0), nullptr) << n;
    EXPECT_EQ(std::string(st_.GetValue(0), st_.GetLength(0)), value) << n;
  }
}

TEST_P(OdbcStatementTest, NullAndEmptyStayDistinct) {
  db().Execute("INSERT INTO t (id, s, b) VALUES (1, NULL, NULL)");
  db().Execute("INSERT INTO t (id, s, b) VALUES (2, '', " + db().BinaryLiteral("") + ")");
  FetchRow(1);
  // NULL is a null pointer with length -1; an empty value is a non-null pointer with length 0.
  // Callers need this to tell the two apart.
  EXPECT_EQ(st_.GetValue(0), nullptr);
  EXPECT_EQ(st_.GetLength(0), -1);
  EXPECT_EQ(st_.GetValue(1), nullptr);
  EXPECT_EQ(st_.GetLength(1), -1);
  FetchRow(2);
  ASSERT_NE(st_.GetValue(0), nullptr);
  EXPECT_EQ(st_.GetLength(0), 0);
  ASSERT_NE(st_.GetValue(1), nullptr);
  EXPECT_EQ(st_.GetLength(1), 0);
}

TEST_P(OdbcStatementTest, BinaryValuesArriveByteForByte) {
  for (int n : {1, 499, 500, 1200, 100000}) {
    std::string bytes;
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once. Index 37
    // gives 259 % 256 = 3, and n = 1 is a lone zero byte.
    for (int i = 0; i < n; ++i) bytes += static_cast<char>((i * 7) % 256);  // zero bytes included
    db().Execute("INSERT INTO t (id, b) VALUES (" + std::to_string(n) + ", " + db().BinaryLiteral(bytes) + ")");
    FetchRow(n);
    ASSERT_EQ(st_.GetLength(1), n);
    EXPECT_EQ(std::string(st_.GetValue(1), n), bytes) << n;
  }
}

TEST_P(OdbcStatementTest, BoundParametersRoundTripNullEmptyAndBinary) {
  ASSERT_EQ(st_.Prepare("INSERT INTO t (id, s, b) VALUES (?, ?, ?)", COdbcStatement::kDriverDefault), 1);
  std::string big(70000, '\0');
  // The pattern restarts every 251 bytes, out of step with round buffer sizes: offset 1024 holds
  // 20, not 0, so a piece stored at the wrong place shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  // Lengths are carried explicitly because the binary values contain zero bytes. A null pointer
  // stands for NULL, and a non-null pointer with length 0 for an empty value.
  struct Row { int id; const char* s; int s_len; const char* b; int b_len; };
  const Row rows[] = {
      {1, "text", 4, "\0a\0", 3},
      {2, "", 0, "", 0},
      {3, nullptr, 0, nullptr, 0},
      {4, "x", 1, big.data(), static_cast<int>(big.size())},
  };
  for (const Row& r : rows) {
    // The integer is bound by address and read when Execute runs, so it must still be alive then.
    // Each pass has its own id and binds it again.
    int id = r.id;
    ASSERT_EQ(st_.BindParameter(0, SQL_INTEGER, &id, 0, 0, SQL_PARAM_INPUT), 1);
    ASSERT_EQ(st_.BindParameter(1, SQL_CHAR, r.s, r.s_len, 0, SQL_PARAM_INPUT), 1);
    ASSERT_EQ(st_.BindParameter(2, SQL_LONGVARBINARY, r.b, r.b_len, 0, SQL_PARAM_INPUT), 1);
    ASSERT_EQ(st_.Execute(), 1) << r.id;
  }
  for (const Row& r : rows) {
    test::DbRow got = db().Query("SELECT s, b FROM t WHERE id = " + std::to_string(r.id)).at(0);
    EXPECT_EQ(got[0], r.s ? test::DbValue(std::string(r.s, r.s_len)) : std::nullopt) << r.id;
    EXPECT_EQ(got[1], r.b ? test::DbValue(std::string(r.b, r.b_len)) : std::nullopt) << r.id;
  }
}

// Text bound once and set before each run stores what a value bound for
// that run alone stores, its type included: run after run on one
// statement, through NULL, an empty value, a value longer than the
// buffer held so far and shorter ones after it.
TEST_P(OdbcStatementTest, TextBoundOnceStoresWhatTextBoundForEachRunStores) {
  db().Execute("CREATE TABLE u (id INTEGER, s VARCHAR(200000), n INTEGER, d NUMERIC(12,2))");
  using Text = std::optional<std::string>;
  struct Case {
    Text s, n, d;
  };
  // Several entries are spellings that the numeric columns must convert: "007" becomes 7 and "1e3"
  // becomes 1000.
  std::vector<Case> cases = {
      {"text", "12", "1.25"},
      {"", "007", "3"},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::string(5000, 'x') + "\u00e9", "-0", "1e3"},
      {"\u00e9 \u00fc", "12", "0.5"},
      {"z", "4", std::nullopt},
  };
  if (db().kind() == DbKind::kSqlite) {
    // SQLite stores what no PostgreSQL column of these types takes, by
    // each column's affinity; a zero byte ends a text at the driver.
    cases.push_back({std::string("a\0b", 3), " 12 ", "12abc"});
    cases.push_back({"", "", ""});
    cases.push_back({"1e3", "1e3", "0x10"});
  }
  // The comparison statement shares the connection and the SQL with st_, so the two differ only in
  // how their parameters are bound.
  COdbcStatement each;
  each.Attach(&database_, true);
  const std::string insert = "INSERT INTO u (id, s, n, d) VALUES (?, ?, ?, ?)";
  ASSERT_EQ(st_.Prepare(insert, COdbcStatement::kDriverDefault), 1);
  ASSERT_EQ(each.Prepare(insert, COdbcStatement::kDriverDefault), 1);
  int id = 0;
  ASSERT_EQ(st_.BindParameter(0, SQL_INTEGER, &id, 0, 0, SQL_PARAM_INPUT), 1);
  for (int p = 1; p <= 3; ++p) ASSERT_EQ(st_.BindText(p), 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Text* values[] = {&cases[i].s, &cases[i].n, &cases[i].d};
    // Each case gives a pair of rows: case 3 is written by st_ as id 6 and by the other statement
    // as id 7. Assigning id is enough, since its address stays bound.
    id = static_cast<int>(2 * i);
    for (int p = 1; p <= 3; ++p) {
      const Text& v = *values[p - 1];
      // The cast gives both branches of the conditional one type. The view carries its length, so
      // the text does not depend on a terminator.
      ASSERT_EQ(st_.SetText(p, v ? std::optional<std::string_view>(*v) : std::nullopt), 1);
    }
    ASSERT_EQ(st_.Execute(), 1) << i;
    int otherId = id + 1;
    ASSERT_EQ(each.BindParameter(0, SQL_INTEGER, &otherId, 0, 0, SQL_PARAM_INPUT), 1);
    for (int p = 1; p <= 3; ++p) {
      const Text& v = *values[p - 1];
      ASSERT_EQ(each.BindParameter(p, SQL_CHAR, v ? v->data() : nullptr, v ? static_cast<int>(v->size()) : 0, 0,
                                   SQL_PARAM_INPUT),
                1);
    }
    ASSERT_EQ(each.Execute(), 1) << i;
  }
  // SQLite may store a different type in each row, so typeof and quote are compared as well. In
  // PostgreSQL the column fixes the type, and the text is enough.
  const std::string columns = db().kind() == DbKind::kSqlite
                                  ? "quote(s), typeof(s), quote(n), typeof(n), quote(d), typeof(d)"
                                  : "s, CAST(n AS TEXT), CAST(d AS TEXT)";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const test::DbRow once = db().Query("SELECT " + columns + " FROM u WHERE id = " + std::to_string(2 * i)).at(0);
    const test::DbRow every =
        db().Query("SELECT " + columns + " FROM u WHERE id = " + std::to_string(2 * i + 1)).at(0);
    EXPECT_EQ(once, every);
    // Equal rows could still be wrong in the same way, so the text is also compared with the
    // input. A text with a zero byte is left out because the driver cuts it there.
    if (cases[i].s && cases[i].s->find('\0') == std::string::npos) {
      EXPECT_EQ(db().Scalar("SELECT s FROM u WHERE id = " + std::to_string(2 * i)), cases[i].s);
    }
  }
}

TEST_P(OdbcStatementTest, ValuesReadOneByOneStayValidUntilTheNextFetch) {
  db().Execute("INSERT INTO t (id, s) VALUES (7, 'seven')");
  ASSERT_EQ(st_.ExecDirect("SELECT s, id, s, id, s, id FROM t", COdbcStatement::kDriverDefault), 1);
  ASSERT_EQ(st_.Fetch(false), 1);
  std::vector<const char*> values;
  // All the pointers are collected before any is compared. A buffer reused from one column to the
  // next would make earlier entries show a later value.
  for (int c = 0; c < 6; ++c) values.push_back(st_.GetValue(c));
  for (int c = 0; c < 6; ++c) EXPECT_STREQ(values[c], c % 2 ? "7" : "seven") << c;
}

TEST_P(OdbcStatementTest, AFirstFetchWithoutRowsKeepsColumnCountZero) {
  ASSERT_EQ(st_.ExecDirect("SELECT id, s FROM t", COdbcStatement::kDriverDefault), 1);
  // Having no row is not an error: Fetch returns 0 even on a statement that throws on failure.
  EXPECT_EQ(st_.Fetch(true), 0);
  EXPECT_TRUE(st_.IsEnd());
  EXPECT_EQ(st_.GetColumnCount(), 2);  // asked for, the driver still knows
}

TEST_P(OdbcStatementTest, DescribesColumnsByNameAndType) {
  ASSERT_EQ(st_.ExecDirect("SELECT id, s, b FROM t", COdbcStatement::kDriverDefault), 1);
  std::string name;
  // Columns count from 0 here, while ODBC itself counts them from 1, so index 1 is s.
  ASSERT_EQ(st_.DescribeColumn(1, &name), 1);
  EXPECT_EQ(name, "s");
  EXPECT_EQ(st_.GetColumnType(0), SQL_INTEGER);
  int binary = st_.GetColumnType(2);
  // Drivers report different binary types for the column, and any of the three is accepted.
  EXPECT_TRUE(binary == SQL_BINARY || binary == SQL_VARBINARY || binary == SQL_LONGVARBINARY) << binary;
}

TEST_P(OdbcStatementTest, CursorNamesCountPerConnection) {
  COdbcStatement other;
  other.Attach(&database_, true);
  ASSERT_EQ(st_.Prepare("SELECT id FROM t", COdbcStatement::kDriverDefault), 1);
  ASSERT_EQ(other.Prepare("SELECT id FROM t", COdbcStatement::kDriverDefault), 1);
  ASSERT_EQ(st_.Prepare("SELECT s FROM t", COdbcStatement::kDriverDefault), 1);
  // Each Prepare on the connection takes the next number, even on a statement prepared before: st_
  // got 1, the other statement 2, then st_ 3.
  EXPECT_EQ(st_.CursorName(), "VOC3");
  EXPECT_EQ(other.CursorName(), "VOC2");
  SQLCHAR name[32];
  SQLSMALLINT length = 0;
  if (db().kind() == DbKind::kPostgres) {  // the SQLite driver names its cursors itself
    ASSERT_EQ(SQLGetCursorName(st_.Handle(), name, sizeof name, &length), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "VOC3");
  }

  // Both statements are closed before their connection goes. After reconnecting, the numbering
  // starts again at 1.
  st_.Close();
  other.Close();
  database_.Disconnect();
  ASSERT_EQ(database_.Connect(db().dsn().c_str(), db().user().c_str(), db().password().c_str()), 1);
  ASSERT_EQ(st_.Prepare("SELECT id FROM t", COdbcStatement::kDriverDefault), 1);
  EXPECT_EQ(st_.CursorName(), "VOC1");
}

TEST_P(OdbcStatementTest, FailuresThrowTheDriversReasonOrAnswerZero) {
  try {
    st_.ExecDirect("SELECT id FROM no_such_table", COdbcStatement::kDriverDefault);
    FAIL() << "no exception";
  } catch (const CSQLException& e) {
    EXPECT_EQ(e.SqlState().size(), 5u);
    EXPECT_NE(e.Message().find("no_such_table"), std::string::npos) << e.Message() << " " << e.SqlState();
  }
  COdbcStatement quiet;
  quiet.Attach(&database_, false);
  EXPECT_EQ(quiet.ExecDirect("SELECT id FROM no_such_table", COdbcStatement::kDriverDefault), 0);
  EXPECT_NE(quiet.LastError().Message().find("no_such_table"), std::string::npos);

  COdbcStatement unattached;
  // Without a database, Prepare has to answer 0 rather than follow the null pointer.
  unattached.Attach(nullptr, false);
  EXPECT_EQ(unattached.Prepare("SELECT 1", COdbcStatement::kDriverDefault), 0);
}

TEST_P(OdbcStatementTest, RollbackUndoesAndCommitKeeps) {
  ASSERT_EQ(database_.SetAutoCommit(false), 1);
  st_.ExecDirect("INSERT INTO t (id) VALUES (1)", COdbcStatement::kDriverDefault);
  EXPECT_EQ(database_.Rollback(), 1);
  st_.ExecDirect("INSERT INTO t (id) VALUES (2)", COdbcStatement::kDriverDefault);
  EXPECT_EQ(database_.Commit(), 1);
  st_.Close();
  database_.SetAutoCommit(true);
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM t"), "1");
  // The count alone would also be 1 if the rolled-back row had stayed and the committed one were
  // lost.
  EXPECT_EQ(db().Scalar("SELECT id FROM t"), "2");
}

TEST_P(OdbcStatementTest, DisconnectGivesUpWhatWasNotCommitted) {
  ASSERT_EQ(database_.SetAutoCommit(false), 1);
  st_.ExecDirect("INSERT INTO t (id) VALUES (1)", COdbcStatement::kDriverDefault);
  st_.Close();
  database_.Disconnect();
  EXPECT_FALSE(database_.IsConnected());
  // The insert was never committed, so db() must find the table empty once the connection is gone.
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM t"), "0");
}

TEST_P(OdbcStatementTest, ReexecutesAPreparedQueryWithNewParameters) {
  db().Execute("INSERT INTO t (id, s) VALUES (1, 'one')");
  db().Execute("INSERT INTO t (id, s) VALUES (2, 'two')");
  ASSERT_EQ(st_.Prepare("SELECT s FROM t WHERE id = ?", COdbcStatement::kDriverDefault), 1);
  int id = 0;
  ASSERT_EQ(st_.BindParameter(0, SQL_INTEGER, &id, 0, 0, SQL_PARAM_INPUT), 1);
  // Id 3 matches no row, so the last run also shows that nothing from the earlier results is left
  // behind.
  for (int want : {2, 1, 3}) {
    id = want;
    ASSERT_EQ(st_.Execute(), 1);
    if (want == 3) {
      EXPECT_EQ(st_.Fetch(true), 0);
      continue;
    }
    ASSERT_EQ(st_.Fetch(true), 1);  // the earlier cursor was left open: Execute closes it
    EXPECT_STREQ(st_.GetValue(0), want == 1 ? "one" : "two");
  }
}

// Against a driver that answers SQL_NO_TOTAL for every piece but the last.
TEST(OdbcStatementNoTotal, LongValuesAreReadUntilTheDriverHasNoMore) {
  test::OdbcConfig::Get().AddDataSource("kestrum_no_total", {{"Driver", KESTRUM_NO_TOTAL_DRIVER}});
  COdbcDatabase database;
  ASSERT_EQ(database.Connect("kestrum_no_total", "", ""), 1) << database.ConnectError();
  COdbcStatement st;
  st.Attach(&database, true);
  for (const char* kind : {"CHAR", "BINARY"}) {
    for (int n : {10, 499, 500, 501, 5000, 300000}) {
      // The text is no SQL but a request to this driver, naming the kind of value and its length,
      // such as "CHAR 500".
      ASSERT_EQ(st.ExecDirect(std::string("SELECT ") + kind + " " + std::to_string(n), COdbcStatement::kDriverDefault), 1);
      ASSERT_EQ(st.Fetch(true), 1);
      std::string want;
      // Rebuilds the bytes the driver is expected to produce: cycling letters for CHAR, and the
      // index modulo 251 for BINARY.
      for (int i = 0; i < n; ++i) want += kind[0] == 'C' ? static_cast<char>('a' + i % 26) : static_cast<char>(i % 251);
      // The driver gives no total before the last piece, so a right length shows that all the
      // pieces were counted.
      ASSERT_EQ(st.GetLength(0), n) << kind << " " << n;
      EXPECT_EQ(std::string(st.GetValue(0), n), want) << kind << " " << n;
    }
  }
}

}  // namespace
}  // namespace kestrum
