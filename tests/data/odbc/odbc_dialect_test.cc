// What the ODBC back-end's statements of each database must keep: a key that
// matches several rows refused while ids are given, updates that change a
// row's key, what a user's triggers see of an update, values of every kind
// written and overwritten, and tables too wide for a full statement of rows.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/db_link_info.h"
#include "data/exchange_file_writer.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "support/odbc_config.h"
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
// that name hides: its value then picks every row that holds it, or that
// equals it under the column's collation. Whether the rows sharing a value
// fall into one statement or into two batches, the export is refused
// naming the key, and no row keeps an id; rows whose values all differ
// take their ids.
TEST_P(OdbcDialectTest, AKeyThatMatchesSeveralRowsIsRefusedAndNoRowKeepsAnId) {
  if (db().kind() != DbKind::kSqlite) GTEST_SKIP() << "a PostgreSQL table without primary key has no row key";
  const int batch = static_cast<int>(sender_->IdBatchRows());
  struct Case {
    const char* what;
    const char* type;  // of the column _rowid_; null: no such column
    int rows;
    int twin;  // the row whose _rowid_ value row 1 shares, 0 for none
    const char* key;  // as the error names it; null: no error
  };
  const Case cases[] = {
      {"the row address itself", nullptr, 250, 0, nullptr},
      {"no value shared", "INTEGER", 250, 0, nullptr},
      {"no value shared ignoring case", "TEXT COLLATE NOCASE", 250, 0, nullptr},
      {"two rows alone", "INTEGER", 2, 2, "(\"1\")"},
      {"in one statement", "INTEGER", 250, 50, "(\"1\")"},
      {"in two batches", "INTEGER", batch + 100, batch + 50, "(\"1\")"},
      // The keys differ, so no key is read twice, and the statement's
      // rows changed equal its keys: each key finds both rows.
      {"equal ignoring case, two rows alone", "TEXT COLLATE NOCASE", 2, 2, "(\"k1\")"},
      {"equal ignoring case, in one statement", "TEXT COLLATE NOCASE", 250, 50, "(\"k1\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().Execute("DROP TABLE IF EXISTS shared");
    db().Execute(std::string("CREATE TABLE shared (") + (c.type ? std::string("_rowid_ ") + c.type + ", " : "") +
                 "a INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    sender_->Select("SHARED");
    const bool text = c.type && std::string(c.type) != "INTEGER";
    std::string values;
    for (int r = 1; r <= c.rows; ++r) {
      const std::string rowid = r == c.twin ? (text ? "'K1'" : "1") : text ? "'k" + std::to_string(r) + "'"
                                                                           : std::to_string(r);
      values += (r > 1 ? ", (" : "(") + (c.type ? rowid + ", " : "") + std::to_string(r) + ", NULL, '" + kT0 + "')";
    }
    db().Execute("INSERT INTO shared VALUES " + values);
    if (c.key == nullptr) {
      EXPECT_EQ(sender_->Export(dir_.File("x.dat")), 0) << sender_->LastError();
      EXPECT_EQ(db().Scalar("SELECT COUNT(DISTINCT VOREPL_ID) FROM shared"), std::to_string(c.rows));
      continue;
    }
    EXPECT_NE(sender_->Export(dir_.File("x.dat")), 0);
    EXPECT_NE(sender_->LastError().find("matches several rows"), std::string::npos) << sender_->LastError();
    EXPECT_NE(sender_->LastError().find(c.key), std::string::npos) << sender_->LastError();
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM shared WHERE VOREPL_ID IS NOT NULL"), "0");
  }
}

// SQLite gives rows without id that lie side by side in a rowid table
// their block of ids by one UPDATE of that stretch, in row address order,
// without reading a key; every other layout keeps the key road and its
// results, its refusals included. A row deleted by a trigger while the
// stretch takes its ids leaves the statement short of the rows counted:
// it is undone, and the rows take the next block by key. Which statements
// ran is read from the driver's trace of the sender's connection.
TEST_P(OdbcDialectTest, RowsSideBySideTakeTheirIdsInOneStatementOthersByKey) {
  if (db().kind() != DbKind::kSqlite) GTEST_SKIP() << "only SQLite's rows have addresses";
  const std::string file = *db().Scalar("SELECT file FROM pragma_database_list WHERE name = 'main'");
  const std::string trace = dir_.File("trace.log");
  const std::string traced = test::OdbcConfig::Get().AddTracedSqliteSource(file, trace);
  ReplNode node(0, CDBLinkInfo(traced, "", ""), "07", dir_.path());
  const std::string columns = "VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP";
  const std::string keyed = "CREATE TABLE t (w TEXT PRIMARY KEY, " + columns + ")";
  struct Case {
    const char* what;
    std::vector<std::string> sql;  // makes and fills table t
    int stretches;                 // UPDATEs of a stretch of row addresses run
    int keyReads;                  // reads of the rows' keys
    int counter;                   // after the export
    const char* ids;               // "key=id ..." in key order after the export; null: refused
    const char* error;             // what the refusal says
  };
  const Case cases[] = {
      // Rows added in another order than their keys': the ids follow their
      // addresses. A row with an id before or after them is no gap. The
      // rows are counted by the id's index where it has one.
      {"side by side",
       {keyed, "CREATE UNIQUE INDEX t_id ON t (VOREPL_ID)", "INSERT INTO t VALUES ('x', 9902, '2024-01-01')",
        "INSERT INTO t VALUES ('c', NULL, '2024-01-01'), ('a', 0, '2024-01-01'), ('b', NULL, '2024-01-01')",
        "INSERT INTO t VALUES ('y', 9802, '2024-01-01')"},
       1, 0, 3, "a=207 b=307 c=107 x=9902 y=9802", nullptr},
      {"the row address as key",
       {"CREATE TABLE t (w TEXT, " + columns + ")",
        "INSERT INTO t VALUES ('c', NULL, '2024-01-01'), ('a', 0, '2024-01-01')"},
       1, 0, 2, "a=207 c=107", nullptr},
      {"a row with an id between them",
       {keyed, "CREATE UNIQUE INDEX t_id ON t (VOREPL_ID)",
        "INSERT INTO t VALUES ('c', NULL, '2024-01-01'), ('a', 9902, '2024-01-01'), ('b', NULL, '2024-01-01')"},
       0, 1, 2, "a=9902 b=207 c=107", nullptr},
      {"a NULL key among them",
       {keyed, "INSERT INTO t VALUES ('c', NULL, '2024-01-01'), (NULL, NULL, '2024-01-01')"},
       0, 1, 0, nullptr, "has no value in its key column w"},
      // A column named _rowid_ hides the row address that SQLite's driver
      // names as the key: the column's values need not be unique.
      {"a key that need not be unique",
       {"CREATE TABLE t (_rowid_ INTEGER, w TEXT, " + columns + ")",
        "INSERT INTO t VALUES (5, 'c', NULL, '2024-01-01'), (4, 'a', NULL, '2024-01-01')"},
       0, 1, 2, "a=207 c=107", nullptr},
      {"every name of the row address a column's",
       {"CREATE TABLE t (_rowid_ INTEGER, rowid INTEGER, oid INTEGER, w TEXT PRIMARY KEY, " + columns + ")",
        "INSERT INTO t VALUES (1, 1, 1, 'c', NULL, '2024-01-01'), (2, 2, 2, 'a', NULL, '2024-01-01')"},
       0, 1, 2, "a=207 c=107", nullptr},
      {"WITHOUT ROWID",
       {"CREATE TABLE t (w TEXT PRIMARY KEY, " + columns + ") WITHOUT ROWID",
        "INSERT INTO t VALUES ('c', NULL, '2024-01-01'), ('a', NULL, '2024-01-01')"},
       0, 1, 2, "a=107 c=207", nullptr},
      {"a row deleted by a trigger meanwhile",
       {keyed, "CREATE UNIQUE INDEX t_id ON t (VOREPL_ID)",
        "INSERT INTO t VALUES ('c', NULL, '2024-01-01'), ('a', NULL, '2024-01-01'), ('b', NULL, '2024-01-01')",
        "CREATE TRIGGER t_drop AFTER UPDATE OF VOREPL_ID ON t WHEN old.w = 'c' BEGIN DELETE FROM t WHERE w = 'b'; "
        "END"},
       1, 1, 6, "a=507 c=407", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().Execute("DROP TABLE IF EXISTS t");
    for (const std::string& sql : c.sql) db().Execute(sql);
    node.Select("T");
    node.SetCounter("T", 0);
    const std::streamoff seen = std::ifstream(trace, std::ios::ate).tellg();
    const int r = node.Export(dir_.File("x.dat"));
    if (c.ids == nullptr) {
      EXPECT_NE(r, 0);
      EXPECT_NE(node.LastError().find(c.error), std::string::npos) << node.LastError();
    } else {
      EXPECT_EQ(r, 0) << node.LastError();
    }
    std::string ids;
    for (const DbRow& row : db().Query("SELECT w, VOREPL_ID FROM t WHERE w IS NOT NULL ORDER BY w"))
      ids += (ids.empty() ? "" : " ") + *row[0] + "=" + (row[1] ? *row[1] : "NULL");
    if (c.ids != nullptr) {
      EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(node.Counter("T"), c.counter);
    // The statements the driver compiled for the export.
    std::ifstream in(trace);
    in.seekg(seen < 0 ? 0 : seen);
    int stretches = 0, keyReads = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("-- sqlite3_prepare", 0) != 0) continue;
      if (line.find("UPDATE \"t\" NOT INDEXED SET") != std::string::npos &&
          line.find("BETWEEN") != std::string::npos)
        ++stretches;
      // A key's columns, quoted, of the rows without id.
      const size_t select = line.find("SELECT \"");
      if (select != std::string::npos &&
          line.find(" FROM \"t\" WHERE (\"VOREPL_ID\" IS NULL", select) != std::string::npos)
        ++keyReads;
    }
    EXPECT_EQ(stretches, c.stretches);
    EXPECT_EQ(keyReads, c.keyReads);
  }
  test::OdbcConfig::Get().RemoveDataSource(traced);
}

// Rows whose key has many columns: fewer of them fit one statement, and
// every row still takes an id of the counter's block, each id once.
TEST_P(OdbcDialectTest, RowsWithKeysOfManyColumnsTakeTheBlocksIds) {
  const int rows = static_cast<int>(sender_->IdBatchRows()) + 30;
  std::string key, columns, select;
  for (int c = 0; c < 8; ++c) {
    const std::string name = "k" + std::to_string(c);
    key += (c ? ", " : "") + name;
    columns += name + " INTEGER NOT NULL, ";
  }
  db().Execute("CREATE TABLE wide_key (" + columns + "VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP, PRIMARY KEY (" + key +
               "))");
  sender_->Select("WIDE_KEY");
  std::string values;
  for (int r = 1; r <= rows; ++r) {
    values += r > 1 ? ", (" : "(";
    // Rows differ in the last key column only.
    for (int c = 0; c < 8; ++c) values += (c < 7 ? "7" : std::to_string(r)) + ", ";
    values += std::string("NULL, '") + kT0 + "')";
  }
  db().Execute("INSERT INTO wide_key VALUES " + values);
  ASSERT_EQ(sender_->Export(dir_.File("x.dat")), 0) << sender_->LastError();
  EXPECT_EQ(db().Scalar("SELECT COUNT(DISTINCT VOREPL_ID) FROM wide_key"), std::to_string(rows));
  EXPECT_EQ(db().Scalar("SELECT MIN(VOREPL_ID) || ' ' || MAX(VOREPL_ID) FROM wide_key"),
            "102 " + std::to_string(rows) + "02");
}

// Rows whose key changes in an update arrive with their new key beside rows
// that keep theirs, also where the new key only differs in case from the
// old under a collation that ignores case; a new key another row holds
// fails the file naming the row, and nothing of it is applied.
TEST_P(OdbcDialectTest, UpdatesThatChangeARowsKeyArriveOrFailNamingTheRow) {
  const std::string collate = db().kind() == DbKind::kSqlite ? " COLLATE NOCASE" : "";
  CreateOnBoth("moved", "(k VARCHAR(20)" + collate + " PRIMARY KEY, n INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  // A unique id lets SQLite's update leave the key out where it keeps its value.
  target().Execute("CREATE UNIQUE INDEX moved_id ON moved (VOREPL_ID)");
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

// SQLite's update leaves the key and VOREPL_ID out of its SET where they
// keep their values, which a trigger naming them (UPDATE OF) or a foreign
// key would notice, and which needs a unique id to tell its rows apart.
// With any of those the full update runs, and every updated row fires the
// triggers; without, the quick one does. Which statements ran is read from
// the driver's trace of the receiver's connection.
TEST_P(OdbcDialectTest, UpdatesFireTriggersOnTheKeyAndIdForEveryRow) {
  if (db().kind() != DbKind::kSqlite) GTEST_SKIP() << "only SQLite's update leaves columns out";
  const std::string file = *target().Scalar("SELECT file FROM pragma_database_list WHERE name = 'main'");
  const std::string trace = dir_.File("trace.log");
  const std::string traced = test::OdbcConfig::Get().AddTracedSqliteSource(file, trace, {{"FKSupport", "1"}});
  receiver_ = std::make_unique<ReplNode>(0, CDBLinkInfo(traced, "", ""), "01", dir_.path());
  target().Execute("CREATE TABLE fired (t VARCHAR(20), k VARCHAR(20))");
  struct Case {
    const char* table;
    const char* receiverOnly;  // %s: the table
    bool quick;
  };
  const Case cases[] = {
      {"plain", "", true},
      // The table named in another case than its own.
      {"on_key", "CREATE TRIGGER on_key_k AFTER UPDATE OF k ON ON_KEY BEGIN INSERT INTO fired VALUES ('on_key', new.k); END",
       false},
      {"on_id",
       "CREATE TRIGGER on_id_id AFTER UPDATE OF VOREPL_ID ON on_id BEGIN INSERT INTO fired VALUES ('on_id', new.k); END",
       false},
      {"parent", "CREATE TABLE child (k VARCHAR(20) REFERENCES parent (k) ON UPDATE CASCADE)", false},
      {"loose_id", "DROP INDEX loose_id_id", false},
  };
  const int rows = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string table = c.table;
    CreateOnBoth(table, "(k VARCHAR(20) PRIMARY KEY, n INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    target().Execute("CREATE UNIQUE INDEX " + table + "_id ON " + table + " (VOREPL_ID)");
    if (*c.receiverOnly) target().Execute(c.receiverOnly);
    std::string values;
    for (int r = 1; r <= rows; ++r)
      values += (r > 1 ? ", ('k" : "('k") + std::to_string(r) + "', " + std::to_string(r) + ", NULL, '" + kT0 + "')";
    db().Execute("INSERT INTO " + table + " VALUES " + values);
    ASSERT_NO_FATAL_FAILURE(Send());
    const std::streamoff seen = std::ifstream(trace, std::ios::ate).tellg();

    db().Execute("UPDATE " + table + " SET n = n + 1000, VOREPL_UPD = '" + kT1 + "'");
    db().Execute("UPDATE " + table + " SET k = 'new7' WHERE k = 'k7'");
    ASSERT_NO_FATAL_FAILURE(Send());
    EXPECT_EQ(receiver_->updated, rows);
    ExpectSame("SELECT k, n, VOREPL_ID, VOREPL_UPD FROM " + table + " ORDER BY VOREPL_ID");
    const std::string fired = *target().Scalar("SELECT COUNT(*) FROM fired WHERE t = '" + table + "'");
    EXPECT_EQ(fired, std::string(table == "on_key" || table == "on_id" ? "250" : "0"));

    // The updates of the batch, as the driver compiled them: does one of
    // them set the rows' other columns without the key?
    std::ifstream in(trace);
    in.seekg(seen);
    std::string line;
    bool quick = false;
    int updates = 0;
    while (std::getline(in, line)) {
      const size_t update = line.find("UPDATE \"" + table + "\" AS ");
      if (line.rfind("-- sqlite3_prepare", 0) != 0 || update == std::string::npos) continue;
      ++updates;
      const size_t set = line.find(" SET ", update);
      const std::string assigned = line.substr(set, line.find(" FROM ", set) - set);
      if (assigned.find("\"k\" =") == std::string::npos) quick = true;
    }
    EXPECT_GT(updates, 0);
    EXPECT_EQ(quick, c.quick);
  }
  test::OdbcConfig::Get().RemoveDataSource(traced);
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

// PostgreSQL's own types, batched in arrays of their type or, where an
// array of them cannot be written so (arrays themselves; a box, whose array
// parts elements by semicolons), as texts cast one by one: inserted, then
// overwritten, each arrives as stored, a length or a check applied as to a
// plain INSERT.
TEST_P(OdbcDialectTest, PostgresTypesArriveAsStoredInBothKindsOfBatch) {
  if (db().kind() != DbKind::kPostgres) GTEST_SKIP() << "PostgreSQL's own types";
  for (TestDatabase* d : {&db(), other_.get()})
    d->Execute("CREATE DOMAIN short_code AS VARCHAR(6) CHECK (VALUE <> 'bad')");
  CreateOnBoth("pgvals", "(k INTEGER PRIMARY KEY, c CHAR(4), bits BIT(3), n NUMERIC(5,2), code short_code, "
                         "j JSON, u UUID, span INTERVAL, list INTEGER[], texts TEXT[], area BOX, "
                         "VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  const char* rows[] = {
      "1, 'ab', B'101', 123.45, 'x', '{\"a\": [1, \"b,c\"]}', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
      "'1 day 02:03:04', '{1,2,NULL}', '{\"a,b\",\"q\\\"\",NULL}', '((1,2),(3,4))'",
      "2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
      "3, 'wxyz', B'000', -0.5, 'abcdef', 'null', '00000000-0000-0000-0000-000000000000', '-1 mon', '{}', "
      "'{\"\"}', '((0,0),(0,0))'",
  };
  for (const char* row : rows) db().Execute(std::string("INSERT INTO pgvals VALUES (") + row + ", NULL, '" + kT0 + "')");
  const std::string query =
      "SELECT k, c, bits::text, n::text, code, j::text, u::text, span::text, list::text, texts::text, area::text, "
      "VOREPL_ID, VOREPL_UPD FROM pgvals ORDER BY k";
  ASSERT_NO_FATAL_FAILURE(Send());
  EXPECT_EQ(receiver_->inserted, 3);
  ExpectSame(query);
  db().Execute(std::string("UPDATE pgvals SET c = 'q', bits = B'111', n = n + 1, code = 'y', list = '{7}', ") +
               "area = '((5,5),(6,6))', VOREPL_UPD = '" + kT1 + "' WHERE k <> 2");
  ASSERT_NO_FATAL_FAILURE(Send());
  EXPECT_EQ(receiver_->updated, 2);
  ExpectSame(query);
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
