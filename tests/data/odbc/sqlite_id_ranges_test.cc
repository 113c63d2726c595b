// An import on SQLite reads a batch's dense runs of ids as ranges of the
// id's index where the catalogue shows that a range finds what a list of
// the ids would, and by a seek: which tables qualify, that their ranges
// seek the index, and that an import then reads ranges where the runs
// are and lists for the rest. What the rows become is the replication
// suite's concern (every layout of ids, on every node kind).
#include <gtest/gtest.h>


#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/db_link_info.h"
#include "data/exchange_file_writer.h"
#include "data/id_set.h"
#include "data/odbc/sqlite_dialect.h"
#include "data/replication/repl_node.h"
#include "support/odbc_config.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::DbKind;
using test::DbRow;
using test::TestDatabase;

constexpr char kTime[] = "2024-03-01 10:00:00";

class SqliteIdRangesTest : public test::OneDatabase {
 protected:
  SqliteIdRangesTest() : OneDatabase(test::DbKind::kSqlite) {}


  // `sql` with its parameters replaced by the literals `values`: the test's
  // connection binds none.
  static std::string WithLiterals(std::string sql, const std::vector<std::string>& values) {
    size_t at = 0;
    for (const std::string& value : values) {
      at = sql.find('?', at);
      if (at == std::string::npos) break;
      sql.replace(at, 1, value);
      at += value.size();
    }
    return sql;
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
};

// The catalogue answers for each kind of table, names in any case; where
// it allows ranges, SQLite seeks an index for one.
TEST_F(SqliteIdRangesTest, RangesOnlyWhereIdsCompareAsNumbersAndAnIndexSeeksThem) {
  auto typed = [](const std::string& type) {
    return "CREATE TABLE t (k INTEGER PRIMARY KEY, VOREPL_ID " + type + ", VOREPL_UPD TIMESTAMP)";
  };
  const std::string table = typed("INTEGER");
  const std::string index = "CREATE INDEX t_id ON t ";
  struct Case {
    const char* what;
    std::vector<std::string> ddl;
    bool ranges;
  };
  const Case cases[] = {
      {"an index of the id", {table, index + "(VOREPL_ID)"}, true},
      {"BIGINT, unique", {typed("BIGINT UNIQUE")}, true},
      {"an index led by the id", {table, index + "(VOREPL_ID, k)"}, true},
      {"WITHOUT ROWID, the id its key",
       {"CREATE TABLE t (VOREPL_ID INTEGER PRIMARY KEY, VOREPL_UPD TIMESTAMP) WITHOUT ROWID"},
       true},
      {"WITHOUT ROWID, an index of the id",
       {"CREATE TABLE t (k TEXT PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP) WITHOUT ROWID",
        index + "(VOREPL_ID)"},
       true},
      {"no index", {table}, false},
      {"an index led by another column", {table, index + "(k, VOREPL_ID)"}, false},
      {"a descending index", {table, index + "(VOREPL_ID DESC)"}, false},
      {"a partial index", {table, index + "(VOREPL_ID) WHERE VOREPL_ID > 0"}, false},
      {"an index collating NOCASE", {table, index + "(VOREPL_ID COLLATE NOCASE)"}, false},
      {"an index of an expression", {table, index + "((VOREPL_ID + 0))"}, false},
      {"VARCHAR ids", {typed("VARCHAR(20)"), index + "(VOREPL_ID)"}, false},
      {"NUMERIC ids", {typed("NUMERIC"), index + "(VOREPL_ID)"}, false},
      {"REAL ids", {typed("REAL"), index + "(VOREPL_ID)"}, false},
      {"ids of no declared type",
       {"CREATE TABLE t (k INTEGER PRIMARY KEY, VOREPL_ID, VOREPL_UPD)", index + "(VOREPL_ID)"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& sql : c.ddl) db().Execute(sql);
    const std::vector<std::string> names = {"'T'", "'t'", "'vorepl_id'", "'T'", "'Vorepl_Id'"};
    EXPECT_EQ(db().Scalar(WithLiterals(SqliteDialect::kIdRangesServed, names)), c.ranges ? "1" : "0");
    if (c.ranges) {
      const std::string range = SqliteDialect::IdRange("\"t\"", "\"VOREPL_ID\"", "\"VOREPL_UPD\"");
      std::string plan;
      for (const DbRow& row : db().Query("EXPLAIN QUERY PLAN " + WithLiterals(range, {"1", "2", "3"})))
        plan += *row.back() + "\n";
      EXPECT_NE(plan.find("SEARCH t USING"), std::string::npos) << plan;
      EXPECT_NE(plan.find("(VOREPL_ID>? AND VOREPL_ID<?)"), std::string::npos) << plan;
    }
    db().Execute("DROP TABLE t");
  }
}

// An import looks up a run of ids by one range and the ids outside it by
// a list; the ids of a range crowded by other databases' rows by the list
// too; and a table the catalogue refuses all by lists. Seen in the
// driver's trace of the connection.
TEST_F(SqliteIdRangesTest, AnImportReadsItsDenseRunsByRangesAndTheRestByLists) {
  const std::string file = *db().Scalar("SELECT file FROM pragma_database_list WHERE name = 'main'");
  const std::string trace = dir_.File("trace.log");
  const std::string traced = test::OdbcConfig::Get().AddTracedSqliteSource(file, trace);
  struct Case {
    const char* what;
    const char* index;           // of VOREPL_ID, or none
    std::vector<int> databases;  // whose rows 1..100 are stored
    int ranges;                  // lookups by a range
    int lists;                   // and by a list
  };
  const Case cases[] = {
      {"a run and strays", "(VOREPL_ID)", {}, 1, 1},
      {"a run crowded by other databases", "(VOREPL_ID)", {1, 3, 4}, 1, 1},
      {"no index", nullptr, {}, 0, 1},
  };
  uint32_t sequence = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    if (c.index != nullptr) db().Execute(std::string("CREATE INDEX items_id ON items ") + c.index);
    for (int database : c.databases)
      db().Execute("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 100) "
                   "INSERT INTO items SELECT 1000 * i + " + std::to_string(database) + ", 's', i * 100 + " +
                   std::to_string(database) + ", '" + kTime + "' FROM s");
    // Rows 1..100 of database 02 and two strays far from them.
    const std::string path = dir_.File("f" + std::to_string(++sequence) + ".dat");
    {
      auto writer = ExchangeFileWriter::Create(path);
      ASSERT_TRUE(writer.ok());
      ASSERT_TRUE((*writer)->WriteHeader("02", sequence).ok());
      ASSERT_TRUE(
          (*writer)->BeginSection("ITEMS", {{"K", 4}, {"NAME", 12}, {"VOREPL_ID", 4}, {"VOREPL_UPD", 93}}, kTime).ok());
      CIdSet deleted;
      ASSERT_TRUE((*writer)->WriteDeletedIds(deleted).ok());
      std::vector<int> ids;
      for (int k = 1; k <= 100; ++k) ids.push_back(k * 100 + 2);
      for (int id : {900002, 990002}) ids.push_back(id);
      for (int id : ids)
        for (const std::string& v : {std::to_string(id), std::string("f"), std::to_string(id), std::string(kTime)})
          ASSERT_TRUE((*writer)->WriteValue(v).ok());
      ASSERT_TRUE((*writer)->EndSection().ok());
      ASSERT_TRUE((*writer)->Close().ok());
    }
    const std::streamoff seen = std::ifstream(trace, std::ios::ate).tellg();
    {
      test::ReplNode node(0, CDBLinkInfo(traced, "", ""), "07", dir_.path());
      node.Select("ITEMS");
      ASSERT_EQ(node.Import(path), 0) << node.LastError();
      EXPECT_EQ(node.inserted, 102);
    }
    std::ifstream in(trace);
    in.seekg(seen < 0 ? 0 : seen);
    int ranges = 0, lists = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("--", 0) == 0 || line.find("SELECT") == std::string::npos) continue;
      if (line.find("BETWEEN") != std::string::npos) ++ranges;
      if (line.find(" IN (") != std::string::npos) ++lists;
    }
    EXPECT_EQ(ranges, c.ranges);
    EXPECT_EQ(lists, c.lists);
    db().Execute("DROP TABLE items");
  }
}

}  // namespace
}  // namespace kestrum
