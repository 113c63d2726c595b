/*
 * Checks how a table list takes in, orders, copies and drops tables, with no database behind it.
 * Items enter either one by one through Add or by merging a made-up catalogue, and the outcome is
 * mostly compared as "NAME:selected" text in list order. Several tests merge into a list that
 * already has items, because order and selection must survive from what was there before.
 */
#include "data/table_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// A back-end whose catalogue is whatever the test says.
class ListedCatalogue final : public CTableList {
 public:
  // Hands the catalogue straight to the merge step, so no connection is needed.
  void Read(const std::vector<CatalogueTable>& catalogue) { MergeCatalogue(catalogue); }
};

// Has both replication columns and one ordinary column. The mixed case of the names lets the tests
// see that matching ignores case and that the list stores upper case.
CatalogueTable Replicable(const std::string& name) {
  return {name, {{"vorepl_id", 4}, {"Name", 12}, {"VOREPL_UPD", 93}}};
}

// "NAME:selected" per item, in list order.
std::vector<std::string> Show(const CTableList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetName(i) + ":" + std::to_string(list.IsSelected(i)));
  return out;
}

using Names = std::vector<std::string>;

TEST(TableList, AddRefusesNamesThatDoNotFitOrAreListed) {
  CTableList list;
  EXPECT_TRUE(list.Add("T1", 1, 2));
  // 39 characters is the longest name that fits; 40 is refused. The refused second "T1" also
  // leaves the first one selected.
  EXPECT_TRUE(list.Add(std::string(39, 'N'), 0, 2));
  EXPECT_FALSE(list.Add(std::string(40, 'N'), 1, 2));
  EXPECT_FALSE(list.Add("T1", 0, 2));
  EXPECT_EQ(Show(list), (Names{"T1:1", std::string(39, 'N') + ":0"}));
  EXPECT_EQ(list.ReplColumnCount(0), 2);
  // Indexes out of range answer nothing and change nothing.
  list.SetSelected(2, 1);
  list.SetSelected(-1, 1);
  // With two items, index 2 is the first one past the end.
  EXPECT_EQ(list.GetName(2), "");
  EXPECT_EQ(list.IsSelected(-1), 0);
  EXPECT_EQ(list.ReplColumnCount(5), 0);
  EXPECT_EQ(list.GetAt(2), nullptr);
}

// `to` is a gap counted before the row is taken out: the row lands in front of the item now at
// `to`. From 0 to 2 puts T1 before T3, and 3 means the end of a three-row list. Hence 1 to 1 and 1
// to 2 both change nothing, and a gap or row outside the list is ignored.
TEST(TableList, MoveFollowsUpAndDownButNotPastTheEnds) {
  struct Case { int from, to; Names want; };
  const Case cases[] = {
      {0, 2, {"T2:1", "T1:0", "T3:1"}},   // Down on the first row
      {2, 1, {"T1:0", "T3:1", "T2:1"}},   // Up on the last row
      {0, 3, {"T2:1", "T3:1", "T1:0"}},
      {2, 0, {"T3:1", "T1:0", "T2:1"}},
      {2, 4, {"T1:0", "T2:1", "T3:1"}},   // Down on the last row
      {0, -1, {"T1:0", "T2:1", "T3:1"}},  // Up on the first row
      {1, 1, {"T1:0", "T2:1", "T3:1"}},
      {1, 2, {"T1:0", "T2:1", "T3:1"}},
      {3, 0, {"T1:0", "T2:1", "T3:1"}},
      {-1, 0, {"T1:0", "T2:1", "T3:1"}},
  };
  // Each case starts from a new list, so no move builds on another. T1 alone is unselected, which
  // shows that the selection travels with its row.
  for (const Case& c : cases) {
    CTableList list;
    list.Add("T1", 0, 2);
    list.Add("T2", 1, 2);
    list.Add("T3", 1, 2);
    list.Move(c.from, c.to);
    EXPECT_EQ(Show(list), c.want) << c.from << " to " << c.to;
  }
}

// Name, selection and replication column count are copied and the old items go, but the column
// lists stay behind.
TEST(TableList, CopyFromReplacesItemsWithoutColumns) {
  ListedCatalogue source;
  source.Read({Replicable("a"), Replicable("b")});
  source.SetSelected(1, 0);
  CTableList copy;
  copy.Add("OLD", 1, 2);
  EXPECT_EQ(&copy.CopyFrom(source), &copy);
  EXPECT_EQ(Show(copy), (Names{"A:1", "B:0"}));
  EXPECT_EQ(copy.ReplColumnCount(1), 2);
  EXPECT_EQ(copy.GetAt(0)->columns().GetCount(), 0);
  // A copy that cleared its target first would end up empty here.
  EXPECT_EQ(copy.CopyFrom(copy).GetCount(), 2) << "copying a list onto itself keeps it";
  CTableList empty;
  EXPECT_EQ(copy.CopyFrom(empty).GetCount(), 0);
}

// T1 goes although it has both replication columns: being unselected is enough.
TEST(TableList, RemoveNonReplicableDropsUnselectedItems) {
  CTableList list;
  list.Add("T1", 0, 2);
  list.Add("T2", 1, 2);
  list.Add("T3", 0, 1);
  list.RemoveNonReplicable();
  EXPECT_EQ(Show(list), (Names{"T2:1"}));
}

TEST(TableList, EnumerateListsReplicableTablesWithUpperCaseNames) {
  ListedCatalogue list;
  list.Read({
      Replicable("Orders"),
      {"only_id", {{"VOREPL_ID", 4}, {"x", 4}}},
      {"id_twice", {{"VOREPL_ID", 4}, {"vorepl_id", 4}}},  // one replication column, twice
      {"Plain", {{"a", 4}}},
      Replicable("customers"),
  });
  // Only tables with both replication columns are listed, in catalogue order, and new ones start
  // out selected.
  EXPECT_EQ(Show(list), (Names{"ORDERS:1", "CUSTOMERS:1"}));
  EXPECT_EQ(list.ReplColumnCount(0), 2);
  const CItemArray<CTableColumn>& columns = list.GetAt(0)->columns();
  ASSERT_EQ(columns.GetCount(), 3);
  EXPECT_EQ(columns.GetAt(0)->name(), "VOREPL_ID");
  EXPECT_EQ(columns.GetAt(1)->name(), "NAME");
  EXPECT_EQ(columns.GetAt(1)->type(), 12);
  EXPECT_EQ(columns.GetAt(2)->type(), 93);
}

TEST(TableList, EnumerateAgainKeepsOrderAndSelectionsWithoutDuplicates) {
  ListedCatalogue list;
  list.Read({Replicable("a"), Replicable("b"), Replicable("c")});
  list.Move(2, 0);        // C, A, B
  list.SetSelected(1, 0);  // A unselected
  list.Read({Replicable("a"), Replicable("b"), Replicable("d"), Replicable("c"), Replicable("e")});
  // Known tables keep the order C, A, B and their selections, whatever the catalogue's order; D
  // and E are appended behind them as they come.
  EXPECT_EQ(Show(list), (Names{"C:1", "A:0", "B:1", "D:1", "E:1"}));
  EXPECT_EQ(list.GetAt(0)->columns().GetCount(), 3) << "columns are not appended twice";
  // B dropped from the catalogue, C lost a replication column.
  list.Read({Replicable("a"), {"c", {{"VOREPL_ID", 4}}}, Replicable("d"), Replicable("e")});
  EXPECT_EQ(Show(list), (Names{"A:0", "D:1", "E:1"}));
}

// Tables added by name have no columns until a merge supplies them. The merge drops GONE, which
// the catalogue lacks, and keeps the list's order and B's cleared selection.
TEST(TableList, EnumerateFillsTablesLoadedFromTheJobSet) {
  ListedCatalogue list;
  list.Add("B", 0, 2);
  list.Add("GONE", 1, 2);
  list.Add("A", 1, 2);
  list.Read({Replicable("a"), Replicable("b")});
  EXPECT_EQ(Show(list), (Names{"B:0", "A:1"}));
  EXPECT_EQ(list.GetAt(0)->columns().GetCount(), 3);
}

// One column name of 40 characters shuts out its whole table, even with both replication columns
// present. Twin and TWIN are the same name in upper case, so one item remains.
TEST(TableList, EnumerateLeavesOutNamesThatDoNotFitOrRepeat) {
  const std::string n39(39, 'n'), n40(40, 'n');
  ListedCatalogue list;
  list.Read({
      Replicable(n40),
      Replicable(n39),
      {"LongColumn", {{"VOREPL_ID", 4}, {"VOREPL_UPD", 93}, {n40, 12}}},
      Replicable("Twin"),
      Replicable("TWIN"),
  });
  EXPECT_EQ(Show(list), (Names{std::string(39, 'N') + ":1", "TWIN:1"}));
}

}  // namespace
}  // namespace kestrum
