// New rows of a type-2 table take their ids in the order their row
// addresses were found, from one block of the counter, whether they lie
// packed together or scattered among many rows that have ids.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/replication/repl_node.h"
#include "support/scoped_registry.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/test_databases.h"

namespace kestrum {
namespace {

using test::ReplNode;
using test::TestDatabase;

class OleDbRowIdsTest : public test::OneDatabase {
 protected:
  OleDbRowIdsTest() : OneDatabase(test::DbKind::kPostgres) {}

  ReplNode Node() { return ReplNode(2, CDBLinkInfo(test::OleDbInitStringOf(db()), "", ""), "01", dir_.path()); }

  // Notes the rows without id in address order, as they must be numbered.
  void NoteExpectedOrder() {
    db().Execute("CREATE TABLE expected AS SELECT row_number() OVER (ORDER BY ctid) AS n, k FROM items "
                 "WHERE VOREPL_ID IS NULL OR VOREPL_ID = 0");
  }
  // The rows whose id is not the one expected: the n-th new row has counter
  // value n on database 01, every other row keeps its id of database 03.
  std::string Mismatches() {
    std::string text;
    for (const test::DbRow& row :
         db().Query("SELECT i.k, i.VOREPL_ID, e.n FROM items i LEFT JOIN expected e USING (k) "
                    "WHERE i.VOREPL_ID IS DISTINCT FROM COALESCE(e.n * 100 + 1, i.k * 100 + 3) ORDER BY i.k LIMIT 5"))
      text += "k " + row[0].value_or("NULL") + " has id " + row[1].value_or("NULL") + ", new row number " +
              row[2].value_or("-") + "; ";
    return text;
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
};

// One batch of new rows packed together (spanning many pages, so that an
// address range read by its text order, or cut short at either end, loses
// rows), then a batch scattered among many old rows, one with id 0; and a
// table whose old rows leave gaps of pages between the new ones.
TEST_F(OleDbRowIdsTest, DenseAndScatteredNewRowsTakeTheIdsOfTheirAddressOrder) {
  ReplNode probe = Node();
  const int batch = static_cast<int>(probe.IdBatchRows());
  struct Case {
    const char* name;
    std::string fill;
  };
  const std::string b = std::to_string(batch);
  const Case cases[] = {
      {"a full batch packed together, then one scattered",
       "INSERT INTO items SELECT i, repeat('x', 60), NULL, '2024-03-01 10:00:00' FROM generate_series(1, " + b +
           ") i; INSERT INTO items SELECT i, repeat('x', 60), CASE WHEN i % 97 = 0 THEN NULL WHEN i = " + b + " + 500 "
           "THEN 0 ELSE i * 100 + 3 END, '2024-03-01 10:00:00' FROM generate_series(" + b + " + 1, " + b + " + 30000) i"},
      {"scattered first, packed rows last and split across batches",
       "INSERT INTO items SELECT i, repeat('x', 60), CASE WHEN i % 50 = 0 THEN NULL ELSE i * 100 + 3 END, "
       "'2024-03-01 10:00:00' FROM generate_series(1, 30000) i; INSERT INTO items SELECT i, repeat('x', 60), NULL, "
       "'2024-03-01 10:00:00' FROM generate_series(30001, 30000 + " + b + ") i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().Execute("DROP TABLE IF EXISTS items");
    db().Execute("DROP TABLE IF EXISTS expected");
    db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, v TEXT, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    db().Execute("CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)");
    db().Execute(c.fill);
    db().Execute("ANALYZE items");
    NoteExpectedOrder();
    ReplNode node = Node();
    node.Select("ITEMS");
    node.SetCounter("ITEMS", 0);
    ASSERT_EQ(node.Export(dir_.File("x.dat")), 0) << node.LastError();
    EXPECT_EQ(Mismatches(), "");
    EXPECT_EQ(node.Counter("ITEMS"), std::stoi(*db().Scalar("SELECT COUNT(*) FROM expected")));
  }
}

}  // namespace
}  // namespace kestrum
