// How database type 1 gives new ids: rows found side by side take theirs
// by a range of row ids, others by a list; either way each row without id
// takes the next id of the counter's block in row order.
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

}  // namespace
}  // namespace kestrum
