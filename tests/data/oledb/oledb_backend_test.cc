// Database type 2 against the test's PostgreSQL server: connecting, the
// data-link picker, names, the value layout of every type, and the
// refusals of the export.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/exchange_file_reader.h"
#include "data/oledb/data_link.h"
#include "data/oledb/oledb_connection.h"
#include "data/replication/node_kinds.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::ReplNode;
using test::TestDatabase;

// Gives each test a PostgreSQL database, the initialization string that reaches it, and a
// directory for exchange files. Connections and nodes are locals of the test bodies, so they are
// gone before these members are destroyed.
class OleDbBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KESTRUM_REQUIRE_SERVICE("KESTRUM_TEST_PG_PORT", port_);
    std::string why;
    db_ = TestDatabase::Create(test::DbKind::kPostgres, &why);
    // A fatal failure here ends SetUp and keeps the test body from running; the next line and db()
    // both dereference the pointer.
    ASSERT_TRUE(db_) << why;
    init_ = test::OleDbInitStringOf(*db_);
  }

  TestDatabase& db() { return *db_; }
  // The 2 selects the OLE DB backend. User and password stay empty because init_ alone is enough
  // to connect.
  ReplNode Node(const std::string& id) { return ReplNode(2, CDBLinkInfo(init_, "", ""), id, dir_.path()); }

  std::string port_;
  std::unique_ptr<TestDatabase> db_;
  std::string init_;
  test::ScopedRegistry registry_;
  test::TempDir dir_;
};

TEST_F(OleDbBackendTest, AFailedConnectIsCode1AndNamesTheDataSourceWithoutAnyPassword) {
  struct Case {
    std::string text;
    std::string linkPassword;
    const char* reason;
  };
  // The first two texts are well formed and fail only on connecting; the last two are refused for
  // what they say. The password sits in the string in some cases and comes separately in another,
  // and must stay out of the message either way.
  const Case cases[] = {
      {"Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Password=secret", "", "Port=1"},
      {"Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + port_ + ";Initial Catalog=nosuchdb;User ID=postgres",
       "secret", "nosuchdb"},
      {"Provider=MSDASQL;Password=secret", "", "PostgreSQL only"},
      {"Provider=PostgreSQL;Pwd=secret", "", "unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    COleDbConnection conn;
    try {
      (void)conn.Connect(CDBLinkInfo(c.text, "user", c.linkPassword));
      // FAIL records the failure and returns from the test without throwing, so the handler below
      // sees only what Connect threw.
      FAIL() << "connected";
    } catch (const CvoDBExp& e) {
      EXPECT_EQ(e.Code(), 1);
      EXPECT_NE(e.Text().find("Unable to connect"), std::string::npos) << e.Text();
      EXPECT_NE(e.Text().find(c.reason), std::string::npos) << e.Text();
      EXPECT_EQ(e.Text().find("secret"), std::string::npos) << e.Text();
    }
    // A Connect that threw must leave the object reporting no connection.
    EXPECT_FALSE(conn.IsConnected());
  }
  COleDbConnection good;
  // The counterpart of the failures above: success is reported by a return of 0, failure by the
  // exception.
  EXPECT_EQ(good.Connect(CDBLinkInfo(init_, "", "")), 0);
  EXPECT_TRUE(good.IsConnected());
}

TEST_F(OleDbBackendTest, ThePickerHandsBackTheStringWithoutThePasswordOrLeavesTheBufferAlone) {
  const std::string before = "Provider=PostgreSQL;Data Source=old";
  struct Case {
    const char* what;
    // Plays the part of the dialog: it edits the link in place and returns true for a choice,
    // false for a cancel.
    DataLinkPrompt prompt;
    int result;
    const char* message;
  };
  const std::string port = port_;
  const std::string database = db().dsn();
  // The port and database name are captured by value, and each case that needs this lambda holds
  // its own copy.
  auto fill = [port, database](OleDbDataLink* link) {
    link->server = "127.0.0.1";
    link->port = port;
    link->database = database;
    link->user = "postgres";
    // Pasted unquoted into the string, this password would add a second Data Source.
    link->password = "pw;Data Source=evil";
  };
  // "too long" exceeds the limit by the database name alone, 250 characters before any key is
  // added. "unreachable" is a valid string that only the server can refuse, so the picker has to
  // try the connection before it reports success.
  const Case cases[] = {
      {"cancelled", [](OleDbDataLink*) { return false; }, 1, "Unable to connect to data source"},
      {"too long",
       [fill](OleDbDataLink* link) {
         fill(link);
         link->database = std::string(250, 'd');
         return true;
       },
       1, "at most 254"},
      {"unreachable",
       [fill](OleDbDataLink* link) {
         fill(link);
         link->database = "nosuchdb";
         return true;
       },
       1, "nosuchdb"},
      {"chosen",
       [fill](OleDbDataLink* link) {
         fill(link);
         return true;
       },
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string buffer = before;
    std::string password = "kept";
    std::string message;
    COleDbConnection conn;
    EXPECT_EQ(conn.BuildConnectionString(&buffer, &password, c.prompt, &message), c.result);
    // Holds for the chosen case too: the picker's trial connection is not kept open in this
    // object.
    EXPECT_FALSE(conn.IsConnected());
    if (c.result != 0) {
      EXPECT_EQ(buffer, before);
      EXPECT_EQ(password, "kept");
      // rfind with position 0 can match only at the very start, so this checks the message's
      // prefix.
      EXPECT_EQ(message.rfind("Unable to connect to data source", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(message.find("evil"), std::string::npos) << message;
      continue;
    }
    // Compared whole, so the order of the items is fixed as well and a password item in any place
    // would fail.
    EXPECT_EQ(buffer, "Provider=PostgreSQL;Data Source=127.0.0.1;Port=" + port_ + ";Initial Catalog=" + database +
                          ";User ID=postgres");
    EXPECT_EQ(password, "pw;Data Source=evil");
    // What the picker returns connects, with the password handed separately.
    COleDbConnection again;
    EXPECT_EQ(again.Connect(CDBLinkInfo(buffer, "", password)), 0);
  }
  // The dialog starts from the link as it is.
  OleDbDataLink seen;
  std::string buffer = "Provider=PostgreSQL;Data Source=somewhere;Port=6000;Password=inner";
  std::string password;
  std::string message;
  COleDbConnection conn;
  EXPECT_EQ(conn.BuildConnectionString(&buffer, &password,
                                       [&seen](OleDbDataLink* link) {
                                         seen = *link;
                                         return false;
                                       },
                                       &message),
            1);
  EXPECT_EQ(seen.server, "somewhere");
  EXPECT_EQ(seen.port, "6000");
  // The separate password is empty here, so this one was taken out of the string.
  EXPECT_EQ(seen.password, "inner");
}

TEST_F(OleDbBackendTest, NamesResolveInTheTablesOwnSchemaExactSpellingFirstAmbiguityRefused) {
  // A same-named table of a schema off the search path adds no column.
  db().Execute("CREATE SCHEMA other");
  db().Execute("CREATE TABLE other.items (k INTEGER, extra TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  // PostgreSQL folds unquoted names to lower case, so only the quotes keep this mixed spelling,
  // and they are what makes dup and "DUP" below two tables.
  db().Execute("CREATE TABLE \"Items\" (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db().Execute("INSERT INTO \"Items\" VALUES (1, NULL, '2024-03-01 10:00:00')");
  db().Execute("CREATE TABLE dup (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  db().Execute("CREATE TABLE \"DUP\" (k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
  ReplNode node = Node("01");
  ASSERT_EQ(node.Enumerate(), 0) << node.LastError();
  std::vector<std::string> names;
  for (int i = 0; i < node.tables().GetCount(); ++i) names.push_back(node.tables().GetName(i));
  // Listed names are in upper case, and the two tables that differ only in case share one entry.
  EXPECT_EQ(names, (std::vector<std::string>{"DUP", "ITEMS"}));
  // Must follow Enumerate, which fills the list that the selection is made in.
  for (int i = 0; i < node.tables().GetCount(); ++i)
    node.tables().SetSelected(i, node.tables().GetName(i) == "ITEMS");
  ASSERT_EQ(node.Export(dir_.File("a.dat")), 0) << node.LastError();
  auto file = ExchangeFileReader::Open(dir_.File("a.dat"));
  ASSERT_TRUE(file.ok());
  std::vector<std::string> columns;
  for (const ExchangeColumn& c : (*file)->FindSection("ITEMS")->columns()) columns.push_back(c.name);
  // Looking columns up by table name alone would bring in EXTRA from other.items.
  EXPECT_EQ(columns, (std::vector<std::string>{"K", "VOREPL_ID", "VOREPL_UPD"}));
  // The export filled in the NULL id: row number 1 times 100 plus database number 1 gives 101.
  EXPECT_EQ(db().Scalar("SELECT VOREPL_ID FROM \"Items\""), "101");

  // "dup" is spelled exactly; "Dup" matches two tables.
  ReplNode exact = Node("01");
  exact.Select("dup");
  EXPECT_EQ(exact.Export(dir_.File("b.dat")), 0) << exact.LastError();
  ReplNode ambiguous = Node("01");
  ambiguous.Select("Dup");
  // Neither table is spelled "Dup", so the export returns -1 rather than pick one of them.
  EXPECT_EQ(ambiguous.Export(dir_.File("c.dat")), -1);
  EXPECT_NE(ambiguous.LastError().find("differ only in the case"), std::string::npos) << ambiguous.LastError();
}

}  // namespace
}  // namespace kestrum
