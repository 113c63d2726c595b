/*
 * Checks the catalog queries for tables and columns against live databases. The fixture creates
 * two tables and a view and connects; the tests then open a recordset on that connection and step
 * through it with MoveNext.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/odbc/odbc_columns_recordset.h"
#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_tables_recordset.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

class OdbcCatalogTest : public test::EachDatabase {
 protected:
  void SetUp() override {
    EachDatabase::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // "a_b" and "axb": a name read as a pattern would match both.
    db().Execute("CREATE TABLE a_b (id INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    db().Execute("CREATE TABLE axb (other VARCHAR(10))");
    db().Execute("CREATE VIEW v AS SELECT id FROM a_b");
    ASSERT_EQ(database_.Connect(db().dsn().c_str(), db().user().c_str(), db().password().c_str()), 1);
  }

  // Gives the columns as "NAME:type" in the order they are reported. Names are put in upper case
  // because PostgreSQL folds unquoted names to lower case while SQLite keeps them as written.
  std::vector<std::string> ColumnsOf(const char* table) {
    COdbcColumnsRecordset columns;
    EXPECT_EQ(columns.Open(database_, nullptr, table, nullptr), 1);
    std::vector<std::string> names;
    while (columns.MoveNext()) {
      std::string name = columns.ColumnName();
      std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      names.push_back(name + ":" + std::to_string(columns.DataType()));
    }
    return names;
  }

  COdbcDatabase database_;
};
KESTRUM_ON_EACH_DATABASE(OdbcCatalogTest);

TEST_P(OdbcCatalogTest, ListsBaseTablesOnly) {
  COdbcTablesRecordset tables;
  ASSERT_EQ(tables.Open(database_, nullptr, nullptr, "TABLE"), 1);
  std::vector<std::string> names;
  while (tables.MoveNext()) {
    EXPECT_EQ(tables.TableType(), "TABLE");
    names.push_back(tables.TableName());
  }
  // The order in which tables are reported is not part of the check.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a_b", "axb"}));
}

TEST_P(OdbcCatalogTest, ListsTheColumnsOfExactlyTheNamedTable) {
  EXPECT_EQ(ColumnsOf("a_b"), (std::vector<std::string>{"ID:4", "VOREPL_ID:4", "VOREPL_UPD:93"}));
  EXPECT_EQ(ColumnsOf("axb"), (std::vector<std::string>{"OTHER:12"}));
  // A table that does not exist still opens, with no rows, since ColumnsOf expects Open to return
  // 1.
  EXPECT_TRUE(ColumnsOf("missing").empty());
}

TEST_P(OdbcCatalogTest, OpeningOnAClosedDatabaseThrows) {
  database_.Disconnect();
  COdbcTablesRecordset tables;
  EXPECT_THROW(tables.Open(database_, nullptr, nullptr, "TABLE"), CSQLException);
}

}  // namespace
}  // namespace kestrum
