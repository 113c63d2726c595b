/*
 * Tests the console's tree by feeding it reports and reading back its items. Apply receives each
 * report; ItemOfNode and ActionItems then find the items by node id, so that parent, text, image
 * and data can be compared. The tests also cover reports that match no item, and which selections
 * count as a node.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "console/ui/art.h"
#include "console/ui/kestrum_view.h"
#include "gui_session.h"

namespace kestrum::console {
namespace {

struct ViewTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    frame = new wxFrame(nullptr, wxID_ANY, "view");
    view = new KestrumView(frame);
  }
  // Destroying the frame also destroys the view, which is its child window.
  void TearDown() override { frame->Destroy(); }
  wxFrame* frame = nullptr;
  KestrumView* view = nullptr;
};

TEST_F(ViewTest, ReportsMakeChangeAndRemoveItems) {
  EXPECT_EQ(view->GetImageList()->GetImageCount(), kTreeImageCount);
  // The flag after the id picks the root: true puts the node under the jobs, false under the
  // services.
  view->Apply(NodeAdded{1001, true, "Orders", 1, {"Write Log", "File Transport"}});
  view->Apply(NodeAdded{11, false, "Internal Schedule", 1, {}});
  const wxTreeItemId job = view->ItemOfNode(1001);
  ASSERT_TRUE(job.IsOk());
  EXPECT_EQ(view->GetItemParent(job), view->JobsRoot());
  EXPECT_EQ(view->GetItemParent(view->ItemOfNode(11)), view->ServicesRoot());
  EXPECT_EQ(view->ItemDataOf(job), 1001);
  EXPECT_TRUE(view->IsExpanded(view->JobsRoot()));

  // The four counters fill the text in order: 1 executed, 7 inserted, 8 updated, 9 deleted.
  view->Apply(NodeStateChanged{1001, 0, "Orders", {1, 7, 8, 9}});
  EXPECT_EQ(view->GetItemImage(job), 0);
  EXPECT_EQ(view->GetItemImage(job, wxTreeItemIcon_Selected), 0);
  EXPECT_EQ(view->GetItemText(job), "Orders (Executed=1, Rows Inserted=7, Updated=8, Deleted=9)");
  // A report without a name leaves the text as it was, with no counters added.
  view->Apply(NodeStateChanged{11, 2, std::nullopt, {}});
  EXPECT_EQ(view->GetItemText(view->ItemOfNode(11)), "Internal Schedule");

  // Actions are counted from 0, so 1 means "File Transport".
  view->Apply(ActionProgress{1001, 1, true});
  EXPECT_EQ(view->GetItemImage(view->ActionItems(1001)[1]), kImageActionRunning);
  view->Apply(ActionProgress{1001, 1, false});
  EXPECT_EQ(view->GetItemImage(view->ActionItems(1001)[1]), kImageActionIdle);

  // The new list replaces the old one: two actions become one.
  view->Apply(ActionsChanged{1001, {"Beep"}});
  ASSERT_EQ(view->ActionItems(1001).size(), 1u);
  EXPECT_EQ(view->GetItemText(view->ActionItems(1001)[0]), "Beep");
  EXPECT_EQ(view->ItemDataOf(view->ActionItems(1001)[0]), 100);

  view->Apply(NodeRemoved{1001});
  EXPECT_FALSE(view->ItemOfNode(1001).IsOk());
  EXPECT_EQ(view->GetChildrenCount(view->JobsRoot()), 0u);
}

// Reports for nodes that are not listed, and actions out of range, change
// nothing.
TEST_F(ViewTest, ReportsForUnknownNodesChangeNothing) {
  view->Apply(NodeAdded{1001, true, "Orders", 1, {"Write Log"}});
  // 100 is also the data the "Beep" item carries in the test above, so an action must not be taken
  // for a node of that id.
  for (int id : {5, 100, 2000}) view->Apply(NodeStateChanged{id, 0, "x", {}});
  view->Apply(NodeStateChanged{1001, 99, "Orders", {}});  // no such image
  view->Apply(ActionProgress{1001, 1, true});
  view->Apply(ActionProgress{1001, -1, true});
  view->Apply(ActionProgress{1002, 0, true});
  view->Apply(NodeRemoved{1002});
  EXPECT_EQ(view->GetItemImage(view->ItemOfNode(1001)), 1);
  EXPECT_EQ(view->GetItemImage(view->ActionItems(1001)[0]), kImageActionIdle);
  // With false only direct children are counted; a recursive count would include the job's action
  // and give 2.
  EXPECT_EQ(view->GetChildrenCount(view->JobsRoot(), false), 1u);
}

TEST_F(ViewTest, RootsAndActionsSelectNoNode) {
  view->Apply(NodeAdded{1001, true, "Orders", 1, {"Write Log"}});
  view->SelectItem(view->JobsRoot());
  EXPECT_FALSE(view->SelectedNodeId());
  // Selecting an action does not select the job it belongs to.
  view->SelectItem(view->ActionItems(1001)[0]);
  EXPECT_FALSE(view->SelectedNodeId());
  view->SelectItem(view->ItemOfNode(1001));
  EXPECT_EQ(view->SelectedNodeId(), std::optional<int>(1001));
}

}  // namespace
}  // namespace kestrum::console
