// How database type 1 updates the rows of an import: a quick statement that
// leaves the key and the id alone where they stay as they are, the full one
// where they change or where a trigger or foreign key could tell the two
// apart. Either way the rows end up as the file has them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "data/dao/dao_file_fixture.h"
#include "data/exchange_file_writer.h"
#include "data/vo_db_exp.h"

namespace kestrum {
namespace {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

constexpr char kT0[] = "03/01/2024 10:00:00";
constexpr char kT1[] = "03/01/2024 11:00:00";

// The section's columns, with type 1's type numbers.
const std::vector<ExchangeColumn> kColumns = {
    {"K", 4},    {"NAME", 10}, {"B", 11},         {"BIG", 16},        {"D", 7},
    {"FLAG", 1}, {"DAY", 8},   {"VOREPL_ID", 4}, {"VOREPL_UPD", 8},
};

class DaoUpdateTest : public test::DaoFileFixture {
 protected:
  void SetUp() override {
    Open({"CREATE TABLE items (k INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, b BLOB, big BIGINT, "
          "d DOUBLE, flag BOOLEAN, day DATETIME, VOREPL_ID INTEGER, VOREPL_UPD DATETIME)"});
  }
  // Every row of `sql`, each value as typeof:quote(value).
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::vector<std::string> Stored() {
    return Rows("SELECT k, name, quote(b), typeof(big) || ':' || quote(big), typeof(d) || ':' || quote(d), "
                "quote(flag), quote(day), VOREPL_ID, VOREPL_UPD FROM items ORDER BY VOREPL_ID");
  }

  // The next file of sender 02 with `rows`.
  std::string Write(const std::vector<Row>& rows) {
    const std::string path = dir_.File("f" + std::to_string(++sequence_) + ".dat");
    auto writer = ExchangeFileWriter::Create(path);
    EXPECT_TRUE(writer.ok());
    EXPECT_TRUE((*writer)->WriteHeader("02", sequence_).ok());
    EXPECT_TRUE((*writer)->BeginSection("ITEMS", kColumns, "2024-03-01 10:00:00").ok());
    CIdSet none;
    EXPECT_TRUE((*writer)->WriteDeletedIds(none).ok());
    for (const Row& row : rows)
      for (const Value& v : row) EXPECT_TRUE((v ? (*writer)->WriteValue(*v) : (*writer)->WriteNull()).ok());
    EXPECT_TRUE((*writer)->EndSection().ok());
    EXPECT_TRUE((*writer)->Close().ok());
    return path;
  }
  // Row `n` of sender 02 (id n02, key n unless given).
  static Row Item(int n, const std::string& when, const Value& name, std::optional<int> key = std::nullopt) {
    return {std::to_string(key.value_or(n)), name, std::string("\x01\x00\x02", 3), "9223372036854775807",
            "0.1",                           "-1", "12/31/1999 23:59:58",          std::to_string(n * 100 + 2),
            when};
  }

  uint32_t sequence_ = 0;
};

// The same file lands the same on a table the quick statement serves (a
// unique id) and on tables it does not: a trigger on the key, a foreign key,
// an id that is not unique. A changed key and NULLs of every type arrive.
TEST_F(DaoUpdateTest, EveryValueAndAChangedKeyArriveWhicheverStatementUpdates) {
  struct Case {
    const char* what;
    const char* setup;
    bool fullStatement;  // the trigger below sees every updated row
  };
  const Case cases[] = {
      {"unique id", "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)", false},
      {"trigger", "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)", true},
      {"referenced", "CREATE UNIQUE INDEX items_id ON items (VOREPL_ID);"
                     "CREATE TABLE child (k INTEGER REFERENCES items (k))", false},
      {"id not unique", "CREATE INDEX items_id ON items (VOREPL_ID)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("DROP TRIGGER IF EXISTS items_key; DROP TABLE IF EXISTS child; DROP TABLE IF EXISTS seen; "
         "DELETE FROM items; DROP INDEX IF EXISTS items_id");
    Exec(c.setup);
    Exec("CREATE TABLE seen (k INTEGER)");
    if (c.fullStatement)
      Exec("CREATE TRIGGER items_key AFTER UPDATE OF k ON items BEGIN INSERT INTO seen VALUES (new.k); END");
    std::vector<Row> rows;
    for (int n = 1; n <= 3; ++n) rows.push_back(Item(n, kT0, "n" + std::to_string(n)));
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();

    rows[0] = Item(1, kT1, "one");
    rows[1] = Item(2, kT1, "two", 20);  // the key changes
    rows[2] = {"3", "three", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "302", kT1};
    ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
    EXPECT_EQ(node_->updated, 3);
    EXPECT_EQ(Stored(), (std::vector<std::string>{
                            "1|one|X'010002'|integer:9223372036854775807|real:0.1|1|'1999-12-31 23:59:58'|102|"
                            "2024-03-01 11:00:00",
                            "20|two|X'010002'|integer:9223372036854775807|real:0.1|1|'1999-12-31 23:59:58'|202|"
                            "2024-03-01 11:00:00",
                            "3|three|NULL|null:NULL|null:NULL|NULL|NULL|302|2024-03-01 11:00:00",
                        }));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM seen"), std::vector<std::string>{c.fullStatement ? "3" : "0"});
  }
}

// A row refused in the middle of a batch, by the quick statement (NULL
// name) or the full one (a changed key that another row holds), applies
// nothing of the file and is named.
TEST_F(DaoUpdateTest, ARefusedUpdateInTheMiddleAppliesNothingAndIsNamed) {
  Exec("CREATE UNIQUE INDEX items_id ON items (VOREPL_ID)");
  std::vector<Row> rows;
  for (int n = 1; n <= 250; ++n) rows.push_back(Item(n, kT0, "n" + std::to_string(n)));
  ASSERT_EQ(node_->Import(Write(rows)), 0) << node_->LastError();
  const std::vector<std::string> before = Stored();
  for (bool keyTaken : {false, true}) {
    SCOPED_TRACE(keyTaken ? "key taken" : "NULL name");
    std::vector<Row> update;
    for (int n = 1; n <= 250; ++n) update.push_back(Item(n, kT1, "u" + std::to_string(n)));
    update[136] = keyTaken ? Item(137, kT1, "u137", 3) : Item(137, kT1, std::nullopt);
    try {
      node_->Import(Write(update));
      FAIL() << "no error";
    } catch (const CvoDBExp& e) {
      EXPECT_EQ(e.Code(), 14) << e.Text();
      EXPECT_NE(e.Text().find("row 137 of the file (VOREPL_ID 13702) cannot be updated"), std::string::npos)
          << e.Text();
    }
    EXPECT_EQ(Stored(), before);
  }
}

}  // namespace
}  // namespace kestrum
