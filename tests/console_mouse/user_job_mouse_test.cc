// The console's tests that move the mouse: the pointer is shared by every
// window on the display, so this program's tests run while no other runs.
#include "console_gui/user_job_fixture.h"

namespace kestrum::console {
namespace {

// Dragging an action onto another puts it right after that one, and OK
// copies the new order into the job, which then runs it. A drag released
// beside the list moves nothing, though it passed over an item.
TEST_F(UserJobTest, DragReordersAndOkCopiesBackTheNewOrder) {
  OpenJob({{kWriteLog, "first"}, {kWriteLog, "second"}, {kWriteLog, "third"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  UserJobPropertiesDlg dialog(frame_, **draft);
  ShowInCorner(&dialog);
  DragTreeCtrl* tree = dialog.ProcessingPage()->Tree();
  ASSERT_EQ(tree->Items().size(), 3u);

  auto centre = [&](int index) {
    wxRect rect;
    tree->GetBoundingRect(tree->Items()[index], rect, true);
    return tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
  };
  auto drag = [&](wxPoint from, const std::vector<wxPoint>& path) {
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    test::Pump(50);
    sim.MouseDown();
    test::Pump(50);
    for (int step = 1; step <= 4; ++step) {
      sim.MouseMove(from + wxPoint(0, step * 2));
      test::Pump(30);
    }
    for (const wxPoint& p : path) {
      sim.MouseMove(p);
      test::Pump(50);
    }
    sim.MouseUp();
    test::Pump(200);
  };

  // Over the third item and on out below the list: no move.
  const wxPoint below = tree->ClientToScreen(wxPoint(20, tree->GetClientSize().y - 5));
  drag(centre(0), {centre(2), below});
  EXPECT_FALSE(tree->Dragging());
  // The first onto the third: after it.
  drag(centre(0), {centre(1), centre(2)});
  EXPECT_TRUE(dialog.CommitPages());
  dialog.Hide();
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems().size(), 3u);

  RunJobOnce();
  // The activity log writes on its own thread.
  const std::vector<std::string> texts = {"first", "second", "third"};
  test::PumpUntil([&] { return LoggedTexts(texts).size() >= 3; }, 10000);
  EXPECT_EQ(LoggedTexts(texts), (std::vector<std::string>{"second", "third", "first"}));
}

// A double click edits the action under the mouse; Cancel of the whole
// dialog then leaves the job's record as it was.
TEST_F(UserJobTest, DoubleClickEditsAndCancelRestoresTheRecord) {
  ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOCONFIG_PATH), "");
  OpenJob({{kWriteLog, "one"}, {kWriteLog, "two"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  auto* dialog = new UserJobPropertiesDlg(frame_, **draft);
  ShowInCorner(dialog);
  DragTreeCtrl* tree = dialog->ProcessingPage()->Tree();
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(tree->Items()[1], rect, true));
  test::ModalDriver driver;
  std::string shown;
  driver.Then([&](wxDialog* d) {
    shown = test::GetText(d, kIdLogText);
    test::SetText(d, kIdLogText, "changed");
    test::PressButton(d, wxID_OK);
  });
  wxUIActionSimulator sim;
  sim.MouseMove(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
  test::Pump(50);
  sim.MouseDblClick();
  ASSERT_TRUE(test::PumpUntil([&] { return driver.pending() == 0 && !shown.empty(); }, 5000));
  test::Pump(100);
  EXPECT_EQ(shown, "two");
  dialog->Destroy();  // Cancel: the copy is dropped
  draft->reset();

  RunJobOnce();
  const std::vector<std::string> texts = {"one", "two", "changed"};
  test::PumpUntil([&] { return LoggedTexts(texts).size() >= 2; }, 10000);
  EXPECT_EQ(LoggedTexts(texts), (std::vector<std::string>{"one", "two"}));
}

struct ActionsListTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(test::StartGui()); }
};

// The picker lists five collapsed categories; a category is no choice (OK
// and a double click keep the dialog open), a double click on "Beep"
// chooses its row.
TEST_F(ActionsListTest, OnlyAnActionKindIsChosen) {
  ActionsListDlg dialog(nullptr, ActionCatalogue());
  EXPECT_EQ(dialog.GetTitle(), "Actions List");
  wxTreeCtrl* tree = dialog.Tree();
  std::vector<wxTreeItemId> categories;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(tree->GetRootItem(), cookie); c.IsOk();
       c = tree->GetNextChild(tree->GetRootItem(), cookie)) {
    categories.push_back(c);
    EXPECT_FALSE(tree->IsExpanded(c)) << tree->GetItemText(c);
  }
  ASSERT_EQ(categories.size(), 5u);
  EXPECT_EQ(tree->GetItemText(categories[3]), "Sound");

  ShowInCorner(&dialog);
  EXPECT_FALSE(dialog.Choose()) << "nothing selected";
  tree->SelectItem(categories[3]);
  EXPECT_FALSE(dialog.Choose()) << "a category";

  auto doubleClick = [&](const wxTreeItemId& item) {
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    wxUIActionSimulator sim;
    sim.MouseMove(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    test::Pump(50);
    sim.MouseDblClick();
    test::Pump(300);
  };
  doubleClick(categories[3]);
  EXPECT_FALSE(dialog.ChosenRow());
  EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
  tree->Expand(categories[3]);
  test::Pump(100);
  wxTreeItemId beep = tree->GetFirstChild(categories[3], cookie);
  ASSERT_EQ(tree->GetItemText(beep), "Beep");
  doubleClick(beep);
  EXPECT_EQ(dialog.ChosenRow(), std::optional<int>(9));
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  dialog.Hide();
}

}  // namespace
}  // namespace kestrum::console
