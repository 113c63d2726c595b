// An import through a PostgreSQL data source whose own Protocol item has
// the driver roll back statements or whole transactions: our savepoints do
// not hold there, and a row that fails must still apply nothing.
#include <gtest/gtest.h>

#include <string>

#include "data/exchange_file_writer.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "support/odbc_config.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

// The file deletes the one row present and brings 300 rows, of which row 250 breaks a NOT NULL
// rule. The import has to throw and leave the table as it was, although the driver itself undoes a
// statement or the transaction on an error.
TEST(OdbcApplyProtocol, ARowThatFailsAppliesNothingWhateverTheDataSourcesProtocol) {
  std::string port;
  KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
  test::ScopedRegistry registry;
  test::TempDir dir;
  std::string why;
  std::unique_ptr<test::TestDatabase> db = test::TestDatabase::Create(test::DbKind::kPostgres, &why);
  ASSERT_TRUE(db) << why;
  db->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, VOREPL_ID INTEGER, "
              "VOREPL_UPD TIMESTAMP)");
  db->Execute("INSERT INTO items VALUES (9, 'kept', 902, '2024-03-01 10:00:00')");
  const std::string name = *db->Scalar("SELECT current_database()");
  uint32_t sequence = 0;
  for (const char* protocol : {"7.4-1", "7.4-2"}) {
    SCOPED_TRACE(protocol);
    // The last character of the protocol, 1 or 2, keeps the two data source names apart.
    const std::string dsn = std::string("kestrum_own_protocol_") + protocol[4];
    test::OdbcConfig::Get().AddDataSource(dsn, {{"Driver", "PostgreSQL Unicode"}, {"Servername", "127.0.0.1"},
                                                {"Port", port}, {"Database", name}, {"Protocol", protocol}});
    test::ReplNode node(0, CDBLinkInfo(dsn, "postgres", ""), "07", dir.path());
    node.Select("ITEMS");
    const std::string path = dir.File("f" + std::to_string(++sequence) + ".dat");
    {
      // The writer lives in a block of its own, so it is closed and gone before the import reads
      // the file.
      auto writer = ExchangeFileWriter::Create(path);
      ASSERT_TRUE(writer.ok());
      ASSERT_TRUE((*writer)->WriteHeader("02", sequence).ok());
      ASSERT_TRUE((*writer)->BeginSection("ITEMS", {{"K", 4}, {"NAME", 12}, {"VOREPL_ID", 4}, {"VOREPL_UPD", 93}},
                                          "2024-01-01 00:00:00")
                      .ok());
      CIdSet deleted;
      // 902 is the id of the kept row, so a deletion applied before the failure would show.
      deleted.Add(902);
      ASSERT_TRUE((*writer)->WriteDeletedIds(deleted).ok());
      for (int k = 1; k <= 300; ++k) {
        ASSERT_TRUE((*writer)->WriteValue(std::to_string(k)).ok());
        // The 249 rows before this one are valid; any of them left in the table would betray a
        // partly applied file.
        ASSERT_TRUE((k == 250 ? (*writer)->WriteNull() : (*writer)->WriteValue("n")).ok());
        // Ids run from 102 to 30002. Row 9 gets 902 and so has both the key and the id of the kept
        // row.
        ASSERT_TRUE((*writer)->WriteValue(std::to_string(k * 100 + 2)).ok());
        ASSERT_TRUE((*writer)->WriteValue("2024-03-01 10:00:00").ok());
      }
      ASSERT_TRUE((*writer)->EndSection().ok());
      ASSERT_TRUE((*writer)->Close().ok());
    }
    EXPECT_THROW(node.Import(path), CvoDBExp);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM items"), "1");
    // The count alone could not tell the kept row from the file's row 9, whose name is "n".
    EXPECT_EQ(db->Scalar("SELECT name FROM items WHERE VOREPL_ID = 902"), "kept");
    test::OdbcConfig::Get().RemoveDataSource(dsn);
  }
}

}  // namespace
}  // namespace kestrum
