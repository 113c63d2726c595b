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

class OdbcReplTableTest : public test::EachDatabase {
 protected:
  void SetUp() override {
    EachDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(100), VOREPL_ID INTEGER, "
                 "VOREPL_UPD TIMESTAMP)");
    node_ = std::make_unique<ReplNode>(db(), "07", dir_.path());
    node_->Select("ITEMS");
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<ReplNode> node_;
};
KESTRUM_ON_EACH_DATABASE(OdbcReplTableTest);

TEST_P(OdbcReplTableTest, ATableWithoutKeyGetsIdsByRowIdentifierOrIsRefusedByName) {
  db().Execute("CREATE TABLE nokey (a INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db().Execute("INSERT INTO nokey VALUES (1, 301, '2024-03-01 10:00:00')");
  node_->Select("NOKEY");
  // Every row has an id: no key is needed.
  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
  db().Execute("INSERT INTO nokey VALUES (2, NULL, '2024-03-01 10:00:00')");
  const int r = node_->Export(dir_.File("y.dat"));
  if (db().kind() == DbKind::kSqlite) {
    EXPECT_EQ(r, 0) << node_->LastError();
    EXPECT_EQ(db().Scalar("SELECT VOREPL_ID FROM nokey WHERE a = 2"), "107");
  } else {
    EXPECT_EQ(r, -1);
    EXPECT_NE(node_->LastError().find("nokey has no primary key"), std::string::npos) << node_->LastError();
  }
}

TEST_P(OdbcReplTableTest, EnumerateReadsTheColumnsOfATableFromItsOwnSchemaOnly) {
  if (db().kind() != DbKind::kPostgres) GTEST_SKIP() << "the SQLite driver has no schemas";
  // "a_b" read as a pattern also matches "axb"; both hold a table "t".
  db().Execute("CREATE SCHEMA a_b");
  db().Execute("CREATE SCHEMA axb");
  db().Execute("CREATE TABLE a_b.t (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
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
  for (int i = 0; i < t->columns().GetCount(); ++i) columns.push_back(t->columns().GetAt(i)->name());
  EXPECT_EQ(columns, (std::vector<std::string>{"K", "VOREPL_ID", "VOREPL_UPD"}));
}

TEST(OdbcConnection, AFailedConnectNamesSourceAndUserButNeverThePassword) {
  test::OdbcConfig::Get();
  COdbcConnection conn;
  try {
    (void)conn.Connect(CDBLinkInfo("kestrum_nowhere", "bob", "Pw-7-secret"));
    FAIL() << "connected";
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 1);
    EXPECT_EQ(e.Text().rfind("Unable to connect to kestrum_nowhere using username : bob", 0), 0u) << e.Text();
    EXPECT_EQ(e.Text().find("Pw-7-secret"), std::string::npos);
  }
}

}  // namespace
}  // namespace kestrum
