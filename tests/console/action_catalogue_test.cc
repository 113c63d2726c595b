/*
 * Compares the picker's catalogue, entry by entry, with a fixed list of categories and kinds, and
 * looks each kind's id up again to confirm its row. A change to the table's ids, names or order
 * therefore has to be repeated in the list here.
 */
#include "console/binding/action_catalogue.h"

#include <gtest/gtest.h>

#include "engine/actions/action_table.h"

namespace kestrum::console {
namespace {

// The picker lists the action table's kinds under the five categories, in
// table order; each kind names its row, which leads back to its id.
TEST(ActionCatalogue, KindsUnderTheirCategoriesInTableOrder) {
  struct Expected {
    const char* category;
    std::vector<std::pair<int32_t, const char*>> kinds;
  };
  const Expected expected[] = {
      {"Dialup", {{1, "Dialup Connect"}, {2, "Dialup Disconnect"}}},
      {"External Applications", {{5, "Execute External Application"}}},
      {"Job Management. Node Services",
       {{10, "Sleep"}, {12, "Start Send Job"}, {13, "Start Receive Job"}, {14, "Start Job"}, {15, "Stop Job"},
        {16, "Write Log"}}},
      {"Sound", {{31, "Beep"}}},
      {"Transport", {{40, "FTP Transport"}, {45, "File Transport"}}},
  };
  const std::vector<PickerCategory> catalogue = ActionCatalogue();
  // The sizes are asserted, not just expected, because the loops index both lists with the same
  // counters.
  ASSERT_EQ(catalogue.size(), std::size(expected));
  for (size_t c = 0; c < catalogue.size(); ++c) {
    EXPECT_EQ(catalogue[c].name, expected[c].category);
    ASSERT_EQ(catalogue[c].kinds.size(), expected[c].kinds.size()) << catalogue[c].name;
    for (size_t k = 0; k < catalogue[c].kinds.size(); ++k) {
      const PickerKind& kind = catalogue[c].kinds[k];
      EXPECT_EQ(kind.actionId, expected[c].kinds[k].first);
      EXPECT_EQ(kind.name, expected[c].kinds[k].second);
      EXPECT_EQ(kind.row, FindActionType(kind.actionId)) << kind.name;
    }
  }
  // The loop would still pass if all rows shifted together, so one is pinned: 2 + 1 + 6 kinds
  // precede "Beep", which makes it row 9 counted from 0.
  EXPECT_EQ(catalogue[3].kinds[0].row, 9) << "\"Beep\" is row 9";
}

}  // namespace
}  // namespace kestrum::console
