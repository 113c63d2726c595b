/*
 * Checks connecting through ODBC, the reasons given when that fails, and how transactions behave
 * under the PostgreSQL driver's Protocol item. Tests that need a PostgreSQL server take its port
 * from the environment and register a data source for it before connecting. The last test covers
 * the masking of secrets in texts and needs no server.
 */
#include "data/odbc/odbc_database.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/odbc/odbc_diagnostic.h"
#include "data/odbc/odbc_statement.h"
#include "support/odbc_config.h"
#include "support/services.h"

namespace kestrum {
namespace {

TEST(OdbcDatabase, AnUnknownDataSourceIsRefusedWithTheDriverManagersReason) {
  test::OdbcConfig::Get();
  COdbcDatabase database;
  EXPECT_EQ(database.Connect("kestrum_no_such_source", "someone", "pw"), 0);
  EXPECT_FALSE(database.IsConnected());
  EXPECT_NE(database.ConnectError().find("not found"), std::string::npos) << database.ConnectError();
  database.Disconnect();  // harmless when not connected
}

// The error text has to carry the server's reason, recognised by the database's name, but not the
// password that was passed to Connect.
TEST(OdbcDatabase, AMissingServerDatabaseIsRefusedWithTheServersReason) {
  std::string port;
  KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
  test::OdbcConfig::Get().AddDataSource("kestrum_missing_db", {{"Driver", "PostgreSQL Unicode"},
                                                               {"Servername", "127.0.0.1"},
                                                               {"Port", port},
                                                               {"Database", "kestrum_missing_db"}});
  COdbcDatabase database;
  EXPECT_EQ(database.Connect("kestrum_missing_db", "postgres", "Secret-Pw-9"), 0);
  EXPECT_NE(database.ConnectError().find("kestrum_missing_db"), std::string::npos) << database.ConnectError();
  EXPECT_EQ(database.ConnectError().find("Secret-Pw-9"), std::string::npos);
}

// Data source `name` on the test server's own database, with `protocol` as
// its Protocol item unless empty.
void AddPostgresSource(const std::string& name, const std::string& port, const std::string& protocol) {
  std::map<std::string, std::string> items = {
      {"Driver", "PostgreSQL Unicode"}, {"Servername", "127.0.0.1"}, {"Port", port}, {"Database", "postgres"}};
  // Without an entry the driver's data source has no Protocol item at all, which is a different
  // case from one set to "7.4-0".
  if (!protocol.empty()) items["Protocol"] = protocol;
  test::OdbcConfig::Get().AddDataSource(name, items);
}

// Inside our transactions the PostgreSQL driver is told to wrap no
// statement in a savepoint of its own, unless the data source has a
// Protocol item: that one is the user's and is kept. Seen from outside: a
// failed statement leaves the transaction failed (our setting), or undone
// up to that statement (7.4-2) or whole (7.4-1).
TEST(OdbcDatabase, ThePostgresDriverKeepsTheDataSourcesOwnProtocol) {
  std::string port;
  KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port);
  struct Case {
    const char* protocol;
    bool savepointsHold;
    bool runsOnAfterAFailure;
    const char* rowsKept;
  };
  // With the first two, the failed INSERT blocks the transaction and nothing is kept. With 7.4-1
  // the first row is undone as well, but statements run again, so the count is 0. With 7.4-2 only
  // the failed INSERT is undone and the first row stays, so it is 1.
  const Case cases[] = {
      {"", true, false, "0"},
      {"7.4-0", true, false, "0"},
      {"7.4-1", false, true, "0"},
      {"7.4-2", false, true, "1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    const std::string dsn = "kestrum_protocol_" + std::to_string(++n);
    AddPostgresSource(dsn, port, c.protocol);
    COdbcDatabase database;
    ASSERT_EQ(database.Connect(dsn.c_str(), "postgres", ""), 1) << database.ConnectError();
    EXPECT_EQ(database.SavepointsHold(), c.savepointsHold);
    COdbcStatement st;
    st.Attach(&database, false);
    ASSERT_EQ(st.ExecDirect("DROP TABLE IF EXISTS kestrum_protocol", COdbcStatement::kDriverDefault), 1);
    ASSERT_EQ(st.ExecDirect("CREATE TABLE kestrum_protocol (a INTEGER PRIMARY KEY)", COdbcStatement::kDriverDefault), 1);
    // The table is created before this, under auto-commit, so undoing the transaction does not
    // remove it.
    ASSERT_EQ(database.SetAutoCommit(false), 1);
    EXPECT_EQ(st.ExecDirect("INSERT INTO kestrum_protocol VALUES (1)", COdbcStatement::kDriverDefault), 1);
    // The same primary key a second time makes this statement fail.
    EXPECT_EQ(st.ExecDirect("INSERT INTO kestrum_protocol VALUES (1)", COdbcStatement::kDriverDefault), 0);
    EXPECT_EQ(st.ExecDirect("SELECT 1", COdbcStatement::kDriverDefault), c.runsOnAfterAFailure ? 1 : 0);
    // PostgreSQL answers the commit of a failed transaction by rolling it back. The Rollback after
    // it ends whatever may still be open, so that the count below is read outside the tested
    // transaction.
    database.Commit();
    database.Rollback();
    database.SetAutoCommit(true);
    ASSERT_EQ(st.ExecDirect("SELECT COUNT(*) FROM kestrum_protocol", COdbcStatement::kDriverDefault), 1);
    ASSERT_EQ(st.Fetch(true), 1);
    EXPECT_STREQ(st.GetValue(0), c.rowsKept);
    st.ExecDirect("DROP TABLE kestrum_protocol", COdbcStatement::kDriverDefault);
    test::OdbcConfig::Get().RemoveDataSource(dsn);
  }
}

TEST(OdbcDiagnostic, MaskSecretHidesEveryOccurrence) {
  struct Case { const char* text; const char* secret; const char* want; };
  // The mask has eight characters whatever the secret's length, so two occurrences give sixteen.
  // An empty secret changes nothing. In the last case the mask contains the secret itself, so the
  // search has to go on behind the inserted mask; starting over at its beginning would find the
  // secret again without end.
  const Case cases[] = {
      {"login as bob with pw1 failed", "pw1", "login as bob with ******** failed"},
      {"pw1pw1", "pw1", "****************"},
      {"no secret here", "", "no secret here"},
      {"a*b", "*", "a********b"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecret(c.text, c.secret), c.want) << c.text;
}

}  // namespace
}  // namespace kestrum
