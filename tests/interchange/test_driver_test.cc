// The test driver as scripts/demo uses it: a job set made, run and copied
// through the program, with real databases and a mailbox directory.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "driver/running_engine.h"
#include "interchange/replication_site.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"
#include "support/test_files.h"

namespace kestrum {
namespace {

using test::DbKind;
using test::LogLine;
using test::ReadFile;
using test::Shell;
using test::TestDatabase;

// `row` is SQL text for the first two columns: "1, 'on the master'" becomes VALUES (1, 'on the
// master', NULL, '2031-06-02 09:00:00'). The row starts without a replication id, which the
// exchange has to supply.
std::unique_ptr<TestDatabase> ItemsDatabase(const std::string& row) {
  std::string why;
  std::unique_ptr<TestDatabase> db = TestDatabase::Create(DbKind::kSqlite, &why);
  if (!db) throw std::runtime_error(why);
  db->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db->Execute("CREATE TABLE plain (k INTEGER PRIMARY KEY)");  // no replication columns: left out
  db->Execute("INSERT INTO items VALUES (" + row + ", NULL, '2031-06-02 09:00:00')");
  return db;
}

// Driver calls are separate processes, so a later call sees what an earlier one left on disk, such
// as the job document, the databases and the mailbox files. The paths under dir must therefore
// stay the same throughout a test.
class TestDriverTest : public ::testing::Test {
 protected:
  // The output is thrown away, which leaves the exit status as the result; tests that need the
  // reason for a failure print the log file instead.
  int Driver(const std::string& args) { return Shell(std::string(KESTRUM_TEST_DRIVER) + " " + args + " >/dev/null 2>&1"); }
  // Makes the path one word for the shell, whatever spaces or semicolons it holds.
  std::string Q(const std::string& path) const { return "'" + path + "'"; }

  test::ScopedRegistry registry;
  test::TempDir dir;
};

TEST_F(TestDriverTest, MakesRunsAndCopiesAJobSetAsTheDemoDoes) {
  auto master = ItemsDatabase("1, 'on the master'");
  auto slave = ItemsDatabase("2, 'on the slave'");
  const std::string doc = dir.File("jobs.kst"), log = dir.File("activity.log"), mailbox = dir.File("mailbox");
  std::filesystem::create_directory(mailbox);
  // Options after a --job belong to that job until the next --job. --master stands in the first
  // group alone, so 1001 is the master and 1002 the slave.
  ASSERT_EQ(Driver("make " + Q(doc) + " --log " + Q(log) + " --job 1001 --name Master --database-id 01 --master" +
                   " --dsn " + master->dsn() + " --dir " + Q(dir.File("MBox1001")) + " --mailbox " + Q(mailbox) +
                   " --job 1002 --name Slave --database-id 02 --dsn " + slave->dsn() + " --dir " +
                   Q(dir.File("MBox1002")) + " --mailbox " + Q(mailbox)),
            0);

  // A run that fails answers 1, as distinct from the 2 that refused arguments give in the last
  // test.
  EXPECT_EQ(Driver("run " + Q(doc) + " 1001:receive"), 1);  // nothing from the slave yet
  // The order matters: the master needs the slave's file before it sends, so that its own file can
  // carry both rows back. In another order the slave could end without the master's row, or the
  // master without the slave's.
  ASSERT_EQ(Driver("run " + Q(doc) + " 1002:send 1001:receive 1001:send 1002:receive"), 0);
  // Sorting by replication id puts the same row at the same place in both results, so they can be
  // compared as a whole.
  const char* query = "SELECT VOREPL_ID, k, name FROM items ORDER BY VOREPL_ID";
  EXPECT_EQ(master->Query(query), slave->Query(query));
  EXPECT_EQ(master->Query(query).size(), 2u);
  int succeeded = 0;
  for (const LogLine& line : test::ParseLogLines(ReadFile(log))) {
    // The match is exact, trailing space included, and a true comparison adds 1.
    succeeded += line.message == "Interchange succeeded for job ";
  }
  // One for each of the four steps of the second run; the receive that failed before it adds none.
  EXPECT_EQ(succeeded, 4);

  // Loading the document and saving it under another name must give back the same bytes, so
  // nothing is dropped or reordered on the way.
  ASSERT_EQ(Driver("copy " + Q(doc) + " " + Q(dir.File("copy.kst"))), 0);
  EXPECT_EQ(ReadFile(dir.File("copy.kst")), ReadFile(doc));
}

// A database file of type 1 made by the test's own handle, with one row.
std::string ItemsFile(const std::string& path, const std::string& row) {
  sqlite3* db = nullptr;
  // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40), price REAL, VOREPL_ID INTEGER, "
      "VOREPL_UPD DATETIME); INSERT INTO items VALUES (" + row + ", NULL, '2031-06-02 09:00:00')";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closed before the path is handed out, so this handle holds no lock when the driver opens the
  // file.
  sqlite3_close(db);
  return path;
}

// Gives one string per row, its columns joined by "|", such as "102|2|on the slave|0.1|2031-06-02
// 09:00:00". SQLite turns the numbers into text itself, so prices are compared as text.
std::vector<std::string> ItemsOf(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT VOREPL_ID || '|' || k || '|' || name || '|' || price || '|' || VOREPL_UPD "
                         "FROM items ORDER BY VOREPL_ID", -1, &st, nullptr);
  // The text of a column is valid until the next step or the finalize, so the loop copies it into
  // a string at once.
  std::vector<std::string> rows;
  while (sqlite3_step(st) == SQLITE_ROW) rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  // The statement has to go first: sqlite3_close refuses to close a database that still has one
  // open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

TEST_F(TestDriverTest, JobsOfDatabaseType1KeepTwoDatabaseFilesInStep) {
  // The prices show up a loss in transit: 1234567.891 needs ten significant digits, where a
  // six-digit format would give 1.23457e+06, and 0.1 has no exact binary form.
  const std::string master = ItemsFile(dir.File("master.db"), "1, 'on the master', 1234567.891");
  const std::string slave = ItemsFile(dir.File("slave.db"), "2, 'on the slave', 0.1");
  const std::string doc = dir.File("jobs.kst"), log = dir.File("activity.log"), mailbox = dir.File("mailbox");
  std::filesystem::create_directory(mailbox);
  ASSERT_EQ(Driver("make " + Q(doc) + " --log " + Q(log) + " --job 1001 --name Master --database-id 01 --master" +
                   " --database-type 1 --dsn " + Q(master) + " --dir " + Q(dir.File("MBox1001")) + " --mailbox " +
                   Q(mailbox) + " --job 1002 --name Slave --database-id 02 --database-type 1 --dsn " + Q(slave) +
                   " --dir " + Q(dir.File("MBox1002")) + " --mailbox " + Q(mailbox)),
            0);
  ASSERT_EQ(Driver("run " + Q(doc) + " 1002:send 1001:receive 1001:send 1002:receive"), 0) << ReadFile(log);
  EXPECT_EQ(ItemsOf(master), ItemsOf(slave));
  // Equality alone would also hold for two empty tables, so the rows are spelled out. Both have
  // received ids, 101 and 102, and the update time is still the one they were inserted with.
  EXPECT_EQ(ItemsOf(master), (std::vector<std::string>{"101|1|on the master|1234567.891|2031-06-02 09:00:00",
                                                      "102|2|on the slave|0.1|2031-06-02 09:00:00"}));
}

// Two PostgreSQL databases linked as type 2 by initialization strings.
TEST_F(TestDriverTest, JobsOfDatabaseType2KeepTwoPostgreSQLDatabasesInStep) {
  std::string port;
  KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
  std::string why;
  std::unique_ptr<TestDatabase> dbs[2];
  // NUMERIC(12,3) holds 1234567.891 exactly, with seven of its nine places before the point in
  // use. The "ä" takes two bytes in UTF-8 and so tests the character conversion.
  const char* rows[] = {"1, 'on the master', 1234567.891, 'ä'", "2, 'on the slave', 0.1, ''"};
  for (int i = 0; i < 2; ++i) {
    dbs[i] = TestDatabase::Create(DbKind::kPostgres, &why);
    // Stops the test here, before the null pointer would be used below.
    ASSERT_TRUE(dbs[i]) << why;
    dbs[i]->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40), price NUMERIC(12,3), note TEXT, "
                    "VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    dbs[i]->Execute(std::string("INSERT INTO items VALUES (") + rows[i] + ", NULL, '2031-06-02 09:00:00')");
  }
  const std::string doc = dir.File("jobs.kst"), log = dir.File("activity.log"), mailbox = dir.File("mailbox");
  std::filesystem::create_directory(mailbox);
  // Initialization strings separate their parts with semicolons, which the shell would read as the
  // end of the command, so they are quoted like the paths.
  ASSERT_EQ(Driver("make " + Q(doc) + " --log " + Q(log) + " --job 1001 --name Master --database-id 01 --master" +
                   " --database-type 2 --dsn " + Q(test::OleDbInitStringOf(*dbs[0])) + " --dir " +
                   Q(dir.File("MBox1001")) + " --mailbox " + Q(mailbox) +
                   " --job 1002 --name Slave --database-id 02 --database-type 2 --dsn " +
                   Q(test::OleDbInitStringOf(*dbs[1])) + " --dir " + Q(dir.File("MBox1002")) + " --mailbox " +
                   Q(mailbox)),
            0);
  ASSERT_EQ(Driver("run " + Q(doc) + " 1002:send 1001:receive 1001:send 1002:receive"), 0) << ReadFile(log);
  const char* query = "SELECT VOREPL_ID, k, name, price, note, VOREPL_UPD FROM items ORDER BY VOREPL_ID";
  EXPECT_EQ(dbs[0]->Query(query), dbs[1]->Query(query));
  EXPECT_EQ(dbs[0]->Query(query).size(), 2u);
  // The comparison with 0.1 is exact, since both the column and the literal are NUMERIC.
  EXPECT_EQ(dbs[1]->Scalar("SELECT COUNT(*) FROM items WHERE note = '' AND price = 0.1"), "1");
}

TEST_F(TestDriverTest, PrintsItsUsageAndRefusesBadArguments) {
  // A pipeline ends with the status of its last command, so the 0 is grep's and means that a line
  // starting with "usage:" was printed.
  EXPECT_EQ(Shell(std::string(KESTRUM_TEST_DRIVER) + " --help | grep -q '^usage:'"), 0);
  // Status 2 covers a run without document or steps, a document that does not exist, an action
  // other than send or receive, and a job given by its number alone.
  EXPECT_EQ(Driver("run"), 2);
  EXPECT_EQ(Driver("run " + Q(dir.File("missing.kst")) + " 1001:send"), 2);
  EXPECT_EQ(Driver("run " + Q(dir.File("missing.kst")) + " 1001:sideways"), 2);
  EXPECT_EQ(Driver("make " + Q(dir.File("x.kst")) + " --job 1001"), 2);
}

}  // namespace
}  // namespace kestrum
