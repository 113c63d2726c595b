// Behaviours every back-end shares beyond the exchange itself: the values
// of each kind, a commit that fails, connections side by side, generated
// columns, and files from a node of another database type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/backends/backend_registry.h"
#include "data/replication/node_kinds.h"
#include "data/replication/repl_node.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using test::NodeDatabase;
using test::NodeRow;
using test::NodeValue;
using test::ReplNode;

// Change time of the rows to be sent. It lies after the default `since` of ReplNode::Export
// (1990), so a plain export picks them up.
constexpr char kT0[] = "2024-03-01 10:00:00";

// Two databases of the kind under test: a sender and a receiver.
class SuiteTest : public test::EachNode {
 protected:
  // A skip or fatal failure inside a called function returns from that function only, so the state
  // is checked after each step before its database is used. Both nodes can share one directory
  // because ReplNode numbers its index files.
  void SetUp() override {
    EachNode::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    test::MakeNodeDatabase(GetParam(), &other_);
    if (IsSkipped() || HasFatalFailure()) return;
    a_ = std::make_unique<ReplNode>(db(), kind().database_type, "01", dir_.path());
    b_ = std::make_unique<ReplNode>(*other_, kind().database_type, "02", dir_.path());
  }
  NodeDatabase& target() { return *other_; }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // Members are destroyed in reverse order: the nodes go first, then the second database, the
  // directory and the registry scope they worked in.
  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<NodeDatabase> other_;
  std::unique_ptr<ReplNode> a_;
  std::unique_ptr<ReplNode> b_;
};
KESTRUM_ON_EACH_NODE(SuiteTest);

// Sends one row of NULLs and two rows of edge values, then compares both tables cell by cell.
TEST_P(SuiteTest, EveryKindOfValueArrivesAsItWasStored) {
  std::string bytes(100 * 1024, '\0');
  // Every third byte is set to a value from 1 to 251 and the rest stay zero: index 0 gives 1,
  // index 3 gives 4, index 252 gives 2. The value thus has zero bytes inside it and bytes above
  // 127, which text handling would cut or change.
  for (size_t i = 0; i < bytes.size(); i += 3) bytes[i] = static_cast<char>(i % 251 + 1);
  for (NodeDatabase* d : {&db(), &target()})
    d->Execute("CREATE TABLE vals (k INTEGER PRIMARY KEY, t VARCHAR(20), b " + d->BinaryType() +
               ", big BIGINT, d DOUBLE PRECISION, flag BOOLEAN, day " + d->TimestampType() +
               ", VOREPL_ID INTEGER, VOREPL_UPD " + d->TimestampType() + ")");
  // Apart from the key, the fields hold SQL source text, so strings bring their own quotes and
  // NULL has none.
  struct Row {
    int k;
    std::string t, b, big, d, flag, day;
  };
  const std::string upd = std::string("'") + kT0 + "'";
  // The second row holds an empty string and empty binary, which must not be mixed up with the
  // NULLs of the first. The big integers are the largest 64-bit value and one above the smallest;
  // the dates include a leap day.
  const Row rows[] = {
      {1, "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
      {2, "''", db().BinaryLiteral(""), "9223372036854775807", "1234567.891", "TRUE", "'1999-12-31 23:59:58'"},
      {3, "'x'", db().BinaryLiteral(bytes), "-9223372036854775807", "1e-300", "FALSE", "'2024-02-29 00:00:00'"},
  };
  for (const Row& r : rows)
    db().Execute("INSERT INTO vals VALUES (" + std::to_string(r.k) + ", " + r.t + ", " + r.b + ", " + r.big + ", " +
                 r.d + ", " + r.flag + ", " + r.day + ", NULL, " + upd + ")");
  a_->Select("VALS");
  b_->Select("VALS");
  ASSERT_EQ(a_->Export(File("a.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a.dat")), 0) << b_->LastError();
  EXPECT_EQ(b_->inserted, 3);
  // Both sides are read after the exchange. VOREPL_ID goes in as NULL, yet it is compared too, so
  // the two nodes must agree on it.
  const std::string query = "SELECT k, t, b, big, d, flag, day, VOREPL_ID, VOREPL_UPD FROM vals ORDER BY k";
  const std::vector<NodeRow> sent = db().Query(query);
  const std::vector<NodeRow> got = target().Query(query);
  // Must stop the test on a mismatch, since the loop below indexes `got` by the size of `sent`.
  ASSERT_EQ(got.size(), sent.size());
  for (size_t r = 0; r < sent.size(); ++r)
    for (size_t c = 0; c < sent[r].size(); ++c) {
      // NULL against a value is reported here; the contents are compared only when both cells have
      // one. Messages show 40 characters, because the binary cell stands for 100 KB.
      EXPECT_EQ(got[r][c].has_value(), sent[r][c].has_value()) << "row " << r << " column " << c;
      if (got[r][c] && sent[r][c] && *got[r][c] != *sent[r][c])
        ADD_FAILURE() << "row " << r << " column " << c << ": sent " << sent[r][c]->substr(0, 40) << ", got "
                      << got[r][c]->substr(0, 40);
    }
  // Numbers as numbers: the partner computes with them.
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM vals WHERE big > 9223372036854775806"), "1");
  // A narrow range around 1234567.891 leaves room for binary rounding but not for a lost decimal.
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM vals WHERE d > 1234567.89 AND d < 1234567.892"), "1");
  // 1e-300 has to stay above zero; if it were rounded to 0 on the way, the count would be 0.
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM vals WHERE d > 0 AND d < 1e-299"), "1");
}

// The failure has to come at the commit and not at an insert, which the deferred foreign key
// brings about.
TEST_P(SuiteTest, ACommitThatFailsLeavesNothingAppliedAndTheFileToComeAgain) {
  for (NodeDatabase* d : {&db(), &target()}) {
    d->Execute("CREATE TABLE parent (k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD " + d->TimestampType() + ")");
    // DEFERRABLE INITIALLY DEFERRED puts off the check of `p` until the commit, so the child row
    // itself is accepted while parent 7 is missing.
    d->Execute("CREATE TABLE child (k INTEGER PRIMARY KEY, p INTEGER REFERENCES parent (k) DEFERRABLE INITIALLY "
               "DEFERRED, VOREPL_ID INTEGER, VOREPL_UPD " + d->TimestampType() + ")");
  }
  db().Execute(std::string("INSERT INTO parent VALUES (7, NULL, '") + kT0 + "')");
  db().Execute(std::string("INSERT INTO child VALUES (1, 7, NULL, '") + kT0 + "')");
  // The receiver replicates the child only: its parent never arrives.
  a_->Select("PARENT");
  a_->Select("CHILD");
  b_->Select("CHILD");
  ASSERT_EQ(a_->Export(File("a.dat")), 0) << a_->LastError();
  EXPECT_EQ(b_->Import(File("a.dat")), -1);
  EXPECT_NE(b_->LastError().find("cannot be committed"), std::string::npos) << b_->LastError();
  // The child row was inserted before the commit failed, so an empty table shows that the whole
  // file was rolled back.
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM child"), "0");
  EXPECT_EQ(b_->Counter("01"), 0);  // not applied: the file comes again
  b_->Select("PARENT");
  // Select appends PARENT at index 1; the move puts it first, which gives the receiver the
  // sender's order of PARENT, CHILD.
  b_->tables().Move(1, 0);
  ASSERT_EQ(b_->Import(File("a.dat")), 0) << b_->LastError();
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM child"), "1");
  // The receiver keeps its counter under the sender's id, "01". It moves from 0 to 1 only with the
  // import that succeeded.
  EXPECT_EQ(b_->Counter("01"), 1);
}

TEST_P(SuiteTest, ConnectionsSideBySideDoNotDisturbEachOther) {
  for (NodeDatabase* d : {&db(), &target()})
    d->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, VOREPL_ID INTEGER, VOREPL_UPD " + d->TimestampType() + ")");
  db().Execute(std::string("INSERT INTO items VALUES (1, NULL, '") + kT0 + "')");
  a_->Select("ITEMS");
  b_->Select("ITEMS");
  ASSERT_EQ(a_->Export(File("a.dat")), 0) << a_->LastError();
  // Another job's connection to the receiver's database stays open while
  // the import runs, and is closed before a third one reads.
  Result<std::unique_ptr<CDBConnection>> open = CreateDBConnection(kind().database_type);
  ASSERT_TRUE(open.ok());
  ASSERT_EQ((*open)->Connect(target().Link()), 0);
  ASSERT_EQ(b_->Import(File("a.dat")), 0) << b_->LastError();
  // The first connection must still work after the import has opened and closed its own.
  std::vector<CatalogueTable> tables;
  ASSERT_TRUE((*open)->ReadCatalogue(&tables).ok());
  Result<std::unique_ptr<CDBConnection>> third = CreateDBConnection(kind().database_type);
  ASSERT_EQ((*third)->Connect(target().Link()), 0);
  (*open)->Close();
  // Reads after the first connection has closed, so a Close that tore down something shared
  // between connections would show here.
  EXPECT_TRUE((*third)->ReadCatalogue(&tables).ok());
  EXPECT_EQ(target().Scalar("SELECT COUNT(*) FROM items"), "1");
}

// The database computes such a column itself and rejects a value written to it, so an import that
// tried to store `twice` would fail.
TEST_P(SuiteTest, AGeneratedColumnIsNeitherSentNorWritten) {
  for (NodeDatabase* d : {&db(), &target()})
    d->Execute("CREATE TABLE calc (k INTEGER PRIMARY KEY, twice INTEGER GENERATED ALWAYS AS (k * 2) STORED, "
               "name VARCHAR(10), VOREPL_ID INTEGER, VOREPL_UPD " + d->TimestampType() + ")");
  // Names its columns in order to leave out `twice`, which cannot be given a value.
  db().Execute(std::string("INSERT INTO calc (k, name, VOREPL_ID, VOREPL_UPD) VALUES (21, 'x', NULL, '") + kT0 + "')");
  a_->Select("CALC");
  b_->Select("CALC");
  ASSERT_EQ(a_->Export(File("a.dat")), 0) << a_->LastError();
  ASSERT_EQ(b_->Import(File("a.dat")), 0) << b_->LastError();
  // 42 is the receiver's own result from the k of 21 that arrived.
  EXPECT_EQ(target().Query("SELECT k, twice, name FROM calc"), (std::vector<NodeRow>{{"21", "42", "x"}}));
}

// A node of one database type and one of another.
class CrossTypeTest : public test::NodePair {
 protected:
  test::ScopedRegistry registry_;
  test::TempDir dir_;
};
KESTRUM_ON_CROSS_TYPE_PAIRS(CrossTypeTest);

// The receiver must answer -1 and leave its rows and its counter as they were.
TEST_P(CrossTypeTest, AFileFromANodeOfAnotherTypeIsRefusedBeforeAnyRowIsTouched) {
  for (NodeDatabase* d : {&source(), &target()})
    d->Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(10), VOREPL_ID INTEGER, VOREPL_UPD " +
               d->TimestampType() + ")");
  source().Execute(std::string("INSERT INTO items VALUES (1, 'sent', 101, '") + kT0 + "')");
  // Both rows are there to reveal a partial import. Row 1 shares key and id 101 with the sender's
  // newer row, so applying that row would turn 'kept' into 'sent'. Row 2 has an id the sender does
  // not have, so it would vanish if missing ids were taken as deletions.
  target().Execute(std::string("INSERT INTO items VALUES (1, 'kept', 101, '2020-01-01 00:00:00')"));
  target().Execute(std::string("INSERT INTO items VALUES (2, 'gone?', 202, '2020-01-01 00:00:00')"));
  ReplNode a(source(), source_kind().database_type, "01", dir_.path());
  ReplNode b(target(), target_kind().database_type, "02", dir_.path());
  a.Select("ITEMS");
  b.Select("ITEMS");
  ASSERT_EQ(a.Export(dir_.File("a1.dat")), 0) << a.LastError();
  // Makes the first export's index current, so the second export starts with an earlier index in
  // place.
  ASSERT_EQ(a.CommitIdIndex(), 0);
  source().Execute("DELETE FROM items");
  source().Execute(std::string("INSERT INTO items VALUES (1, 'sent', 101, '") + kT0 + "')");
  ASSERT_EQ(a.Export(dir_.File("a2.dat")), 0) << a.LastError();
  EXPECT_EQ(b.Import(dir_.File("a2.dat")), -1);
  EXPECT_NE(b.LastError().find("probably written by a node of another database type"), std::string::npos)
      << b.LastError();
  // Neither the update nor a deletion has reached the table.
  EXPECT_EQ(target().Query("SELECT name FROM items ORDER BY k"), (std::vector<NodeRow>{{"kept"}, {"gone?"}}));
  EXPECT_EQ(b.Counter("01"), 0);
}

}  // namespace
}  // namespace kestrum
