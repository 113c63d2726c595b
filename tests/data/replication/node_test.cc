// Export and import on one node of every kind: giving ids, the since-time,
// refused database ids and files, and what a failed export leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <libpq-fe.h>

#include "data/exchange_file_reader.h"
#include "data/exchange_file_writer.h"
#include "data/id_index_reader.h"
#include "data/repl_table.h"
#include "data/replication/node_kinds.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "platform/registry_key.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using DbValue = test::NodeValue;
using test::ReplNode;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

class NodeTest : public test::EachNode {
 protected:
  void SetUp() override {
    EachNode::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(100), VOREPL_ID INTEGER, "
                 "VOREPL_UPD " + db().TimestampType() + ")");
    node_ = std::make_unique<ReplNode>(db(), kind().database_type, "07", dir_.path());
    node_->Select("ITEMS");
  }

  void AddItem(int k, const std::string& id, const std::string& upd = "2024-03-01 10:00:00") {
    db().Execute("INSERT INTO items VALUES (" + std::to_string(k) + ", 'n" + std::to_string(k) + "', " + id + ", '" +
                 upd + "')");
  }

  std::set<std::string> Ids() {
    std::set<std::string> ids;
    for (const test::NodeRow& r : db().Query("SELECT VOREPL_ID FROM items")) ids.insert(r[0] ? *r[0] : "NULL");
    return ids;
  }

  // A file from sender `sender` holding the section of ITEMS with `columns`
  // and `rows` (each value nullopt for NULL) and `deleted` ids.
  std::string CraftFile(const std::string& sender, const std::vector<ExchangeColumn>& columns,
                        const std::vector<std::vector<DbValue>>& rows, std::vector<int> deleted = {},
                        uint32_t sequence = 1) {
    const std::string path = dir_.File("crafted" + std::to_string(++crafted_) + ".dat");
    std::vector<ExchangeColumn> ownColumns = columns;
    std::vector<std::vector<DbValue>> ownRows = rows;
    if (kind().own_file) kind().own_file(&ownColumns, &ownRows);
    auto writer = ExchangeFileWriter::Create(path);
    EXPECT_TRUE(writer.ok());
    EXPECT_TRUE((*writer)->WriteHeader(sender, sequence).ok());
    EXPECT_TRUE((*writer)->BeginSection("ITEMS", ownColumns, "2024-01-01 00:00:00").ok());
    CIdSet ids;
    for (int id : deleted) ids.Add(id);
    EXPECT_TRUE((*writer)->WriteDeletedIds(ids).ok());
    for (const auto& row : ownRows)
      for (const DbValue& v : row) EXPECT_TRUE((v ? (*writer)->WriteValue(*v) : (*writer)->WriteNull()).ok());
    EXPECT_TRUE((*writer)->EndSection().ok());
    EXPECT_TRUE((*writer)->Close().ok());
    return path;
  }

  // `iso` ("YYYY-MM-DD HH:MM:SS") as this kind's files carry a VOREPL_UPD.
  std::string Time(const std::string& iso) const { return kind().time_text(iso); }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<ReplNode> node_;
  int crafted_ = 0;
};
KESTRUM_ON_EACH_NODE(NodeTest);

const std::vector<ExchangeColumn> kItemColumns = {{"K", 4}, {"NAME", 12}, {"VOREPL_ID", 4}, {"VOREPL_UPD", 93}};
TEST_P(NodeTest, RowsWithoutIdGetTheNextIdsOfTheTablesCounter) {
  AddItem(1, "NULL");
  AddItem(2, "0");
  AddItem(3, "5502");  // another database's id
  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
  EXPECT_EQ(Ids(), (std::set<std::string>{"107", "207", "5502"}));
  EXPECT_EQ(node_->Counter("ITEMS"), 2);
  // The new ids are current ids of this export: they enter its id index.
  auto index = IdIndexReader::Open(node_->id_index_path() + "_");
  ASSERT_TRUE(index.ok()) << index.status().message();
  CIdSet ids;
  ASSERT_TRUE((*index)->ReadTable("ITEMS", &ids));
  EXPECT_EQ(ids.Total(), 3);

  // Nothing lacks an id now: the counter stays.
  ASSERT_EQ(node_->Export(dir_.File("y.dat")), 0);
  EXPECT_EQ(node_->Counter("ITEMS"), 2);
}

// Ids are given many rows at a time: at every edge of a batch (of the
// back-end's size) the rows without id take the counter's block, each id
// once, a row of another database keeps its id, and keys of two columns
// or of texts that need quoting find their rows as one of one does. (Which
// row takes which id of the block follows the order the database reads
// the rows in, which a large PostgreSQL table does not keep.)
TEST_P(NodeTest, RowsWithoutIdTakeTheCountersBlockAcrossBatchEdges) {
  db().Execute("CREATE TABLE pairs (a INTEGER NOT NULL, b VARCHAR(10) NOT NULL, VOREPL_ID INTEGER, VOREPL_UPD " +
               db().TimestampType() + ", PRIMARY KEY (a, b))");
  db().Execute("CREATE TABLE words (w VARCHAR(40) NOT NULL PRIMARY KEY, k INTEGER, VOREPL_ID INTEGER, VOREPL_UPD " +
               db().TimestampType() + ")");
  struct Case {
    const char* table;
    int rows;
  };
  const int batch = static_cast<int>(node_->IdBatchRows());
  ASSERT_GE(batch, 1);
  const Case cases[] = {{"items", 0},         {"items", 1},         {"items", batch},
                        {"items", batch + 1}, {"items", 2 * batch + 50}, {"pairs", batch + 1},
                        {"words", batch + 1}};
  node_->Select("PAIRS");
  node_->Select("WORDS");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.rows));
    const std::string table = c.table;
    std::string counter = table;
    for (char& ch : counter) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    db().Execute("DELETE FROM " + table);
    node_->SetCounter(counter, 0);
    std::string values;
    for (int k = 1; k <= c.rows + 1; ++k) {
      // The last row already has an id of database 02.
      const std::string id = k == c.rows + 1 ? "9902" : "NULL";
      const std::string n = std::to_string(k);
      // Quotes, a backslash, braces, a comma and a blank: what an array
      // or a list of values must escape; "NULL" is a text like another.
      const std::string row = table == "items"   ? n + ", 'n" + n + "'"
                              : table == "pairs" ? n + ", 'b" + n + "'"
                                                 : "'" + (k == 1 ? "NULL" : "a \"b\" \\ {c, ''d''} " + n) +
                                                       "', " + n;
      values += (k > 1 ? ", (" : "(") + row + ", " + id + ", '2024-03-01 10:00:00')";
    }
    db().Execute("INSERT INTO " + table + " VALUES " + values);
    ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
    const std::string key = table == "pairs" ? "a" : "k";
    std::vector<int> given;
    std::vector<std::string> wrong;
    for (const test::NodeRow& r : db().Query("SELECT " + key + ", VOREPL_ID FROM " + table)) {
      if (std::stoi(*r[0]) == c.rows + 1) {
        if (!r[1] || *r[1] != "9902") wrong.push_back(*r[0] + " has " + (r[1] ? *r[1] : "NULL"));
      } else if (!r[1]) {
        wrong.push_back(*r[0] + " has none");
      } else {
        given.push_back(std::stoi(*r[1]));
      }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " rows with a wrong id, the first: " << wrong.front();
    std::sort(given.begin(), given.end());
    std::vector<int> block;
    for (int n = 1; n <= c.rows; ++n) block.push_back(n * 100 + 7);
    EXPECT_TRUE(given == block) << given.size() << " ids given to " << c.rows << " rows";
    // The export, read in pieces on some back-ends, carries every row once.
    auto file = ExchangeFileReader::Open(dir_.File("x.dat"));
    ASSERT_TRUE(file.ok()) << file.status().message();
    const ExchangeSection* section = (*file)->FindSection(counter);
    ASSERT_NE(section, nullptr);
    std::set<std::string> keys;
    std::vector<ExchangeValue> row;
    ExchangeRowCursor rows = section->Rows();
    int64_t count = 0;
    while (rows.Next(&row)) {
      ++count;
      if (row[0]) keys.insert(std::string(*row[0]));
    }
    EXPECT_EQ(count, c.rows + 1);
    EXPECT_EQ(keys.size(), static_cast<size_t>(c.rows + 1));
    EXPECT_EQ(node_->Counter(counter), c.rows);
  }
}

// A row refused in the middle of a batch after others were given ids: the
// error names that row and the id it was to take, and no row keeps an id
// given before it. (Where the back-end first tries every row in one
// statement, that statement fails too, and its block of ids stays unused.)
TEST_P(NodeTest, ARowRefusedWhileIdsAreGivenIsNamedAndNoRowKeepsANewId) {
  // The check refuses an id to one row only: a row in the second batch.
  const int batch = static_cast<int>(node_->IdBatchRows());
  const int rows = batch + 150;
  const int refused = batch + 50;
  db().Execute("CREATE TABLE checked (k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD " + db().TimestampType() +
               ", CHECK (VOREPL_ID IS NULL OR k <> " + std::to_string(refused) + "))");
  std::string values;
  for (int k = 1; k <= rows; ++k)
    values += (k > 1 ? ", (" : "(") + std::to_string(k) + ", NULL, '2024-03-01 10:00:00')";
  db().Execute("INSERT INTO checked VALUES " + values);
  node_->Select("CHECKED");
  try {
    (void)node_->Export(dir_.File("x.dat"));
    FAIL() << "no error";
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_NE(e.Text().find("CHECKED"), std::string::npos) << e.Text();
    // The row's key as the back-end found it: its key column, or its row
    // address on a back-end that finds rows by address.
    const size_t key = e.Text().find("key (");
    ASSERT_NE(key, std::string::npos) << e.Text();
    EXPECT_NE(e.Text().find(std::to_string(refused), key), std::string::npos) << e.Text();
    // Its place in the last block the counter gave.
    const int last = node_->Counter("CHECKED");
    EXPECT_NE(e.Text().find(std::to_string((last - rows + refused) * 100 + 7)), std::string::npos) << e.Text();
  }
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM checked WHERE VOREPL_ID IS NOT NULL"), "0");
  EXPECT_FALSE(Exists(dir_.File("x.dat")));
}

// What PostgreSQL alone has: inheritance, triggers, a second session.
class PostgresNodeTest : public NodeTest {
 protected:
  bool Odbc() const { return GetParam() == "OdbcPostgreSQL"; }

  // Notes the text of every statement that updates `table` in `updates`.
  void NoteUpdates(const std::string& table) {
    db().Execute("CREATE TABLE IF NOT EXISTS updates (query TEXT)");
    db().Execute("CREATE OR REPLACE FUNCTION note_update() RETURNS trigger LANGUAGE plpgsql AS "
                 "$$ BEGIN INSERT INTO updates VALUES (current_query()); RETURN NULL; END $$");
    db().Execute("CREATE TRIGGER noted AFTER UPDATE ON " + table +
                 " FOR EACH STATEMENT EXECUTE FUNCTION note_update()");
  }
  // Whether a statement numbering the rows by a sequence gave ids (and was
  // kept: a statement undone takes its note with it).
  bool NumberedByOneStatement() {
    return db().Scalar("SELECT COUNT(*) FROM updates WHERE query LIKE '%nextval%'") != "0";
  }
  // The rows of items without exactly one id of the counter's last block
  // of `rows` values, and ids given twice, as a message; empty when none.
  std::string OutsideLastBlock(int rows) {
    const int last = node_->Counter("ITEMS");
    const std::string low = std::to_string((last - rows + 1) * 100 + 7), high = std::to_string(last * 100 + 7);
    std::string text;
    for (const test::NodeRow& r : db().Query("SELECT k, VOREPL_ID FROM items WHERE VOREPL_ID IS NULL OR "
                                             "VOREPL_ID % 100 <> 7 OR VOREPL_ID NOT BETWEEN " + low + " AND " +
                                             high + " ORDER BY k LIMIT 5"))
      text += "k " + r[0].value_or("NULL") + " has " + r[1].value_or("no id") + "; ";
    if (auto twice = db().Scalar("SELECT COUNT(VOREPL_ID) - COUNT(DISTINCT VOREPL_ID) FROM items"); twice != "0")
      text += *twice + " ids given twice";
    return text;
  }
};
INSTANTIATE_TEST_SUITE_P(Node, PostgresNodeTest, ::testing::Values("OdbcPostgreSQL", "OleDbPostgreSQL"),
                         test::NodeParamName);

// A key of a table also finds the rows of the tables that inherit from it:
// a key that finds several rows is refused, in a batch as row by row, and
// no row keeps an id.
TEST_P(PostgresNodeTest, AKeyThatFindsSeveralRowsIsRefused) {
  db().Execute("CREATE TABLE heirs () INHERITS (items)");
  for (int k = 1; k <= 5; ++k) AddItem(k, "NULL");
  db().Execute("INSERT INTO heirs VALUES (1, 'h1', NULL, '2024-03-01 10:00:00')");
  EXPECT_NE(node_->Export(dir_.File("x.dat")), 0);
  EXPECT_NE(node_->LastError().find("several rows"), std::string::npos) << node_->LastError();
  EXPECT_NE(node_->LastError().find("ITEMS"), std::string::npos) << node_->LastError();
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM items WHERE VOREPL_ID IS NOT NULL"), "0");
  EXPECT_FALSE(Exists(dir_.File("x.dat")));
}


// The rows without id take their ids in one statement only where the road
// by key (ODBC: the primary key; type 2: the row address) would take every
// one of them; elsewhere that road gives the ids, or refuses the table, as
// it did on its own.
TEST_P(PostgresNodeTest, OneStatementGivesIdsOnlyWhereTheKeyRoadWouldTakeEveryRow) {
  struct Case {
    const char* name;
    const char* columns;  // of table t, besides VOREPL_ID and VOREPL_UPD
    const char* then;     // run after the rows went in
    bool odbcOneStatement, type2OneStatement;
    // Empty where the ids are given.
    const char* odbcRefusal;
    const char* type2Refusal;
  };
  const Case cases[] = {
      {"a primary key", "k INTEGER PRIMARY KEY, name TEXT", "", true, true, "", ""},
      {"a primary key of two columns", "k INTEGER, name TEXT, PRIMARY KEY (name, k)", "", true, true, "", ""},
      {"an id column of bigint", "k INTEGER PRIMARY KEY, name TEXT", "ALTER TABLE t ALTER VOREPL_ID TYPE bigint",
       true, false, "", "must be integer"},
      {"no primary key", "k INTEGER, name TEXT", "", false, true, "t has no primary key", ""},
      {"a unique key, no primary key", "k INTEGER NOT NULL UNIQUE, name TEXT", "", false, true,
       "t has no primary key", ""},
      // The child's row lies at the address of one of the table's own.
      {"an inheritance child", "k INTEGER PRIMARY KEY, name TEXT",
       "CREATE TABLE heir () INHERITS (t); INSERT INTO heir VALUES (9, 'h', NULL, '2024-03-01 10:00:00')", false,
       false, "", "several rows"},
      {"an id column of numeric", "k INTEGER PRIMARY KEY, name TEXT", "ALTER TABLE t ALTER VOREPL_ID TYPE NUMERIC",
       false, false, "", "must be integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().Execute("DROP TABLE IF EXISTS t CASCADE");
    db().Execute("DROP TABLE IF EXISTS updates");
    db().Execute(std::string("CREATE TABLE t (") + c.columns + ", VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    db().Execute("INSERT INTO t VALUES (1, 'a', NULL, '2024-03-01 10:00:00'), (2, 'b', 0, '2024-03-01 10:00:00'), "
                 "(3, 'c', 5502, '2024-03-01 10:00:00'), (4, 'd', NULL, '2024-03-01 10:00:00')");
    if (*c.then) db().Execute(c.then);
    NoteUpdates("t");
    node_->Select("T");
    node_->SetCounter("T", 0);
    const std::string refusal = Odbc() ? c.odbcRefusal : c.type2Refusal;
    const std::string without = *db().Scalar("SELECT COUNT(*) FROM t WHERE VOREPL_ID IS NULL OR VOREPL_ID = 0");
    const int r = node_->Export(dir_.File("x.dat"));
    EXPECT_EQ(NumberedByOneStatement(), Odbc() ? c.odbcOneStatement : c.type2OneStatement);
    if (!refusal.empty()) {
      EXPECT_EQ(r, -1);
      EXPECT_NE(node_->LastError().find(refusal), std::string::npos) << node_->LastError();
      EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM t WHERE VOREPL_ID IS NULL OR VOREPL_ID = 0"), without);
      continue;
    }
    ASSERT_EQ(r, 0) << node_->LastError();
    // One block, each id once; the row of another database keeps its id.
    const int given = std::stoi(without);
    EXPECT_EQ(node_->Counter("T"), given);
    std::multiset<std::string> ids;
    for (const test::NodeRow& row : db().Query("SELECT VOREPL_ID FROM t")) ids.insert(row[0].value_or("NULL"));
    std::multiset<std::string> expected = {"5502"};
    for (int n = 1; n <= given; ++n) expected.insert(std::to_string(n * 100 + 7));
    EXPECT_EQ(ids, expected);
  }
}

// A user who may not make temporary tables in the database takes the road
// by key at once, without a block of the counter spent on a statement
// bound to fail.
TEST_P(PostgresNodeTest, AUserWithoutTemporaryTablesTakesTheKeyRoad) {
  const std::string database = *db().Scalar("SELECT current_database()");
  const std::string role = "kestrum_plain_" + std::to_string(std::hash<std::string>()(database) % 1000000007);
  db().Execute("CREATE ROLE " + role + " LOGIN");
  db().Execute("REVOKE TEMPORARY ON DATABASE \"" + database + "\" FROM PUBLIC");
  for (int k = 1; k <= 3; ++k) AddItem(k, "NULL");
  NoteUpdates("items");
  db().Execute("GRANT SELECT, UPDATE ON items TO " + role);
  db().Execute("GRANT INSERT ON updates TO " + role);
  CDBLinkInfo link = db().Link();
  if (Odbc()) {
    link.user_name = role;
    link.password.clear();
  } else {
    link.data_source.replace(link.data_source.find("User ID=postgres"), 16, "User ID=" + role);
  }
  {
    ReplNode plain(kind().database_type, link, "07", dir_.path());
    plain.Select("ITEMS");
    const int r = plain.Export(dir_.File("x.dat"));
    EXPECT_EQ(r, 0) << plain.LastError();
    EXPECT_FALSE(NumberedByOneStatement());
    EXPECT_EQ(plain.Counter("ITEMS"), 3);
    EXPECT_EQ(Ids(), (std::set<std::string>{"107", "207", "307"}));
  }
  db().Execute("DROP OWNED BY " + role);
  db().Execute("DROP ROLE " + role);
}

// The statement finds fewer rows than were counted (a trigger passes one
// over; a row deleted meanwhile does the same): it is undone, and the rows
// take their ids by key from a new block, each exactly one.
TEST_P(PostgresNodeTest, AStatementThatFindsOtherRowsThanCountedIsUndoneAndTheKeyRoadGivesTheIds) {
  const int rows = 40;
  db().Execute("INSERT INTO items SELECT k, 'n', NULL, '2024-03-01 10:00:00' FROM generate_series(1, " +
               std::to_string(rows) + ") k");
  db().Execute("CREATE FUNCTION pass_over() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
               "IF current_query() LIKE '%nextval%' AND OLD.k = 17 THEN RETURN NULL; END IF; RETURN NEW; END $$");
  db().Execute("CREATE TRIGGER passed BEFORE UPDATE ON items FOR EACH ROW EXECUTE FUNCTION pass_over()");
  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
  // The first block was reserved for the statement and stays unused.
  EXPECT_EQ(node_->Counter("ITEMS"), 2 * rows);
  EXPECT_EQ(OutsideLastBlock(rows), "");
}

// A row changed by another session while the statement waits for it is
// read again, which would number it twice and push the last row past the
// block: the sequence stops at the count, the statement fails, and the key
// road gives every row one id of a new block.
TEST_P(PostgresNodeTest, ARowReadTwiceByTheStatementTakesNoIdPastTheBlock) {
  const int rows = 40;
  db().Execute("INSERT INTO items SELECT k, 'n', NULL, '2024-03-01 10:00:00' FROM generate_series(1, " +
               std::to_string(rows) + ") k");
  const char* port = std::getenv("KESTRUM_TEST_PG_PORT");
  ASSERT_NE(port, nullptr);
  const std::string conninfo = std::string("host=127.0.0.1 user=postgres port=") + port +
                               " dbname=" + *db().Scalar("SELECT current_database()");
  auto connect = [&conninfo] {
    std::unique_ptr<PGconn, void (*)(PGconn*)> conn(PQconnectdb(conninfo.c_str()), PQfinish);
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    return conn;
  };
  auto run = [](PGconn* conn, const std::string& sql) {
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::string value = status == PGRES_TUPLES_OK && PQntuples(result) == 1 ? PQgetvalue(result, 0, 0) : "";
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn);
    PQclear(result);
    return value;
  };
  auto holder = connect();
  auto watcher = connect();
  run(holder.get(), "BEGIN");
  run(holder.get(), "UPDATE items SET name = 'changed' WHERE k = 17");
  // Commits the change once the statement waits for the row it holds:
  // blocked by this holder, not by another test's on the same server.
  const std::string waiting = "SELECT COUNT(*) FROM pg_stat_activity WHERE " +
                              std::to_string(PQbackendPID(holder.get())) +
                              " = ANY(pg_blocking_pids(pid)) AND query LIKE '%nextval%'";
  bool waited = false;
  std::thread release([&] {
    for (int tries = 0; tries < 3000 && !waited; ++tries) {
      waited = run(watcher.get(), waiting) == "1";
      if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run(holder.get(), "COMMIT");
  });
  const int r = node_->Export(dir_.File("x.dat"));
  release.join();
  ASSERT_EQ(r, 0) << node_->LastError();
  EXPECT_TRUE(waited) << "the statement never waited for the row held";
  EXPECT_EQ(node_->Counter("ITEMS"), 2 * rows);
  EXPECT_EQ(OutsideLastBlock(rows), "");
  EXPECT_EQ(db().Scalar("SELECT name FROM items WHERE k = 17"), "changed");
}

// A counter lost with the registry store, or restored from an old copy,
// would hand out ids that rows already carry: a new id is always above the
// highest id of this database in the table.
TEST_P(NodeTest, NewIdsStayAboveTheHighestIdOfThisDatabaseWhateverTheCounterSays) {
  struct Case {
    int counter;  // as the store holds it before the export
    const char* firstNewId;
    int counterAfter;
  };
  const Case cases[] = {{0, "1307", 13}, {5, "1307", 13}, {12, "1307", 13}, {20, "2107", 21}};
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    db().Execute("DELETE FROM items");
    AddItem(++k, "307");
    AddItem(++k, "1207");
    AddItem(++k, "9902");  // another database's: no floor for this one
    AddItem(++k, "NULL");
    node_->SetCounter("ITEMS", c.counter);
    ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
    EXPECT_EQ(Ids(), (std::set<std::string>{"307", "1207", "9902", c.firstNewId}));
    EXPECT_EQ(node_->Counter("ITEMS"), c.counterAfter);
  }
}

TEST_P(NodeTest, AnIdBeyond32BitsIsCode11AndGivesNoRowAnId) {
  AddItem(1, "NULL");
  AddItem(2, "NULL");
  // 21474836 gives 2147483607; 21474837 would pass 2147483647.
  node_->SetCounter("ITEMS", 21474835);
  try {
    node_->Export(dir_.File("x.dat"));
    FAIL() << "no error";
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_NE(e.Text().find("2147483647"), std::string::npos) << e.Text();
  }
  EXPECT_EQ(Ids(), (std::set<std::string>{"NULL"}));
  EXPECT_FALSE(Exists(dir_.File("x.dat")));
}

TEST_P(NodeTest, ACounterThatCannotBeRaisedIsAnErrorNotARepeatedId) {
  AddItem(1, "NULL");
  {
    // A damaged counter must not restart at 1: ids would repeat.
    CRegistryKey key(nullptr, node_->key_path().c_str());
    ASSERT_EQ(key.WriteString("12x", "ITEMS"), 1);
  }
  try {
    node_->Export(dir_.File("x.dat"));
    FAIL() << "no error";
  } catch (const CvoDBExp& e) {
    EXPECT_EQ(e.Code(), 11);
    EXPECT_NE(e.Text().find("ITEMS"), std::string::npos) << e.Text();
  }
  // A store that cannot be reached stops the export before any id is given.
  setenv("KESTRUM_REGISTRY", dir_.File("no/such/dir/registry.db").c_str(), 1);
  EXPECT_EQ(node_->Export(dir_.File("y.dat")), -1);
  EXPECT_NE(node_->LastError().find("registry"), std::string::npos) << node_->LastError();
  setenv("KESTRUM_REGISTRY", registry_.path().c_str(), 1);
  EXPECT_EQ(Ids(), (std::set<std::string>{"NULL"}));
}

TEST_P(NodeTest, ARowStampedAtTheSinceTimeIsExportedOneSecondEarlierIsNot) {
  AddItem(1, "101", "2024-03-01 09:59:59");
  AddItem(2, "201", "2024-03-01 10:00:00");
  AddItem(3, "301", "2024-03-01 10:00:01");
  ASSERT_EQ(node_->Export(dir_.File("x.dat"), "2024-03-01 10:00:00"), 0) << node_->LastError();
  auto file = ExchangeFileReader::Open(dir_.File("x.dat"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ((*file)->FindSection("ITEMS")->RowCount(), 2);
}

TEST_P(NodeTest, DatabaseIdsOtherThanTwoDigitsAreRefused) {
  AddItem(1, "NULL");
  for (const char* id : {"1", "", "--", "a1", "0x"}) {
    node_->database_id = id;
    EXPECT_EQ(node_->Export(dir_.File("x.dat")), -1) << id;
    EXPECT_NE(node_->LastError().find("two decimal digits"), std::string::npos) << node_->LastError();
    EXPECT_FALSE(Exists(dir_.File("x.dat"))) << id;
  }
  EXPECT_EQ(node_->Counter("ExchangeSeq"), 0);
  EXPECT_EQ(Ids(), (std::set<std::string>{"NULL"}));

  for (const char* sender : {"1", "--", "x1"}) {
    const std::string file = CraftFile(sender, kItemColumns, {{"1", "n", "102", Time("2024-03-01 10:00:00")}});
    EXPECT_EQ(node_->Import(file), 2) << sender;
    EXPECT_NE(node_->LastError().find("no two-digit database id"), std::string::npos) << node_->LastError();
  }
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM items"), "1");
}

TEST_P(NodeTest, ARowWhoseIdIsNoNumberRefusesItsTable) {
  AddItem(1, "101");
  for (const DbValue& id : {DbValue(), DbValue("abc"), DbValue("0"), DbValue("-5"), DbValue("99999999999"),
                            DbValue("")}) {
    const std::string file = CraftFile("02", kItemColumns,
                                       {{"2", "good", "202", Time("2024-03-01 10:00:00")},
                                        {"3", "bad", id, Time("2024-03-01 10:00:00")}},
                                       {101});
    EXPECT_EQ(node_->Import(file), -1) << (id ? *id : "NULL");
    EXPECT_NE(node_->LastError().find("which is no id"), std::string::npos) << node_->LastError();
  }
  // Nothing applied, not even the good row or the deletion.
  EXPECT_EQ(Ids(), (std::set<std::string>{"101"}));
}

TEST_P(NodeTest, ASectionWithoutAReplicationColumnRefusesItsTable) {
  for (const char* missing : {"VOREPL_ID", "VOREPL_UPD"}) {
    std::vector<ExchangeColumn> columns;
    std::vector<DbValue> row;
    for (size_t i = 0; i < kItemColumns.size(); ++i) {
      if (kItemColumns[i].name == missing) continue;
      columns.push_back(kItemColumns[i]);
      row.push_back(i == 0 ? "1" : i == 1 ? "n" : i == 2 ? "102" : Time("2024-03-01 10:00:00"));
    }
    EXPECT_EQ(node_->Import(CraftFile("02", columns, {row})), -1) << missing;
    EXPECT_NE(node_->LastError().find(std::string("lacks the column ") + missing), std::string::npos)
        << node_->LastError();
  }
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM items"), "0");
}

// With a column named twice, the row would be stored from one value and
// indexed under the other: the section is refused as a whole.
TEST_P(NodeTest, ASectionNamingAColumnTwiceRefusesItsTable) {
  for (const char* twice : {"VOREPL_ID", "vorepl_id", "NAME"}) {
    const bool name = std::string(twice) == "NAME";
    std::vector<ExchangeColumn> columns = kItemColumns;
    columns.push_back({twice, kItemColumns[name ? 1 : 2].type});
    const std::string file =
        CraftFile("02", columns, {{"1", "n", "102", Time("2024-03-01 10:00:00"), name ? "m" : "999"}});
    EXPECT_EQ(node_->Import(file), -1) << twice;
    EXPECT_NE(node_->LastError().find(std::string("names the column ") + twice + " twice"), std::string::npos)
        << node_->LastError();
  }
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM items"), "0");
}

TEST_P(NodeTest, DeletionsOfIdsNeverHeldStillCountAndASectionWithoutRowsApplies) {
  AddItem(1, "101");
  ASSERT_EQ(node_->Import(CraftFile("02", {}, {}, {101, 999})), 0) << node_->LastError();
  EXPECT_EQ(node_->deleted, 2);
  EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM items"), "0");
  // A fresh importer took sequence number 1 and stored it.
  EXPECT_EQ(node_->Counter("02"), 1);
}

TEST_P(NodeTest, AFailedExportLeavesNeitherFileNorPartialIndex) {
  AddItem(1, "NULL");
  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0);
  const std::string pending = node_->id_index_path() + "_";
  ASSERT_TRUE(Exists(pending));
  const auto before = std::filesystem::last_write_time(pending);
  // The second table is not in the database: the export fails after the
  // first table's section and index block were written.
  node_->Select("GONE");
  EXPECT_EQ(node_->Export(dir_.File("y.dat")), -1);
  EXPECT_NE(node_->LastError().find("GONE"), std::string::npos) << node_->LastError();
  EXPECT_FALSE(Exists(dir_.File("y.dat")));
  EXPECT_FALSE(Exists(pending + ".part"));
  // The index of the last complete export stays for the next commit.
  EXPECT_EQ(std::filesystem::last_write_time(pending), before);
}

TEST_P(NodeTest, AnExportOfNoTableIsAHeaderThatImportsToNothing) {
  node_->tables().SetSelected(0, 0);
  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_.File("x.dat")), 47u);
  EXPECT_EQ(node_->Counter("ExchangeSeq"), 1);
  ReplNode other(db(), kind().database_type, "08", dir_.path());
  EXPECT_EQ(other.Import(dir_.File("x.dat")), 0);
  EXPECT_EQ(other.since_time, "");
}

TEST_P(NodeTest, EnumerateListsTheReplicableTablesSelected) {
  db().Execute("CREATE TABLE half (a INTEGER, vorepl_id INTEGER)");
  db().Execute("CREATE TABLE \"Mixed\" (a INTEGER, \"VoRepl_Id\" INTEGER, vorepl_upd " + db().TimestampType() + ")");
  ReplNode fresh(db(), kind().database_type, "08", dir_.path());
  ASSERT_EQ(fresh.Enumerate(), 0) << fresh.LastError();
  CTableList& list = fresh.tables();
  std::set<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) {
    names.insert(list.GetName(i));
    EXPECT_EQ(list.IsSelected(i), 1);
    EXPECT_EQ(list.ReplColumnCount(i), 2);
  }
  EXPECT_EQ(names, (std::set<std::string>{"ITEMS", "MIXED"}));
}

}  // namespace
}  // namespace kestrum
