/*
 * Checks how a table name given in any case is matched to the database's catalogue, and which
 * columns then identify a row. Each test creates tables through db(), then resolves a name over
 * the fixture's own connection. The resolved table supplies quoted names for building SQL and is
 * what FindRowKey works from. Expectations split by database kind where SQLite and PostgreSQL
 * treat names or row identifiers differently.
 */
#include "data/odbc/odbc_table_info.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/odbc/odbc_database.h"
#include "data/odbc/odbc_row_key.h"
#include "data/odbc/odbc_statement.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::DbKind;

class OdbcTableInfoTest : public test::EachDatabase {
 protected:
  void SetUp() override {
    EachDatabase::SetUp();
    // The base SetUp may have skipped or failed, and returning from it does not stop this
    // function.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(database_.Connect(db().dsn().c_str(), db().user().c_str(), db().password().c_str()), 1);
  }
  COdbcDatabase database_;
};
KESTRUM_ON_EACH_DATABASE(OdbcTableInfoTest);

TEST_P(OdbcTableInfoTest, ResolvesNamesInAnyCaseToTheCataloguesSpelling) {
  db().Execute("CREATE TABLE \"Orders\" (\"Id\" INTEGER, \"Note\" VARCHAR(10))");
  Result<OdbcTableInfo> t = OdbcTableInfo::Resolve(database_, "ORDERS");
  ASSERT_TRUE(t.ok()) << t.status().message();
  EXPECT_EQ(t->name(), "Orders");
  // Lookups ignore case and give a position counted from 0, while SqlColumn returns the
  // catalogue's spelling in quotes. An unknown column gives -1 or an empty string.
  EXPECT_EQ(t->FindColumn("NOTE"), 1);
  EXPECT_EQ(t->SqlColumn("id"), "\"Id\"");
  EXPECT_EQ(t->FindColumn("MISSING"), -1);
  EXPECT_EQ(t->SqlColumn("MISSING"), "");
}

TEST_P(OdbcTableInfoTest, HostileNamesAreQuotedAndWork) {
  // Names that would end or rewrite a statement if pasted unquoted.
  const std::string table = "t\"; DROP TABLE keep; --";
  const std::string column = "c\" = 1; --";
  db().Execute("CREATE TABLE keep (x INTEGER)");
  // Inside a quoted identifier a doubled quote stands for one, so this table's real name contains
  // a single quote followed by the DROP text.
  db().Execute("CREATE TABLE \"t\"\"; DROP TABLE keep; --\" (\"c\"\" = 1; --\" INTEGER)");
  db().Execute("INSERT INTO \"t\"\"; DROP TABLE keep; --\" VALUES (5)");
  Result<OdbcTableInfo> t = OdbcTableInfo::Resolve(database_, "T\"; DROP TABLE KEEP; --");
  ASSERT_TRUE(t.ok()) << t.status().message();
  COdbcStatement st;
  st.Attach(&database_, true);
  // SqlColumn and sql_name return names already quoted, so they are joined into the statement as
  // they are.
  ASSERT_EQ(st.ExecDirect("SELECT " + t->SqlColumn("C\" = 1; --") + " FROM " + t->sql_name(),
                          COdbcStatement::kDriverDefault), 1);
  ASSERT_EQ(st.Fetch(true), 1);
  EXPECT_STREQ(st.GetValue(0), "5");
  // The query succeeds only if keep still exists; had the name run as SQL, the table would be
  // gone.
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM keep"), "0");
}

TEST_P(OdbcTableInfoTest, AMissingTableIsNamedInTheError) {
  Result<OdbcTableInfo> t = OdbcTableInfo::Resolve(database_, "NOWHERE");
  ASSERT_FALSE(t.ok());
  EXPECT_NE(t.status().message().find("NOWHERE"), std::string::npos);
}

TEST_P(OdbcTableInfoTest, NamesThatDifferOnlyInCasePreferTheExactOne) {
  if (db().kind() == DbKind::kSqlite) GTEST_SKIP() << "SQLite's names ignore case: it cannot hold both";
  // PostgreSQL folds an unquoted name to lower case, so this creates foo beside the quoted FOO.
  db().Execute("CREATE TABLE foo (a INTEGER)");
  db().Execute("CREATE TABLE \"FOO\" (b INTEGER)");
  Result<OdbcTableInfo> exact = OdbcTableInfo::Resolve(database_, "FOO");
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->columns().at(0).name, "b");
  // "Foo" matches both tables without case and neither exactly, so Resolve reports an error
  // instead of choosing one.
  Result<OdbcTableInfo> neither = OdbcTableInfo::Resolve(database_, "Foo");
  ASSERT_FALSE(neither.ok());
  EXPECT_NE(neither.status().message().find("differ only in the case"), std::string::npos);
}

TEST_P(OdbcTableInfoTest, RowKeyIsThePrimaryKey) {
  // The key names b before a, the reverse of the table's order, and leaves out c, which must not
  // appear in the result.
  db().Execute("CREATE TABLE t (a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER, PRIMARY KEY (b, a))");
  Result<OdbcTableInfo> t = OdbcTableInfo::Resolve(database_, "T");
  ASSERT_TRUE(t.ok());
  Result<std::vector<std::string>> key = FindRowKey(database_, *t);
  ASSERT_TRUE(key.ok()) << key.status().message();
  std::sort(key->begin(), key->end());  // the SQLite driver gives table order
  EXPECT_EQ(*key, (std::vector<std::string>{"a", "b"}));
}

TEST_P(OdbcTableInfoTest, WithoutPrimaryKeyTheDriversRowIdentifierOrAnError) {
  db().Execute("CREATE TABLE nokey (a INTEGER)");
  Result<OdbcTableInfo> t = OdbcTableInfo::Resolve(database_, "NOKEY");
  ASSERT_TRUE(t.ok());
  Result<std::vector<std::string>> key = FindRowKey(database_, *t);
  if (db().kind() == DbKind::kSqlite) {
    ASSERT_TRUE(key.ok()) << key.status().message();
    // A SQLite table like this one has a hidden row number, and _ROWID_ is one of its names.
    EXPECT_EQ(*key, (std::vector<std::string>{"_ROWID_"}));
  } else {
    ASSERT_FALSE(key.ok());
    // The message uses the catalogue's spelling, nokey, although the table was asked for as NOKEY.
    EXPECT_NE(key.status().message().find("nokey has no primary key"), std::string::npos) << key.status().message();
  }
}

}  // namespace
}  // namespace kestrum
