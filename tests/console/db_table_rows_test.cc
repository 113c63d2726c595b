#include "console/logic/db_table_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrum::console {
namespace {

// A list written as "NAME" (ticked) and "name" (unticked), with a leading
// "-" for a table that is not replicable; and back.
std::vector<TableEntry> Parse(const std::vector<std::string>& written) {
  std::vector<TableEntry> tables;
  for (const std::string& s : written) {
    const bool replicable = s[0] != '-';
    const std::string text = replicable ? s : s.substr(1);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables.push_back({upper, text == upper, replicable ? 2 : 1});
  }
  return tables;
}

std::vector<std::string> Show(const std::vector<TableEntry>& tables) {
  std::vector<std::string> out;
  for (const TableEntry& t : tables) {
    std::string s = t.name;
    if (!t.selected)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(t.replColumnCount == 2 ? s : "-" + s);
  }
  return out;
}

TEST(DbTableRows, RowsShowOnlyReplicableTablesInListOrder) {
  const DbTableRows rows(Parse({"-LOG", "A", "b", "-TMP", "C"}));
  ASSERT_EQ(rows.RowCount(), 3);
  EXPECT_EQ(rows.Row(0).name, "A");
  EXPECT_TRUE(rows.Row(0).selected);
  EXPECT_EQ(rows.Row(1).name, "B");
  EXPECT_FALSE(rows.Row(1).selected);
  EXPECT_EQ(rows.Row(2).name, "C");
}

// Ticks are taken row by row into the tables the rows show; a table without
// a row keeps its flag, and a tick list of the wrong length changes nothing.
TEST(DbTableRows, TicksGoToTheTablesTheRowsShow) {
  DbTableRows rows(Parse({"-LOG", "A", "b", "-tmp", "C"}));
  rows.TakeTicks({false, true, false});
  EXPECT_EQ(Show(rows.Tables()), (std::vector<std::string>{"-LOG", "a", "B", "-tmp", "c"}));
  rows.TakeTicks({true});
  EXPECT_EQ(Show(rows.Tables()), (std::vector<std::string>{"-LOG", "a", "B", "-tmp", "c"}));
}

// Up and Down move the row's table past the neighbouring row's table
// (tables without a row stay where they are relative to the others), keep
// every tick, and answer the row now selected or -1 when nothing moved.
TEST(DbTableRows, UpAndDownMoveTablesWithTheirTicks) {
  struct Case {
    std::vector<std::string> before;
    bool up;
    int row;
    int answer;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"A", "b", "C"}, true, 1, 0, {"b", "A", "C"}},
      {{"A", "b", "C"}, true, 2, 1, {"A", "C", "b"}},
      {{"A", "b", "C"}, false, 0, 1, {"b", "A", "C"}},
      {{"A", "b", "C"}, false, 1, 2, {"A", "C", "b"}},
      // Nothing at the ends or without a selection.
      {{"A", "b", "C"}, true, 0, -1, {"A", "b", "C"}},
      {{"A", "b", "C"}, false, 2, -1, {"A", "b", "C"}},
      {{"A", "b", "C"}, true, -1, -1, {"A", "b", "C"}},
      {{"A", "b", "C"}, false, -1, -1, {"A", "b", "C"}},
      {{"A", "b", "C"}, false, 3, -1, {"A", "b", "C"}},
      {{}, true, 0, -1, {}},
      // A table without a row between the two: the moved table jumps it.
      {{"A", "-LOG", "b"}, true, 1, 0, {"b", "A", "-LOG"}},
      {{"A", "-LOG", "b"}, false, 0, 1, {"-LOG", "b", "A"}},
      {{"-LOG", "a", "B", "-TMP"}, false, 0, 1, {"-LOG", "B", "a", "-TMP"}},
  };
  for (const Case& c : cases) {
    DbTableRows rows(Parse(c.before));
    const int answer = c.up ? rows.MoveUp(c.row) : rows.MoveDown(c.row);
    EXPECT_EQ(answer, c.answer) << (c.up ? "up " : "down ") << c.row;
    EXPECT_EQ(Show(rows.Tables()), c.after) << (c.up ? "up " : "down ") << c.row;
  }
}

// The fault this page had: a tick cleared in the list and then Up pressed
// came back, because the move refilled from a list that had not taken it.
TEST(DbTableRows, ATickClearedBeforeAMoveStaysCleared) {
  DbTableRows rows(Parse({"A", "B", "C"}));
  rows.TakeTicks({true, true, false});
  ASSERT_EQ(rows.MoveUp(2), 1);
  rows.TakeTicks({false, false, true});  // the list's ticks as now shown
  ASSERT_EQ(rows.MoveDown(0), 1);
  EXPECT_EQ(Show(rows.Tables()), (std::vector<std::string>{"c", "a", "B"}));
}

}  // namespace
}  // namespace kestrum::console
