#include "data/odbc/odbc_database.h"

#include <gtest/gtest.h>

#include "data/odbc/odbc_diagnostic.h"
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

TEST(OdbcDiagnostic, MaskSecretHidesEveryOccurrence) {
  struct Case { const char* text; const char* secret; const char* want; };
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
