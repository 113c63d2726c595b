// Export and import on one database: giving ids, the since-time, refused
// database ids and files, and what a failed export leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/id_index_reader.h"
#include "data/odbc/odbc_connection.h"
#include "data/odbc/odbc_table_list.h"
#include "data/table_item.h"
#include "data/vo_db_exp.h"
#include "platform/registry_key.h"
#include "data/replication/repl_node.h"
#include "support/odbc_config.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::DbKind;
using test::ReplNode;

// Each test runs once per database kind with its own ReplNode over db(). The tests add their own
// tables and call Select again with the upper-case name before exporting.
class OdbcReplTableTest : public test::EachDatabase {
 protected:
  // The base SetUp must come first because it provides db(). If it skipped or failed, node_ stays
  // null, which is harmless since gtest then doesn't run the test body.
  void SetUp() override {
    EachDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(100), VOREPL_ID INTEGER, "
                 "VOREPL_UPD TIMESTAMP)");
    // The node number shows up in the ids it gives: a row exported without one is expected to get
    // 107, ending in this 07.
    node_ = std::make_unique<ReplNode>(db(), "07", dir_.path());
    node_->Select("ITEMS");
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  // Declared last so that it is destroyed first, while the directory whose path it was given still
  // exists.
  std::unique_ptr<ReplNode> node_;
};
KESTRUM_ON_EACH_DATABASE(OdbcReplTableTest);

TEST_P(OdbcReplTableTest, ATableWithoutKeyGetsIdsByRowIdentifierOrIsRefusedByName) {
  db().Execute("CREATE TABLE nokey (a INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db().Execute("INSERT INTO nokey VALUES (1, 301, '2024-03-01 10:00:00')");
  node_->Select("NOKEY");
  // Every row has an id: no key is needed.
  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
  // The NULL id makes this export different from the first: the new id has to be written to this
  // one row, which takes some way of addressing it.
  db().Execute("INSERT INTO nokey VALUES (2, NULL, '2024-03-01 10:00:00')");
  const int r = node_->Export(dir_.File("y.dat"));
  if (db().kind() == DbKind::kSqlite) {
    EXPECT_EQ(r, 0) << node_->LastError();
    // The id must land in the source table and not just in the exported file.
    EXPECT_EQ(db().Scalar("SELECT VOREPL_ID FROM nokey WHERE a = 2"), "107");
  } else {
    // Other databases offer no row identifier here, so the export fails as a whole and the message
    // has to name the table in its own lower case.
    EXPECT_EQ(r, -1);
    EXPECT_NE(node_->LastError().find("nokey has no primary key"), std::string::npos) << node_->LastError();
  }
}

// Rows may be read in blocks: whatever the road, every value reaches the
// file as the driver gives it value by value (the test's own reads), across
// several blocks and around a value too long for a block's buffer.
TEST_P(OdbcReplTableTest, ExportedValuesAreTheDriversOwnAcrossBlocksAndLongValues) {
  const bool pg = db().kind() == DbKind::kPostgres;
  // Builds a typed literal for PostgreSQL and a plain quoted string for SQLite.
  auto time = [pg](const std::string& t) { return (pg ? "TIMESTAMP '" : "'") + t + "'"; };
  db().Execute("CREATE TABLE vals (k INTEGER PRIMARY KEY, t VARCHAR(20), x TEXT, b " + db().BinaryType() +
               ", n NUMERIC(12,3), d TIMESTAMP, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  const int rows = 12001;
  // One statement creates all rows. Row 3, for example, gets t 'r3', n 0.375 and id 307. Every id
  // is already set, so the export has none to give.
  db().Execute("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(rows) +
               ") INSERT INTO vals SELECT i, 'r' || i, NULL, NULL, i * 0.125, " + time("2024-01-02 03:04:05") +
               ", i * 100 + 7, " + time("2024-03-01 10:00:00") + " FROM s");
  struct Case {
    // The key of the row to change, with the text placed after SET in its UPDATE.
    int k;
    std::string set;
  };
  // The leading zero byte would cut the value to nothing if it were ever handled as a terminated
  // string.
  const std::string bytes = pg ? "decode('00ff10', 'hex')" : "X'00FF10'";
  // SQLite has no repeat(): hex(zeroblob(3000)) gives 6000 zeros, and each pair becomes one é.
  // Both forms yield 3000 characters, or 6000 bytes in UTF-8.
  const std::string longText = pg ? "repeat('é', 3000)" : "replace(hex(zeroblob(3000)), '00', 'é')";
  // Rows 1 to 3 set empty values against NULL ones. Row 7001 directly follows a long value, so it
  // shows whether reading resumes properly, and the last row puts a long value at the very end.
  const Case cases[] = {
      {1, "t = '', x = 'Grüße, 東京 🙂', b = " + bytes + ", n = -0.125, d = " + time("2024-02-29 23:59:58.125")},
      {2, "t = NULL, n = NULL, d = NULL"},
      {3, "b = " + (pg ? std::string("decode('', 'hex')") : std::string("X''")) + ", x = ''"},
      {7000, "x = " + longText},
      {7001, "d = " + time("1999-12-31 23:59:59.5")},
      {rows, "x = " + longText + ", b = " + bytes},
  };
  for (const Case& c : cases) db().Execute("UPDATE vals SET " + c.set + " WHERE k = " + std::to_string(c.k));
  node_->Select("VALS");
  const std::string file = dir_.File("vals.dat");
  ASSERT_EQ(node_->Export(file), 0) << node_->LastError();

  // Keys run from 1 without gaps, so ordering by k puts row k at expected[k - 1]. The column order
  // must match the table's, since values are compared by position.
  const std::vector<test::DbRow> expected =
      db().Query("SELECT k, t, x, b, n, d, VOREPL_ID, VOREPL_UPD FROM vals ORDER BY k");
  Result<std::unique_ptr<ExchangeFileReader>> reader = ExchangeFileReader::Open(file);
  ASSERT_TRUE(reader.ok()) << reader.status().message();
  const ExchangeSection* section = (*reader)->FindSection("VALS");
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->columns().size(), 8u);
  ASSERT_EQ(section->RowCount(), rows);
  // Indexed by key, so slot 0 is unused. The file may hold its rows in any order.
  std::vector<bool> seen(rows + 1, false);
  std::vector<ExchangeValue> row;
  ExchangeRowCursor cursor = section->Rows();
  while (cursor.Next(&row)) {
    ASSERT_TRUE(row[0].has_value());
    const int k = std::atoi(std::string(*row[0]).c_str());
    // The range test has to come before seen[k], which would otherwise index outside the vector. A
    // key that isn't a number becomes 0 and fails here too.
    ASSERT_TRUE(k >= 1 && k <= rows && !seen[k]) << "row " << k << " missing its key or sent twice";
    seen[k] = true;
    const test::DbRow& want = expected[k - 1];
    for (size_t c = 0; c < row.size(); ++c) {
      // NULL becomes nullopt and an empty value becomes an empty string, so mistaking one for the
      // other fails the comparison.
      const std::optional<std::string> got = row[c] ? std::optional<std::string>(std::string(*row[c])) : std::nullopt;
      // Stops at the first difference, as one fault could otherwise report thousands of rows.
      ASSERT_EQ(got, want[c]) << "row " << k << ", column " << section->columns()[c].name;
    }
  }
}

// On PostgreSQL a plain time may come as the server's text rather than
// the driver's: every time, of every kind of time column, still reaches the
// file as the driver writes it, under the column's own name and type, read
// in blocks and, around a value too long for a block, value by value.
TEST_P(OdbcReplTableTest, EveryTimeReachesTheFileAsTheDriverWritesIt) {
  if (db().kind() != DbKind::kPostgres) GTEST_SKIP() << "times as the server's text are PostgreSQL's";
  // The precisions make one input differ by column: 9999-12-31 23:59:59.999999 rounds up to
  // 10000-01-01 00:00:00 in t0 and in the TIMESTAMP(3) column.
  db().Execute("CREATE TABLE times (k INTEGER PRIMARY KEY, t TIMESTAMP, t0 TIMESTAMP(0), tz TIMESTAMPTZ, d DATE, "
               "\"Mixed Case\" TIMESTAMP(3), x TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  // Covers fractions of several lengths, years below 1000 and above 9999, years BC and both
  // infinities, where text forms are most likely to differ.
  const char* const times[] = {"2024-03-01 10:00:00",        "2024-03-01 10:00:00.5",  "2024-03-01 10:00:00.100",
                               "2024-03-01 10:00:00.000001", "0001-01-01 00:00:00",    "0099-12-31 23:59:59.99",
                               "9999-12-31 23:59:59.999999", "10000-01-01 00:00:00",   "12345-06-07 08:09:10",
                               "0001-12-31 23:59:59 BC",     "0044-03-15 12:00:00 BC", "infinity",
                               "-infinity"};
  std::string values;
  int k = 0;
  for (const char* t : times) {
    const std::string v = "TIMESTAMP '" + std::string(t) + "'";
    // k is still 0 for the first row only, so only that one goes without a comma.
    values += std::string(k ? ", (" : "(");
    values += std::to_string(++k) + ", " + v + ", " + v + ", " + v + "::timestamptz, " + v + "::date, " + v +
              ", 'x', NULL, TIMESTAMP '2024-03-01 10:00:00')";
  }
  // A last row with NULL in every column but the key and VOREPL_UPD. It leaves k at 14, the row
  // count used by the checks below.
  values += ", (" + std::to_string(++k) + ", NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2024-03-01 10:00:00.25')";
  db().Execute("INSERT INTO times VALUES " + values);
  node_->Select("TIMES");
  // The order matters: the long text set for the second pass stays in the table, so the pass in
  // blocks has to run first.
  for (const char* road : {"in blocks", "value by value"}) {
    SCOPED_TRACE(road);
    if (std::string(road) == "value by value") db().Execute("UPDATE times SET x = repeat('é', 3000) WHERE k = 1");
    const std::string file = dir_.File(std::string(road) + ".dat");
    ASSERT_EQ(node_->Export(file), 0) << node_->LastError();

    // Read after the export, because the first pass fills in the NULL ids and the second has
    // changed x.
    const std::vector<test::DbRow> expected = db().Query(
        "SELECT k, t, t0, tz, d, \"Mixed Case\", x, VOREPL_ID, VOREPL_UPD FROM times ORDER BY k");
    Result<std::unique_ptr<ExchangeFileReader>> reader = ExchangeFileReader::Open(file);
    ASSERT_TRUE(reader.ok()) << reader.status().message();
    const ExchangeSection* section = (*reader)->FindSection("TIMES");
    ASSERT_NE(section, nullptr);
    std::vector<std::pair<std::string, int>> columns;
    // Names are expected in upper case, even the quoted "Mixed Case". Type 4 is SQL_INTEGER.
    for (const ExchangeColumn& c : section->columns()) columns.emplace_back(c.name, c.type);
    // Times of every kind are SQL_TYPE_TIMESTAMP to the driver, dates
    // SQL_TYPE_DATE, texts SQL_LONGVARCHAR.
    EXPECT_EQ(columns, (std::vector<std::pair<std::string, int>>{{"K", 4},
                                                                 {"T", 93},
                                                                 {"T0", 93},
                                                                 {"TZ", 93},
                                                                 {"D", 91},
                                                                 {"MIXED CASE", 93},
                                                                 {"X", -1},
                                                                 {"VOREPL_ID", 4},
                                                                 {"VOREPL_UPD", 93}}));
    std::vector<ExchangeValue> row;
    ExchangeRowCursor cursor = section->Rows();
    std::set<int> seen;
    while (cursor.Next(&row)) {
      ASSERT_TRUE(row[0].has_value());
      const int at = std::atoi(std::string(*row[0]).c_str());
      ASSERT_TRUE(at >= 1 && at <= k && seen.insert(at).second) << at;
      for (size_t c = 0; c < row.size(); ++c) {
        const std::optional<std::string> got =
            row[c] ? std::optional<std::string>(std::string(*row[c])) : std::nullopt;
        // Doesn't stop at a mismatch, so one run shows every time that differs.
        EXPECT_EQ(got, expected[at - 1][c]) << "row " << at << ", column " << section->columns()[c].name;
      }
    }
    // With the range and duplicate checks above, this proves that each key from 1 to 14 arrived
    // exactly once.
    EXPECT_EQ(seen.size(), static_cast<size_t>(k));
  }
}

TEST_P(OdbcReplTableTest, EnumerateReadsTheColumnsOfATableFromItsOwnSchemaOnly) {
  if (db().kind() != DbKind::kPostgres) GTEST_SKIP() << "the SQLite driver has no schemas";
  // "a_b" read as a pattern also matches "axb"; both hold a table "t".
  db().Execute("CREATE SCHEMA a_b");
  db().Execute("CREATE SCHEMA axb");
  db().Execute("CREATE TABLE a_b.t (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  // Its column has a name of its own, so OTHER in the result would reveal that the two schemas
  // were mixed.
  db().Execute("CREATE TABLE axb.t (other VARCHAR(10))");
  COdbcConnection conn;
  ASSERT_EQ(conn.Connect(CDBLinkInfo(db().dsn(), db().user(), db().password())), 0);
  COdbcTableList list;
  ASSERT_EQ(list.Enumerate(conn), 0) << list.LastError();
  const CTableItem* t = nullptr;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetName(i) == "T") t = list.GetAt(i);
  ASSERT_NE(t, nullptr);
  std::vector<std::string> columns;
  // Collected in list order, so the comparison checks the order of the columns as well as their
  // names.
  for (int i = 0; i < t->columns().GetCount(); ++i) columns.push_back(t->columns().GetAt(i)->name());
  EXPECT_EQ(columns, (std::vector<std::string>{"K", "VOREPL_ID", "VOREPL_UPD"}));
}

// A plain TEST, since it needs no working database: the data source name is one that shouldn't
// exist.
TEST(OdbcConnection, AFailedConnectNamesSourceAndUserButNeverThePassword) {
  test::OdbcConfig::Get();
  COdbcConnection conn;
  try {
    (void)conn.Connect(CDBLinkInfo("kestrum_nowhere", "bob", "Pw-7-secret"));
    // Reached whenever Connect returns at all, whatever its result, because the failure is
    // expected as an exception.
    FAIL() << "connected";
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 1);
    // rfind from position 0 tests for a prefix, leaving room for further text after the user name.
    EXPECT_EQ(e.Text().rfind("Unable to connect to kestrum_nowhere using username : bob", 0), 0u) << e.Text();
    // Searches the whole message, including anything that follows the fixed prefix.
    EXPECT_EQ(e.Text().find("Pw-7-secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrum
