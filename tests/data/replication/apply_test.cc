// How an import applies a file in batches, on every node kind: files around
// the batch and statement sizes arrive whole, a row that fails applies
// nothing and is named, and rows repeated in a file or clashing only in a
// batch's order apply as they would one by one.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/exchange_file_writer.h"
#include "data/repl_table.h"
#include "data/replication/node_kinds.h"
#include "data/replication/repl_node.h"
#include "data/vo_db_exp.h"
#include "support/scoped_registry.h"
#include "support/temp_dir.h"

namespace kestrum {
namespace {

using DbValue = test::NodeValue;
using Row = std::vector<DbValue>;

constexpr char kT0[] = "2024-03-01 10:00:00";
constexpr char kT1[] = "2024-03-01 11:00:00";

const std::vector<ExchangeColumn> kColumns = {
    {"K", 4}, {"NAME", 12}, {"CODE", 12}, {"VOREPL_ID", 4}, {"VOREPL_UPD", 93}};

class ApplyTest : public test::EachNode {
 protected:
  void SetUp() override {
    EachNode::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(100) NOT NULL, code VARCHAR(20) UNIQUE, "
                 "VOREPL_ID INTEGER, VOREPL_UPD " + db().TimestampType() + ")");
    db().Execute("CREATE INDEX items_id ON items (VOREPL_ID)");
    node_ = std::make_unique<test::ReplNode>(db(), kind().database_type, "07", dir_.path());
    node_->Select("ITEMS");
  }

  // Row k of sender 02 (id k02) with `name` and `code` (nullopt: NULL).
  Row Item(int k, const DbValue& name, const DbValue& code, const std::string& iso = kT0) const {
    return {std::to_string(k), name, code, std::to_string(k * 100 + 2), kind().time_text(iso)};
  }

  // The next file of sender 02: the section of ITEMS with `rows` and `deleted`.
  std::string Write(const std::vector<Row>& rows, const std::vector<int>& deleted = {}) {
    const std::string path = dir_.File("f" + std::to_string(++sequence_) + ".dat");
    auto writer = ExchangeFileWriter::Create(path);
    EXPECT_TRUE(writer.ok());
    EXPECT_TRUE((*writer)->WriteHeader("02", sequence_).ok());
    std::vector<ExchangeColumn> columns = rows.empty() ? std::vector<ExchangeColumn>() : kColumns;
    std::vector<Row> own = rows;
    if (kind().own_file) kind().own_file(&columns, &own);
    EXPECT_TRUE((*writer)->BeginSection("ITEMS", columns, kT0).ok());
    CIdSet ids;
    for (int id : deleted) ids.Add(id);
    EXPECT_TRUE((*writer)->WriteDeletedIds(ids).ok());
    for (const Row& row : own)
      for (const DbValue& v : row) EXPECT_TRUE((v ? (*writer)->WriteValue(*v) : (*writer)->WriteNull()).ok());
    EXPECT_TRUE((*writer)->EndSection().ok());
    EXPECT_TRUE((*writer)->Close().ok());
    return path;
  }

  std::string Count(const std::string& where = "1 = 1") {
    return *db().Scalar("SELECT COUNT(*) FROM items WHERE " + where);
  }

  test::ScopedRegistry registry_;
  test::TempDir dir_;
  std::unique_ptr<test::ReplNode> node_;
  uint32_t sequence_ = 0;
};
KESTRUM_ON_EACH_NODE(ApplyTest);

// Row counts at the edges of an import's batch and of the statements a
// back-end splits it into (multi-row inserts, id lists).
TEST_P(ApplyTest, FilesAroundTheBatchSizesArriveWhole) {
  const int batch = static_cast<int>(kApplyBatchRows);
  for (int n : {0, 1, 100, 101, 500, 501, batch, batch + 1}) {
    SCOPED_TRACE(n);
    std::vector<Row> rows;
    std::vector<int> ids;
    for (int k = 1; k <= n; ++k) {
      rows.push_back(Item(k, "n" + std::to_string(k), "c" + std::to_string(k)));
      ids.push_back(k * 100 + 2);
    }
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
    EXPECT_EQ(node_->inserted, n);
    EXPECT_EQ(Count(), std::to_string(n));

    for (int k = 1; k <= n; ++k) rows[k - 1] = Item(k, "u" + std::to_string(k), "d" + std::to_string(k), kT1);
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
    EXPECT_EQ(node_->inserted, 0);
    EXPECT_EQ(node_->updated, n);
    EXPECT_EQ(Count("name LIKE 'u%' AND code LIKE 'd%'"), std::to_string(n));

    // Sent again, equal times change nothing.
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
    EXPECT_EQ(node_->inserted + node_->updated, 0);

    ASSERT_EQ(node_->Import(Write({}, ids)), 0) << node_->LastError();
    EXPECT_EQ(node_->deleted, n);
    EXPECT_EQ(Count(), "0");
  }
}

// Deletions at the edge of their own batch: every one arrives, and the row
// not named stays.
TEST_P(ApplyTest, DeletionsAroundTheirBatchSizeAllArrive) {
  const int batch = static_cast<int>(kDeleteBatchRows);
  for (int n : {batch, batch + 1}) {
    SCOPED_TRACE(n);
    std::vector<Row> rows;
    std::vector<int> ids;
    for (int k = 1; k <= n + 1; ++k) rows.push_back(Item(k, "n" + std::to_string(k), "c" + std::to_string(k)));
    for (int k = 1; k <= n; ++k) ids.push_back(k * 100 + 2);
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
    ASSERT_EQ(node_->Import(Write({}, ids)), 0) << node_->LastError();
    EXPECT_EQ(node_->deleted, n);
    EXPECT_EQ(Count(), "1");
    EXPECT_EQ(Count("k = " + std::to_string(n + 1)), "1");
    db().Execute("DELETE FROM items");
  }
}

// One row the database refuses fails its table: nothing of the file is
// applied, deletions and earlier batches included, the file comes again,
// and the error names the row.
TEST_P(ApplyTest, ARowTheDatabaseRefusesAppliesNothingAndIsNamed) {
  const int batch = static_cast<int>(kApplyBatchRows);
  struct Case {
    const char* what;
    int rows;
    int bad;         // the row refused, from 1
    bool duplicate;  // its code is row 3's; else its name is NULL
    bool update;     // the rows are there: the file updates them
  };
  const Case cases[] = {
      {"NULL name", 250, 137, false, false},
      {"code taken", 250, 137, true, false},
      {"NULL name in the second batch", batch + 100, batch + 37, false, false},
      {"NULL name in the first row", 1, 1, false, false},
      {"NULL name in an update", 250, 137, false, true},
      {"code taken in an update", 250, 137, true, true},
  };
  db().Execute(std::string("INSERT INTO items VALUES (999999, 'kept', NULL, 99999902, '") + kT0 + "')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Row> rows;
    for (int k = 1; k <= c.rows; ++k) rows.push_back(Item(k, "n" + std::to_string(k), "c" + std::to_string(k)));
    if (c.update) {
      ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
      for (Row& row : rows) row[4] = kind().time_text(kT1);
    }
    Row& bad = rows[c.bad - 1];
    bad[c.duplicate ? 2 : 1] = c.duplicate ? DbValue("c3") : DbValue();
    const std::string before = Count();
    const int applied = node_->Counter("02");
    try {
      node_->Import(Write(rows, {99999902}));
      FAIL() << "no error";
    } catch (const CvoDBExp& e) {
      EXPECT_EQ(e.Code(), 14) << e.Text();
      EXPECT_NE(e.Text().find("ITEMS"), std::string::npos) << e.Text();
      EXPECT_NE(e.Text().find("row " + std::to_string(c.bad) + " of the file (VOREPL_ID " +
                              std::to_string(c.bad * 100 + 2) + ") cannot be " +
                              (c.update ? "updated" : "inserted")),
                std::string::npos)
          << e.Text();
    }
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(Count("VOREPL_ID = 99999902"), "1");
    EXPECT_EQ(Count("VOREPL_UPD > '" + std::string(kT0) + "'"), "0");
    EXPECT_EQ(node_->Counter("02"), applied);
    db().Execute("DELETE FROM items WHERE k <> 999999");
  }
}

// Texts that mean something in a statement, a list or an array literal
// arrive as sent, inserted and updated; a text longer than its column is
// refused where the database refuses it, never cut.
TEST_P(ApplyTest, TextsThatMeanSomethingInAListOrArrayArriveAsSent) {
  const std::vector<std::string> texts = {"a\"b", "a\\b", "{x,y}", "NULL", " spaced ", "'q", ",", "", "Gr\xc3\xbc\xc3\x9f"
                                          "e", "\\x41", "(1,2)"};
  for (const char* iso : {kT0, kT1}) {
    std::vector<Row> rows;
    for (size_t i = 0; i < texts.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      rows.push_back(Item(k, texts[i] + (iso == kT1 ? "!" : ""), i % 2 ? DbValue() : DbValue(texts[i]), iso));
    }
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
    EXPECT_EQ(node_->inserted + node_->updated, static_cast<int>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string k = std::to_string(i + 1);
      EXPECT_EQ(db().Scalar("SELECT name FROM items WHERE k = " + k), texts[i] + (iso == kT1 ? "!" : "")) << k;
      EXPECT_EQ(db().Scalar("SELECT code FROM items WHERE k = " + k), i % 2 ? DbValue() : DbValue(texts[i])) << k;
    }
  }
  if (kind().name != "OdbcPostgreSQL") return;
  EXPECT_THROW(node_->Import(Write({Item(1, std::string(101, 'x'), "c", "2024-03-01 12:00:00"),
                                    Item(2, "y", "d", "2024-03-01 12:00:00")})),
               CvoDBExp);
  EXPECT_EQ(db().Scalar("SELECT name FROM items WHERE k = 2"), texts[1] + "!");
}

// The stored rows a batch's ids meet, in the layouts ids take: dense blocks
// of one counter, rows of other databases among them (few or many), gaps
// holding rows the file does not carry, short runs and strays, ids too far
// apart for a range. Every file row is inserted or updated as the stored
// rows say, and no other row is touched. On PostgreSQL ODBC also with ids
// of another integer type and without an index on the id; on SQLite ODBC
// with tables whose ids a range would not find as a list does (text ids,
// no index or one that does not seek a range), and with ids no list finds
// stored between the file's: a real that reads as a file's id cut short,
// and a text.
TEST_P(ApplyTest, EveryLayoutOfIdsFindsExactlyItsOwnStoredRows) {
  // Counter c of database d: id c * 100 + d.
  auto ids = [](int first, int count, int step, int database) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back((first + i * step) * 100 + database);
    return out;
  };
  auto join = [](std::vector<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Layout {
    const char* what;
    std::vector<int> stored;  // rows there before, named "s"
    std::vector<int> file;    // rows of the file (database 02), named "f"
  };
  const std::vector<Layout> layouts = {
      {"a dense block, all new", {}, ids(1, 100, 1, 2)},
      {"a dense block, all there", ids(1, 100, 1, 2), ids(1, 100, 1, 2)},
      {"another database's rows between", ids(1, 100, 1, 1), ids(1, 100, 1, 2)},
      {"crowded by other databases' rows",
       join({ids(1, 100, 1, 1), ids(1, 100, 1, 3), ids(1, 100, 1, 4), ids(1, 50, 2, 2)}), ids(1, 100, 1, 2)},
      {"gaps holding rows not in the file", ids(1, 200, 1, 2), ids(1, 100, 2, 2)},
      {"short runs and strays", join({ids(1, 15, 1, 2), ids(2000, 35, 1, 2), {500002, 900002}}),
       join({ids(1, 30, 1, 2), {100002, 500002, 900002}, ids(2000, 70, 1, 2)})},
      {"too far apart for a range", ids(1, 40, 8, 2), ids(1, 80, 4, 2)},
  };
  struct Table {
    std::string what;   // empty: the fixture's table
    std::string index;  // the index of VOREPL_ID (empty: none), after "ON items "
    std::string after;  // after the table's columns
  };
  std::vector<Table> tables = {{"", "", ""}};
  if (kind().name == "OdbcPostgreSQL")
    tables = {{"BIGINT with an index", "(VOREPL_ID)", ""},
              {"INTEGER without an index", "", ""},
              {"SMALLINT with an index", "(VOREPL_ID)", ""}};
  const bool sqlite = kind().name == "OdbcSQLite";
  if (sqlite)
    tables = {{"INTEGER with an index", "(VOREPL_ID)", ""},
              {"INTEGER without an index", "", ""},
              {"VARCHAR(20) with an index", "(VOREPL_ID)", ""},
              {"INTEGER with a descending index", "(VOREPL_ID DESC)", ""},
              {"INTEGER with a partial index", "(VOREPL_ID) WHERE VOREPL_ID > 0", ""},
              {"INTEGER with an index, WITHOUT ROWID", "(VOREPL_ID)", " WITHOUT ROWID"}};
  for (const Table& table : tables) {
    SCOPED_TRACE(table.what);
    if (!table.what.empty()) {
      db().Execute("DROP TABLE items");
      db().Execute("CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(100) NOT NULL, code VARCHAR(20), VOREPL_ID " +
                   table.what.substr(0, table.what.find(' ')) + ", VOREPL_UPD " + db().TimestampType() + ")" +
                   table.after);
      if (!table.index.empty()) db().Execute("CREATE UNIQUE INDEX items_id ON items " + table.index);
    }
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(layout.what);
      // SMALLINT holds no id past 32767: the layouts shrink to fit.
      const bool small = table.what.rfind("SMALLINT", 0) == 0;
      auto fits = [small](int id) { return !small || id <= 32767; };
      db().Execute("DELETE FROM items");
      std::set<int> stored, file;
      std::string values;
      for (int id : layout.stored) {
        if (!fits(id)) continue;
        stored.insert(id);
        const std::string row = "(" + std::to_string(id) + ", 's', NULL, " + std::to_string(id) + ", '" + kT0 + "')";
        // Database type 1 takes one row a statement.
        if (kind().database_type == 1)
          db().Execute("INSERT INTO items VALUES " + row);
        else
          values += (values.empty() ? "" : ", ") + row;
      }
      if (!values.empty()) db().Execute("INSERT INTO items VALUES " + values);
      // As late as the file's rows: read as a file row's own, it would
      // hold that row back.
      const std::string odd = std::to_string(layout.file[layout.file.size() / 2]);
      if (sqlite)
        db().Execute("INSERT INTO items VALUES (-1, 'odd', NULL, " + odd + ".5, '" + kT1 + "'), (-2, 'odd', NULL, '" +
                     odd + "x', '" + kT1 + "')");
      std::vector<Row> rows;
      // In no order of ids: the lookup sorts them itself.
      for (auto it = layout.file.rbegin(); it != layout.file.rend(); ++it) {
        if (!fits(*it)) continue;
        file.insert(*it);
        rows.push_back({std::to_string(*it), "f", DbValue(), std::to_string(*it), kind().time_text(kT1)});
      }
      std::swap(rows[0], rows[rows.size() / 2]);
      ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
      int both = 0;
      for (int id : file) both += stored.count(id) ? 1 : 0;
      EXPECT_EQ(node_->inserted, static_cast<int>(file.size()) - both);
      EXPECT_EQ(node_->updated, both);
      EXPECT_EQ(Count("name = 'f'"), std::to_string(file.size()));
      EXPECT_EQ(Count("name = 's'"), std::to_string(stored.size() - both));
      EXPECT_EQ(Count("k = VOREPL_ID"), std::to_string(stored.size() + file.size() - both));
      if (sqlite) {
        EXPECT_EQ(Count("name = 'odd'"), "2");
      }
    }
  }
}

// Stored times the driver writes in other ways than the server (fractions,
// dates before Christ, infinity, years past 9999, NULL) meet a file's time
// as they always did: later, equal or earlier alike.
TEST_P(ApplyTest, StoredTimesOfEveryKindMeetTheFilesTimeAsTheDriverReadsThem) {
  if (kind().name != "OdbcPostgreSQL") GTEST_SKIP() << "times the PostgreSQL driver converts";
  struct Case {
    const char* stored;  // an SQL literal
    bool updated;        // whether a file row of kT1 overwrites it
  };
  const Case cases[] = {
      {"NULL", true},
      {"TIMESTAMP '2024-03-01 10:59:59.999999'", true},
      {"TIMESTAMP '2024-03-01 11:00:00'", false},
      {"TIMESTAMP '2024-03-01 11:00:00.5'", false},
      {"TIMESTAMP '2024-03-01 11:00:01'", false},
      {"TIMESTAMP '2024-03-01 10:00:00.000001'", true},
      {"TIMESTAMP '0001-01-01 00:00:00'", true},
      {"TIMESTAMP '0044-03-15 01:02:03 BC'", false},
      {"TIMESTAMP '9999-12-31 23:59:59.5'", false},
      {"TIMESTAMP 'infinity'", false},
      {"TIMESTAMP '-infinity'", false},
      {"TIMESTAMP '12345-01-01 00:00:00'", true},
  };
  // Enough rows for a batch's ids to be read as a range as well as a list.
  for (int rows : {1, 100}) {
    SCOPED_TRACE(rows);
    db().Execute("DELETE FROM items");
    std::vector<Row> file;
    std::string values;
    for (size_t c = 0; c < std::size(cases); ++c) {
      for (int r = 0; r < rows; ++r) {
        const int k = static_cast<int>(c) * rows + r + 1;
        values += (values.empty() ? "(" : ", (") + std::to_string(k) + ", 's', NULL, " + std::to_string(k * 100 + 2) +
                  ", " + cases[c].stored + ")";
        file.push_back(Item(k, "f", DbValue(), kT1));
      }
    }
    db().Execute("INSERT INTO items VALUES " + values);
    ASSERT_EQ(node_->Import(Write(file)), 0) << node_->LastError();
    int updated = 0;
    for (size_t c = 0; c < std::size(cases); ++c) {
      const std::string k = std::to_string(static_cast<int>(c) * rows + 1);
      EXPECT_EQ(db().Scalar("SELECT name FROM items WHERE k = " + k), cases[c].updated ? "f" : "s") << cases[c].stored;
      updated += cases[c].updated ? rows : 0;
    }
    EXPECT_EQ(node_->updated, updated);
  }
}

TEST_P(ApplyTest, ARowRepeatedInAFileMeetsWhatItsFirstOccurrenceLeft) {
  const std::vector<Row> rows = {Item(1, "first", "a"), Item(2, "other", "b"), Item(1, "second", "a", kT1),
                                 Item(1, "stale", "a", kT0)};
  ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
  EXPECT_EQ(node_->inserted, 2);
  EXPECT_EQ(node_->updated, 1);
  EXPECT_EQ(db().Scalar("SELECT name FROM items WHERE k = 1"), "second");
}

// A batch that inserts before it updates would take a unique value that an
// update of the same file frees first: applied row by row, it arrives.
TEST_P(ApplyTest, RowsThatClashOnlyInABatchsOrderApplyAsOneByOne) {
  ASSERT_EQ(node_->Import(Write({Item(1, "one", "a")})), 0) << node_->LastError();
  ASSERT_EQ(node_->Import(Write({Item(1, "one", "b", kT1), Item(2, "two", "a")})), 0) << node_->LastError();
  EXPECT_EQ(node_->inserted, 1);
  EXPECT_EQ(node_->updated, 1);
  EXPECT_EQ(db().Scalar("SELECT code FROM items WHERE k = 1"), "b");
  EXPECT_EQ(db().Scalar("SELECT code FROM items WHERE k = 2"), "a");
}

}  // namespace
}  // namespace kestrum
