// The test driver as scripts/demo uses it: a job set made, run and copied
// through the program, with real databases and a mailbox directory.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "driver/running_engine.h"
#include "interchange/replication_site.h"
#include "support/scoped_registry.h"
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

std::unique_ptr<TestDatabase> ItemsDatabase(const std::string& row) {
  std::string why;
  std::unique_ptr<TestDatabase> db = TestDatabase::Create(DbKind::kSqlite, &why);
  if (!db) throw std::runtime_error(why);
  db->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40), VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db->Execute("CREATE TABLE plain (k INTEGER PRIMARY KEY)");  // no replication columns: left out
  db->Execute("INSERT INTO items VALUES (" + row + ", NULL, '2031-06-02 09:00:00')");
  return db;
}

class TestDriverTest : public ::testing::Test {
 protected:
  int Driver(const std::string& args) { return Shell(std::string(KESTRUM_TEST_DRIVER) + " " + args + " >/dev/null 2>&1"); }
  std::string Q(const std::string& path) const { return "'" + path + "'"; }

  test::ScopedRegistry registry;
  test::TempDir dir;
};

TEST_F(TestDriverTest, MakesRunsAndCopiesAJobSetAsTheDemoDoes) {
  auto master = ItemsDatabase("1, 'on the master'");
  auto slave = ItemsDatabase("2, 'on the slave'");
  const std::string doc = dir.File("jobs.kst"), log = dir.File("activity.log"), mailbox = dir.File("mailbox");
  std::filesystem::create_directory(mailbox);
  ASSERT_EQ(Driver("make " + Q(doc) + " --log " + Q(log) + " --job 1001 --name Master --database-id 01 --master" +
                   " --dsn " + master->dsn() + " --dir " + Q(dir.File("MBox1001")) + " --mailbox " + Q(mailbox) +
                   " --job 1002 --name Slave --database-id 02 --dsn " + slave->dsn() + " --dir " +
                   Q(dir.File("MBox1002")) + " --mailbox " + Q(mailbox)),
            0);

  EXPECT_EQ(Driver("run " + Q(doc) + " 1001:receive"), 1);  // nothing from the slave yet
  ASSERT_EQ(Driver("run " + Q(doc) + " 1002:send 1001:receive 1001:send 1002:receive"), 0);
  const char* query = "SELECT VOREPL_ID, k, name FROM items ORDER BY VOREPL_ID";
  EXPECT_EQ(master->Query(query), slave->Query(query));
  EXPECT_EQ(master->Query(query).size(), 2u);
  int succeeded = 0;
  for (const LogLine& line : test::ParseLogLines(ReadFile(log))) {
    succeeded += line.message == "Interchange succeeded for job ";
  }
  EXPECT_EQ(succeeded, 4);

  ASSERT_EQ(Driver("copy " + Q(doc) + " " + Q(dir.File("copy.kst"))), 0);
  EXPECT_EQ(ReadFile(dir.File("copy.kst")), ReadFile(doc));
}

TEST_F(TestDriverTest, PrintsItsUsageAndRefusesBadArguments) {
  EXPECT_EQ(Shell(std::string(KESTRUM_TEST_DRIVER) + " --help | grep -q '^usage:'"), 0);
  EXPECT_EQ(Driver("run"), 2);
  EXPECT_EQ(Driver("run " + Q(dir.File("missing.kst")) + " 1001:send"), 2);
  EXPECT_EQ(Driver("run " + Q(dir.File("missing.kst")) + " 1001:sideways"), 2);
  EXPECT_EQ(Driver("make " + Q(dir.File("x.kst")) + " --job 1001"), 2);
}

}  // namespace
}  // namespace kestrum
