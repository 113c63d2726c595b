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
using test::DbValue;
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

  void AddItem(int k, const std::string& id, const std::string& upd = "2024-03-01 10:00:00") {
    db().Execute("INSERT INTO items VALUES (" + std::to_string(k) + ", 'n" + std::to_string(k) + "', " + id + ", '" +
                 upd + "')");
  }

  std::set<std::string> Ids() {
    std::set<std::string> ids;
    for (const test::DbRow& r : db().Query("SELECT VOREPL_ID FROM items")) ids.insert(r[0] ? *r[0] : "NULL");
    return ids;
  }

  // A file from sender `sender` holding the section of ITEMS with `columns`
  // and `rows` (each value nullopt for NULL) and `deleted` ids.
  std::string CraftFile(const std::string& sender, const std::vector<ExchangeColumn>& columns,
                        const std::vector<std::vector<DbValue>>& rows, std::vector<int> deleted = {},
                        uint32_t sequence = 1) {
    const std::string path = dir_.File("crafted" + std::to_string(++crafted_) + ".dat");
    auto writer = ExchangeFileWriter::Create(path);
    EXPECT_TRUE(writer.ok());
    EXPECT_TRUE((*writer)->WriteHeader(sender, sequence).ok());
    EXPECT_TRUE((*writer)->BeginSection("ITEMS", columns, "2024-01-01 00:00:00").ok());
    CIdSet ids;
    for (int id : deleted) ids.Add(id);
    EXPECT_TRUE((*writer)->WriteDeletedIds(ids).ok());
    for (const auto& row : rows)
      for (const DbValue& v : row) EXPECT_TRUE((v ? (*writer)->WriteValue(*v) : (*writer)->WriteNull()).ok());
    EXPECT_TRUE((*writer)->EndSection().ok());
    EXPECT_TRUE((*writer)->Close().ok());
    return path;
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<ReplNode> node_;
  int crafted_ = 0;
};
KESTRUM_ON_EACH_DATABASE(OdbcReplTableTest);

const std::vector<ExchangeColumn> kItemColumns = {{"K", 4}, {"NAME", 12}, {"VOREPL_ID", 4}, {"VOREPL_UPD", 93}};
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
