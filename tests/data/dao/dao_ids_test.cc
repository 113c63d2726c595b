// How database type 1 gives new ids: rows without id that all lie side by
// side take theirs by one statement; otherwise rows found side by side take
// theirs by a range of row ids, others by a list; either way each row
// without id takes the next id of the counter's block in row order.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/dao/dao_file_fixture.h"

namespace kestrum {
namespace {

class DaoIdsTest : public test::DaoFileFixture {
 protected:
  void SetUp() override {
    Open({"CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40), VOREPL_ID INTEGER, VOREPL_UPD DATETIME)",
          "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)"});
  }
  // (k, VOREPL_ID or -1 for NULL) of every row, by k.
  std::vector<std::pair<int, int>> Ids() {
    std::vector<std::pair<int, int>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT k, coalesce(VOREPL_ID, -1) FROM items ORDER BY k", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) rows.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)});
    sqlite3_finalize(st);
    return rows;
  }
};

TEST_F(DaoIdsTest, RowsSideBySideOrApartTakeTheBlockInRowOrder) {
  const int batch = static_cast<int>(node_->IdBatchRows());
  ASSERT_GT(batch, 10);
  const int rows = 3 * batch + 17;
  Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
       ") INSERT INTO items SELECT i, 'n' || i, NULL, '2024-03-01 10:00:00' FROM n");
  const std::string b = std::to_string(batch);
  // Gaps of deleted rows in the first batch, and rows that have ids of
  // another database (id 0 means none): one in the second batch, a few
  // around the edge of the third, and 0 at the last row.
  Exec("DELETE FROM items WHERE k BETWEEN 20 AND 60 AND k % 3 = 0");
  Exec("UPDATE items SET VOREPL_ID = k * 100 + 3 WHERE k = " + b + " + 5 OR k BETWEEN 2 * " + b + " - 2 AND 2 * " +
       b + " + 2");
  Exec("UPDATE items SET VOREPL_ID = 0 WHERE k = " + std::to_string(rows));

  ASSERT_EQ(node_->Export(dir_.File("x.dat")), 0) << node_->LastError();
  int next = 0;
  std::vector<std::string> wrong;
  for (const auto& [k, id] : Ids()) {
    const bool other = k == batch + 5 || (k >= 2 * batch - 2 && k <= 2 * batch + 2);
    const int expected = other ? k * 100 + 3 : ++next * 100 + 7;
    if (id != expected) wrong.push_back(std::to_string(k) + " has " + std::to_string(id));
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " rows with a wrong id, the first: " << wrong.front();
  EXPECT_EQ(node_->Counter("ITEMS"), next);
}

// Rows without id that all lie side by side take the block in one
// statement, read by the id's index or, without one, by a scan. Where that
// statement finds fewer rows than were counted (a trigger deletes one), it
// is undone and the rows take the next block by their row ids; a table
// without row ids is refused as before.
TEST_F(DaoIdsTest, RowsAllSideBySideTakeTheBlockInOneStatementOrByRowIdsWhenItFindsOthers) {
  const std::string table = "CREATE TABLE items (k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD DATETIME)";
  const std::string index = "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)";
  const std::string rows = "INSERT INTO items VALUES (1, 503, '2024-03-01 10:00:00'), (2, NULL, '2024-03-01 10:00:00'), "
                           "(3, 0, '2024-03-01 10:00:00'), (4, NULL, '2024-03-01 10:00:00'), "
                           "(5, NULL, '2024-03-01 10:00:00'), (6, NULL, '2024-03-01 10:00:00')";
  struct Case {
    const char* what;
    std::vector<std::string> sql;  // makes and fills items
    int counter;                   // after the export
    const char* ids;               // "k=id ..." by k; null: refused
  };
  const Case cases[] = {
      {"side by side", {table, index, rows}, 5, "1=503 2=107 3=207 4=307 5=407 6=507"},
      {"without an index of the id", {table, rows}, 5, "1=503 2=107 3=207 4=307 5=407 6=507"},
      {"a row deleted by a trigger meanwhile",
       // All NULL, so that the road by row ids reads them in row order too.
       {table, index, rows, "UPDATE items SET VOREPL_ID = NULL WHERE k = 3",
        "CREATE TRIGGER drop_4 AFTER UPDATE OF VOREPL_ID ON items WHEN old.k = 2 BEGIN DELETE FROM items "
        "WHERE k = 4; END"},
       10, "1=503 2=607 3=707 5=907 6=1007"},
      {"WITHOUT ROWID",
       {"CREATE TABLE items (k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD DATETIME) WITHOUT ROWID", rows}, 0,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("DROP TABLE items");
    for (const std::string& sql : c.sql) Exec(sql);
    node_->SetCounter("ITEMS", 0);
    const int r = node_->Export(dir_.File("x.dat"));
    if (c.ids == nullptr) {
      EXPECT_NE(r, 0);
      EXPECT_NE(node_->LastError().find("cannot be found by their row id"), std::string::npos) << node_->LastError();
    } else {
      EXPECT_EQ(r, 0) << node_->LastError();
      std::string ids;
      for (const auto& [k, id] : Ids()) ids += (ids.empty() ? "" : " ") + std::to_string(k) + "=" + std::to_string(id);
      EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(node_->Counter("ITEMS"), c.counter);
  }
}

}  // namespace
}  // namespace kestrum
