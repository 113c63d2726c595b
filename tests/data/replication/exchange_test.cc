// Export on one node and import on another, for every pair of node kinds
// of one database type, through real exchange files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "data/repl_table.h"
#include "data/replication/node_kinds.h"
#include "data/replication/repl_node.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using DbRow = test::NodeRow;
using DbValue = test::NodeValue;
using test::NodeDatabase;
using test::ReplNode;

// Update time of a row unless a test gives another; a change meant to win carries a later one,
// such as 11:00:00.
constexpr char kT0[] = "2024-03-01 10:00:00";

// Node A (database 01) works on the source and node B (database 02) on the target. Both write into
// one directory, but each ReplNode has its own id index and registry key, so what one has sent or
// applied is not mixed with the other's state.
class ExchangeTest : public test::NodePair {
 protected:
  void SetUp() override {
    NodePair::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so it has to be
    // checked here before the databases are used.
    if (IsSkipped() || HasFatalFailure()) return;
    a_ = std::make_unique<ReplNode>(source(), source_kind().database_type, "01", dir_.path());
    b_ = std::make_unique<ReplNode>(target(), target_kind().database_type, "02", dir_.path());
    for (NodeDatabase* db : {&source(), &target()}) CreateItems(*db);
    a_->Select("ITEMS");
    b_->Select("ITEMS");
  }

  // Without `withData` the table lacks the column DATA, which makes an import of a file carrying
  // it fail.
  static void CreateItems(NodeDatabase& db, bool withData = true) {
    db.Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(100), amount NUMERIC(12,2), " +
               std::string(withData ? "data " + db.BinaryType() + ", " : "") +
               "VOREPL_ID INTEGER, VOREPL_UPD " + db.TimestampType() + ")");
    db.Execute("CREATE INDEX items_id ON items (VOREPL_ID)");
  }

  // Adds a row without id to `db`; `name` and `data` nullopt mean NULL.
  static void AddItem(NodeDatabase& db, int k, const DbValue& name, const DbValue& data,
                      const std::string& upd = kT0) {
    // The name is pasted between quotes as it is, so it must not contain a single quote. The NULL
    // id leaves it to the next export to give the row one.
    db.Execute("INSERT INTO items (k, name, data, VOREPL_ID, VOREPL_UPD) VALUES (" + std::to_string(k) + ", " +
               (name ? "'" + *name + "'" : "NULL") + ", " + (data ? db.BinaryLiteral(*data) : "NULL") +
               ", NULL, '" + upd + "')");
  }

  // id, name, data and the update time of every row, by id.
  static std::vector<DbRow> Items(NodeDatabase& db) {
    // The order by id lets the results of two databases be compared as whole vectors. The amount
    // is not among the columns, so a test that depends on it has to read it separately.
    return db.Query("SELECT VOREPL_ID, k, name, data, VOREPL_UPD FROM items ORDER BY VOREPL_ID");
  }

  std::string File(const std::string& name) const { return dir_.File(name); }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<ReplNode> a_;
  std::unique_ptr<ReplNode> b_;
};
KESTRUM_ON_SAME_TYPE_PAIRS(ExchangeTest);

TEST_P(ExchangeTest, NewRowsAreGivenIdsAndArriveValueForValue) {
  // The length is given because the text starts with a zero byte: built from the pointer alone,
  // the string would be empty.
  const std::string zeros("\0a\0\0b\xff", 6);
  std::string big(100000, '\0');
  // Every seventh byte is set and the rest stay zero. As 7 and 256 share no factor, all 256 byte
  // values occur within the 100000 bytes.
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 256);
  AddItem(source(), 1, "one", zeros);
  AddItem(source(), 2, std::nullopt, std::nullopt);
  AddItem(source(), 3, "", std::string());
  AddItem(source(), 4, std::string(100, 'x'), big);
  // Row 2 now has id 0 while the others have NULL; the export must take both to mean that no id
  // was given yet.
  source().Execute("UPDATE items SET VOREPL_ID = 0, amount = 12.5 WHERE k = 2");

  ASSERT_EQ(a_->Export(File("a1.dat")), 0) << a_->LastError();
  std::vector<DbRow> sent = Items(source());
  std::set<std::string> ids;
  for (const DbRow& r : sent) ids.insert(*r[0]);
  // An id is the table's counter times 100 plus the database number: the third id given by
  // database 01 is 3 * 100 + 1 = 301. The counter then stands at the last number used, 4.
  EXPECT_EQ(ids, (std::set<std::string>{"101", "201", "301", "401"}));
  EXPECT_EQ(a_->Counter("ITEMS"), 4);

  ASSERT_EQ(b_->Import(File("a1.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->inserted, 4);
  // The start time travels in the file; this is the one that arrives when the export is called
  // without any.
  EXPECT_EQ(b_->since_time, "1990-01-01 01:01:01");
  EXPECT_EQ(Items(target()), sent);  // NULL and empty apart, bytes whole
  // Compared as a number, since one database may write 12.5 and another 12.50.
  EXPECT_EQ(std::atof(target().Scalar("SELECT amount FROM items WHERE k = 2")->c_str()), 12.5);
}

// Rows wide enough that an import's batch ends by its bytes, two rows to a
// batch: inserted and then updated, every row arrives whole across the
// batches' edges.
TEST_P(ExchangeTest, WideRowsArriveWholeAcrossBatchesEndedByTheirBytes) {
  // Two rows' data takes 6/8 of the byte limit and a third would make 9/8, so row 3 falls into a
  // second batch.
  const size_t wide = kApplyBatchBytes * 3 / 8;
  for (int k = 1; k <= 3; ++k) {
    std::string data(wide, static_cast<char>('a' + k));
    // The zero byte sits at a different place in each row and the fill letter differs too, so data
    // cut short or given to the wrong row shows up.
    data[k] = '\0';
    AddItem(source(), k, "n" + std::to_string(k), data);
  }
  ASSERT_EQ(a_->Export(File("a1.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a1.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->inserted, 3);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the wide values.
  EXPECT_TRUE(Items(target()) == Items(source()));

  source().Execute("UPDATE items SET name = 'u' || name, VOREPL_UPD = '2024-03-01 11:00:00'");
  ASSERT_EQ(a_->Export(File("a2.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a2.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->updated, 3);
  EXPECT_TRUE(Items(target()) == Items(source()));
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM items WHERE name LIKE 'un%'"), "3");
}

TEST_P(ExchangeTest, ALaterChangeWinsAnEqualOrEarlierOneChangesNothing) {
  AddItem(source(), 1, "first", std::nullopt);
  // This first exchange gives the row the same id on both sides, so the rounds below meet a stored
  // row and never insert.
  ASSERT_EQ(a_->Export(File("a0.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a0.dat")), 0) << b_->LastError();
  struct Case { const char* sent_time; bool applied; };
  const Case cases[] = {
      {"2024-03-01 09:59:59", false},
      {"2024-03-01 10:00:00", false},
      {"2024-03-01 10:00:01", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "change " + std::to_string(++n);
    source().Execute("UPDATE items SET name = '" + name + "', VOREPL_UPD = '" + c.sent_time + "'");
    // Putting the target back to kT0 each round makes the outcome depend on that round's sent time
    // alone, not on what an earlier round applied.
    target().Execute(std::string("UPDATE items SET name = 'kept', VOREPL_UPD = '") + kT0 + "'");
    const std::string file = File("a" + std::to_string(n) + ".dat");
    ASSERT_EQ(a_->Export(file), 0) << a_->LastError();
    ASSERT_EQ(b_->Import(file), 0) << b_->LastError();
    // A row that loses is no error: the import still answers 0 and just does not count it.
    EXPECT_EQ(b_->updated, c.applied ? 1 : 0) << c.sent_time;
    EXPECT_EQ(target().Scalar("SELECT name FROM items"), c.applied ? name : "kept") << c.sent_time;
  }
}

TEST_P(ExchangeTest, DeletionsArriveAlsoOfRowsGivenTheirIdByTheLastExport) {
  AddItem(source(), 1, "old", std::nullopt);
  ASSERT_EQ(a_->Export(File("a1.dat")), 0);
  ASSERT_EQ(b_->Import(File("a1.dat")), 0);
  ASSERT_EQ(a_->CommitIdIndex(), 0);  // the receive that follows a send
  // Added after that export: given its id by the next one.
  AddItem(source(), 2, "new", std::nullopt);
  ASSERT_EQ(a_->Export(File("a2.dat")), 0);
  ASSERT_EQ(b_->Import(File("a2.dat")), 0);
  ASSERT_EQ(a_->CommitIdIndex(), 0);
  ASSERT_EQ(Items(target()).size(), 2u);

  source().Execute("DELETE FROM items");
  // The source is empty by now, so this file can bring nothing but deletions: id 101 from the
  // first export and 201 from the second.
  ASSERT_EQ(a_->Export(File("a3.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a3.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->deleted, 2);
  EXPECT_TRUE(Items(target()).empty());
}

TEST_P(ExchangeTest, ARowReceivedAndDeletedBeforeTheNextExportIsDeletedAtItsSender) {
  AddItem(source(), 1, "from a", std::nullopt);
  ASSERT_EQ(a_->Export(File("a1.dat")), 0);
  ASSERT_EQ(b_->Import(File("a1.dat")), 0);
  // B deletes the row it received before it ever exported.
  target().Execute("DELETE FROM items");
  // B's table is empty and this is its first export, so it can know of the row only from what its
  // import recorded.
  ASSERT_EQ(b_->Export(File("b1.dat")), 0) << b_->LastError();
  ASSERT_EQ(a_->Import(File("b1.dat")), 0) << a_->LastError();
  EXPECT_EQ(a_->deleted, 1);
  EXPECT_TRUE(Items(source()).empty());
}

TEST_P(ExchangeTest, AnExportWithoutChangesChangesNothing) {
  AddItem(source(), 1, "one", std::nullopt);
  ASSERT_EQ(a_->Export(File("a1.dat")), 0);
  ASSERT_EQ(b_->Import(File("a1.dat")), 0);
  const std::vector<DbRow> before = Items(target());
  // The start time is one second after the row's update time, so the row is not due to be sent.
  // Its absence from the file must not be read as a deletion at B.
  ASSERT_EQ(a_->Export(File("a2.dat"), "2024-03-01 10:00:01"), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a2.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->inserted + b_->updated + b_->deleted, 0);
  EXPECT_EQ(b_->since_time, "2024-03-01 10:00:01");
  EXPECT_EQ(Items(target()), before);
}

TEST_P(ExchangeTest, AFileOlderThanOneAppliedAnswersOneAndChangesNothing) {
  AddItem(source(), 1, "older", std::nullopt);
  ASSERT_EQ(a_->Export(File("a1.dat")), 0);
  source().Execute("UPDATE items SET name = 'newer', VOREPL_UPD = '2024-03-01 11:00:00'");
  ASSERT_EQ(a_->Export(File("a2.dat")), 0);
  // The second file is applied although the first never arrived: a gap in the sequence does not
  // stop an import.
  ASSERT_EQ(b_->Import(File("a2.dat")), 0);
  EXPECT_EQ(b_->Import(File("a1.dat")), 1);
  EXPECT_EQ(b_->inserted + b_->updated + b_->deleted, 0);
  // The very file applied last answers 1 as well, so receiving a file twice does no harm.
  EXPECT_EQ(b_->Import(File("a2.dat")), 1);
  EXPECT_EQ(target().Scalar("SELECT name FROM items"), "newer");
}

TEST_P(ExchangeTest, AMissingTableFailsTheFileUntilItComesAgain) {
  target().Execute("CREATE TABLE others (k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD " +
                   target().TimestampType() + ")");
  // OTHERS is selected at B only, so the file has no section for it. That fails the whole file:
  // the rows of ITEMS, which did arrive, are not applied either.
  b_->Select("OTHERS");
  AddItem(source(), 1, "one", std::nullopt);
  ASSERT_EQ(a_->Export(File("a1.dat")), 0);
  EXPECT_EQ(b_->Import(File("a1.dat")), -1);
  EXPECT_NE(b_->LastError().find("OTHERS"), std::string::npos) << b_->LastError();
  EXPECT_TRUE(Items(target()).empty());
  // The same file, once the partner sends the table or the node stops
  // replicating it, applies: it was not counted as applied.
  b_->tables().Move(1, 0);
  // The move has put OTHERS at index 0 of the two tables, so this deselects OTHERS and leaves
  // ITEMS selected.
  b_->tables().SetSelected(0, 0);
  EXPECT_EQ(b_->Import(File("a1.dat")), 0) << b_->LastError();
  EXPECT_EQ(Items(target()).size(), 1u);
}

TEST_P(ExchangeTest, AnImportThatFailedIsAppliedWhenRetried) {
  target().Execute("DROP TABLE items");
  CreateItems(target(), /*withData=*/false);
  AddItem(source(), 1, "one", std::string("\x01\x02", 2));
  ASSERT_EQ(a_->Export(File("a1.dat")), 0);
  EXPECT_EQ(b_->Import(File("a1.dat")), -1);
  EXPECT_NE(b_->LastError().find("no column DATA"), std::string::npos) << b_->LastError();
  // The column is added behind VOREPL_UPD, while the source has it before VOREPL_ID. The import
  // must therefore match columns by name, not by position.
  target().Execute("ALTER TABLE items ADD data " + target().BinaryType());
  ASSERT_EQ(b_->Import(File("a1.dat")), 0) << b_->LastError();
  EXPECT_EQ(Items(target()), Items(source()));
}

TEST_P(ExchangeTest, HostileTableAndColumnNamesAreQuoted) {
  // Names that would end the statement and drop a table if pasted.
  const std::string create =
      "CREATE TABLE \"it\"\"em; DROP TABLE keep; --\" (k INTEGER PRIMARY KEY, \"n\"\"ame'); --\" VARCHAR(20), "
      "VOREPL_ID INTEGER, VOREPL_UPD ";
  for (NodeDatabase* db : {&source(), &target()}) {
    db->Execute("CREATE TABLE keep (x INTEGER)");
    db->Execute(create + db->TimestampType() + ")");
  }
  // The list holds the plain name in upper case, with one double quote where the SQL text above
  // doubles it; quoting it is left to the export and import.
  const std::string listed = "IT\"EM; DROP TABLE KEEP; --";
  a_->Select(listed);
  b_->Select(listed);
  source().Execute(std::string("INSERT INTO \"it\"\"em; DROP TABLE keep; --\" VALUES (1, 'v', NULL, '") + kT0 + "')");
  ASSERT_EQ(a_->Export(File("a1.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a1.dat")), 0) << b_->LastError();
  EXPECT_EQ(target().Scalar("SELECT \"n\"\"ame'); --\" FROM \"it\"\"em; DROP TABLE keep; --\""), "v");
  // A count of 0 shows that the table is still there and empty; had it been dropped, the query
  // would have no table to count.
  for (NodeDatabase* db : {&source(), &target()}) EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM keep"), "0");
}

// Fixed-length texts as key and value: given ids by their key, inserted,
// then updated, each arrives whole (a cast to the bare type would read as
// a length of one).
TEST_P(ExchangeTest, FixedLengthTextsArriveWholeAsKeysAndAsValues) {
  for (NodeDatabase* db : {&source(), &target()})
    db->Execute("CREATE TABLE codes (code CHAR(5) PRIMARY KEY, label CHAR(8), VOREPL_ID INTEGER, VOREPL_UPD " +
                db->TimestampType() + ")");
  a_->Select("CODES");
  b_->Select("CODES");
  // One row fills both columns to their full length, one is shorter in both, and one has a NULL
  // label.
  for (const char* row : {"'abcde', 'labelled'", "'bc', 'x'", "'z', NULL"})
    source().Execute(std::string("INSERT INTO codes VALUES (") + row + ", NULL, '" + kT0 + "')");
  // Trimmed: a partner of another database may pad them.
  const std::string rows = "SELECT rtrim(code), rtrim(label), VOREPL_ID, VOREPL_UPD FROM codes ORDER BY code";
  ASSERT_EQ(a_->Export(File("a1.dat")), 0) << a_->LastError();
  // The export finds each row by its key to store the new id. A key cut to one character would
  // miss 'abcde' and 'bc', leaving them without an id and the count below 3.
  EXPECT_EQ(source().Scalar("SELECT COUNT(*) FROM codes WHERE VOREPL_ID > 0"), "3");
  ASSERT_EQ(b_->Import(File("a1.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->inserted, 3);
  EXPECT_EQ(target().Query(rows), source().Query(rows));

  // Every label changes, the NULL one included, to a text one character short of the column's
  // eight.
  source().Execute("UPDATE codes SET label = 'relabel', VOREPL_UPD = '2024-03-01 11:00:00'");
  ASSERT_EQ(a_->Export(File("a2.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a2.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->updated, 3);
  EXPECT_EQ(target().Query(rows), source().Query(rows));
}

}  // namespace
}  // namespace kestrum
