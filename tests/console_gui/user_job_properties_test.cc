#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

#include "console/binding/action_catalogue.h"
#include "console/logic/command_ids.h"
#include "console/ui/actions_list_dialog.h"
#include "console/ui/user_job_properties_dialog.h"
#include "components/VoConfig/dialog_ids.h"
#include "console_fixture.h"
#include "engine/document/job_set_document.h"
#include "engine/record/log_text_params.h"
#include "engine/record/sleep_params.h"
#include "gui_support/modal_driver.h"
#include "platform/text_field.h"
#include "support/component_registration.h"

namespace kestrum::console {
namespace {

constexpr int kSleep = 10;
constexpr int kWriteLog = 16;

// One action of a test job: "Write Log" with its text, or "Sleep" for
// `sleepMs`.
struct TestAction {
  int kind;
  std::string text;
  int sleepMs = 0;
};

std::unique_ptr<CJobAction> MakeAction(const TestAction& a) {
  if (a.kind == kSleep) {
    auto sleep = std::make_unique<CSleepParams>();
    sleep->timeout = a.sleepMs;
    return std::make_unique<CJobAction>(kSleep, std::move(sleep));
  }
  auto text = std::make_unique<CLogTextParams>();
  CopyToField(text->text, CLogTextParams::kTextWidth, a.text);
  return std::make_unique<CJobAction>(kWriteLog, std::move(text));
}

// The console with job 1001 "Orders" of `actions`; the activity log is
// written under the test's home, so a run can be read back.
struct UserJobTest : ConsoleTest {
  void SetUp() override {
    ASSERT_TRUE(test::StartGui());
    tmp_ = test::GuiHome() + "/tmp";
    mkdir(tmp_.c_str(), 0700);
    setenv("TMPDIR", tmp_.c_str(), 1);
    ConsoleTest::SetUp();
  }

  void OpenJob(const std::vector<TestAction>& actions) {
    JobSetDocument doc;
    StoredJob job;
    job.identity.SetId(1001);
    job.identity.SetName("Orders");
    job.record.identity = job.identity;
    for (const TestAction& a : actions) job.record.actions.push_back(MakeAction(a));
    const std::string local = test::GuiHome() + "/MBox1001/";
    mkdir(local.c_str(), 0700);
    CopyToField(job.record.settings.localDir, CJobSettings::kLocalDirWidth, local);
    doc.jobs.push_back(std::move(job));
    const std::string path = test::GuiHome() + "/jobs.kst";
    ASSERT_TRUE(doc.SaveFile(path).ok());
    ASSERT_TRUE(frame_->Document().Open(path));
    ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Orders ("); }, 5000));
    View().SelectItem(View().ItemOfNode(1001));
  }

  std::vector<std::string> JobActionItems() { return Children(View().ItemOfNode(1001)); }

  // The texts the job's "Write Log" actions wrote, in order.
  std::vector<std::string> LoggedTexts(const std::vector<std::string>& known) {
    std::ifstream in(tmp_ + "/log1.txt");
    std::vector<std::string> seen;
    for (std::string line; std::getline(in, line);) {
      for (const std::string& k : known) {
        if (line.find(k) != std::string::npos) seen.push_back(k);
      }
    }
    return seen;
  }

  void RunJobOnce() {
    const int before = ExecutedCount();
    ASSERT_TRUE(engine_->RunNode(1001, ConsoleEngine::kRun).ok());
    ASSERT_TRUE(test::PumpUntil([&] { return ExecutedCount() > before; }, 10000));
  }

  int ExecutedCount() {
    frame_->DrainReports();
    const std::string text = View().GetItemText(View().ItemOfNode(1001)).utf8_string();
    const size_t at = text.find("Executed=");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 9);
  }

  std::string tmp_;
};

// Shows `window` in the screen's lower right corner, away from the
// windows of the tests that run beside this one on the same display, so
// that the simulated mouse reaches it.
void ShowInCorner(wxWindow* window) {
  const wxSize screen = wxGetDisplaySize();
  const wxSize size = window->GetSize();
  window->Move(screen.x - size.x, screen.y - size.y);
  window->Show();
  window->Raise();
  test::Pump(300);
}

std::vector<std::string> TreeTexts(DragTreeCtrl* tree) {
  std::vector<std::string> texts;
  for (const wxTreeItemId& item : tree->Items()) texts.push_back(tree->GetItemText(item).utf8_string());
  return texts;
}

UserJobPropPage* ProcessingOf(wxDialog* dialog) {
  auto* sheet = dynamic_cast<UserJobPropertiesDlg*>(dialog);
  EXPECT_NE(sheet, nullptr) << "the dialog is \"" << dialog->GetTitle().utf8_string() << "\"";
  return sheet == nullptr ? nullptr : sheet->ProcessingPage();
}

// The Processing command edits a working copy: a removed action is back
// after Cancel, in the job and in the tree.
TEST_F(UserJobTest, RemoveThenCancelLeavesTheActionsUnchanged) {
  OpenJob({{kWriteLog, "one"}, {kSleep, "", 10}, {kWriteLog, "two"}});
  test::ModalDriver driver;
  std::vector<std::string> shown;
  driver.Then([&](wxDialog* dialog) {
    EXPECT_EQ(dialog->GetTitle(), "User Job Properties");
    UserJobPropPage* page = ProcessingOf(dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Title(), "Processing");
    page->Tree()->SelectItem(page->Tree()->Items()[1]);
    test::PressButton(page, UserJobPropPage::kRemoveButton);
    shown = TreeTexts(page->Tree());
    test::PressButton(dialog, wxID_CANCEL);
  });
  Command(kCmdProcessing);
  EXPECT_EQ(driver.pending(), 0u);
  EXPECT_EQ(shown, (std::vector<std::string>{"Write Log", "Write Log"}));
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Write Log", "Sleep", "Write Log"}));
  Result<std::unique_ptr<JobDraft>> again = engine_->DraftJob(1001);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ((*again)->ActionNames(), (std::vector<std::string>{"Write Log", "Sleep", "Write Log"}));
  EXPECT_FALSE(frame_->Document().IsModified());
}

// Commands without a selected action do nothing.
TEST_F(UserJobTest, CommandsWithoutASelectionDoNothing) {
  OpenJob({{kWriteLog, "one"}, {kWriteLog, "two"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  UserJobPropertiesDlg dialog(frame_, **draft);
  UserJobPropPage* page = dialog.ProcessingPage();
  page->Tree()->UnselectAll();
  test::ModalDriver driver;  // no dialog may open
  page->RemoveAction();
  page->EditAction();
  EXPECT_EQ((*draft)->ActionNames().size(), 2u);
}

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

// A copy-back refused because the job runs keeps the dialog open with a
// message naming the job; the edits stay and a later OK copies them.
TEST_F(UserJobTest, CopyBackWhileTheJobRunsKeepsTheDialogAndTheEdits) {
  ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOEXEC_PATH), "");
  OpenJob({{kSleep, "", 1500}, {kWriteLog, "after the sleep"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  UserJobPropertiesDlg dialog(frame_, **draft);
  UserJobPropPage* page = dialog.ProcessingPage();
  page->Tree()->SelectItem(page->Tree()->Items()[1]);
  page->RemoveAction();

  ASSERT_TRUE(engine_->RunNode(1001, ConsoleEngine::kRun).ok());
  ASSERT_TRUE(test::PumpUntil([&] { return engine_->Facts(1001)->state == NodeFacts::State::kBusy; }, 5000));
  {
    test::ModalDriver driver;
    driver.ThenMessageBox();
    EXPECT_FALSE(dialog.CommitPages());
    ASSERT_EQ(driver.messages().size(), 1u);
    EXPECT_NE(driver.messages()[0].find("\"Orders\" is running"), std::string::npos) << driver.messages()[0];
  }
  EXPECT_EQ(TreeTexts(page->Tree()), (std::vector<std::string>{"Sleep"}));
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Sleep", "Write Log"}));

  ASSERT_TRUE(test::PumpUntil([&] { return engine_->Facts(1001)->state != NodeFacts::State::kBusy; }, 10000));
  EXPECT_TRUE(dialog.CommitPages());
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Sleep"}));
}

// Selects the kind `name` under `category` in the "Actions List" and
// presses OK.
void PickKind(wxDialog* dialog, const std::string& category, const std::string& name) {
  auto* picker = dynamic_cast<ActionsListDlg*>(dialog);
  ASSERT_NE(picker, nullptr) << "the dialog is \"" << dialog->GetTitle().utf8_string() << "\"";
  wxTreeCtrl* tree = picker->Tree();
  wxTreeItemIdValue c1, c2;
  for (wxTreeItemId cat = tree->GetFirstChild(tree->GetRootItem(), c1); cat.IsOk();
       cat = tree->GetNextChild(tree->GetRootItem(), c1)) {
    if (tree->GetItemText(cat).utf8_string() != category) continue;
    for (wxTreeItemId kind = tree->GetFirstChild(cat, c2); kind.IsOk(); kind = tree->GetNextChild(cat, c2)) {
      if (tree->GetItemText(kind).utf8_string() == name) {
        tree->SelectItem(kind);
        test::PressButton(dialog, wxID_OK);
        return;
      }
    }
  }
  ADD_FAILURE() << "no kind " << name << " under " << category;
  test::PressButton(dialog, wxID_CANCEL);
}

// The whole path a user takes: Processing, Add through the Actions List and
// the log-text dialog, Edit cancelled and then confirmed, OK; the job then
// runs the new list.
TEST_F(UserJobTest, AddAndEditThroughTheLogTextDialogAndTheJobRunsTheNewList) {
  ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOCONFIG_PATH), "");
  OpenJob({{kWriteLog, "one"}});
  test::ModalDriver driver;
  std::vector<std::string> afterAdd;
  std::string shownForEdit;
  driver.Then([&](wxDialog* dialog) {
    UserJobPropPage* page = ProcessingOf(dialog);
    ASSERT_NE(page, nullptr);
    test::PressButton(page, UserJobPropPage::kAddButton);
    afterAdd = TreeTexts(page->Tree());
    page->Tree()->SelectItem(page->Tree()->Items()[0]);
    test::PressButton(page, UserJobPropPage::kEditButton);  // cancelled
    test::PressButton(page, UserJobPropPage::kEditButton);
    test::PressButton(dialog, wxID_OK);
  });
  driver.Then([](wxDialog* d) { PickKind(d, "Job Management. Node Services", "Write Log"); });
  driver.Then([](wxDialog* d) {
    test::SetText(d, kIdLogText, "added");
    test::PressButton(d, wxID_OK);
  });
  driver.Then([&](wxDialog* d) {
    shownForEdit = test::GetText(d, kIdLogText);
    test::SetText(d, kIdLogText, "dropped");
    test::PressButton(d, wxID_CANCEL);
  });
  driver.Then([](wxDialog* d) {
    test::SetText(d, kIdLogText, "edited");
    test::PressButton(d, wxID_OK);
  });
  Command(kCmdProcessing);
  EXPECT_EQ(driver.pending(), 0u);
  EXPECT_TRUE(driver.messages().empty()) << driver.messages()[0];
  EXPECT_EQ(afterAdd, (std::vector<std::string>{"Write Log", "Write Log"}));
  EXPECT_EQ(shownForEdit, "one");
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Write Log", "Write Log"}));
  EXPECT_TRUE(frame_->Document().IsModified());

  RunJobOnce();
  const std::vector<std::string> texts = {"one", "added", "dropped", "edited"};
  test::PumpUntil([&] { return LoggedTexts(texts).size() >= 2; }, 10000);
  EXPECT_EQ(LoggedTexts(texts), (std::vector<std::string>{"edited", "added"}));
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

// A kind whose component is not registered is not added: the message says
// why, and the list stays as it was.
TEST_F(UserJobTest, AnActionWhoseComponentIsMissingIsNotAdded) {
  OpenJob({{kWriteLog, "one"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  UserJobPropertiesDlg dialog(frame_, **draft);
  UserJobPropPage* page = dialog.ProcessingPage();
  test::ModalDriver driver;
  driver.Then([](wxDialog* d) { PickKind(d, "Sound", "Beep"); });
  driver.ThenMessageBox();
  page->AddAction();
  EXPECT_EQ(driver.pending(), 0u);
  ASSERT_EQ(driver.messages().size(), 1u);
  EXPECT_NE(driver.messages()[0].find("The action \"Beep\" was not added: "), std::string::npos)
      << driver.messages()[0];
  EXPECT_EQ(TreeTexts(page->Tree()), (std::vector<std::string>{"Write Log"}));
  EXPECT_EQ((*draft)->ActionNames(), (std::vector<std::string>{"Write Log"}));
}

// Cancel in the "Actions List" adds nothing.
TEST_F(UserJobTest, CancelInThePickerAddsNothing) {
  OpenJob({{kWriteLog, "one"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  UserJobPropertiesDlg dialog(frame_, **draft);
  test::ModalDriver driver;
  driver.Then([](wxDialog* d) { test::PressButton(d, wxID_CANCEL); });
  dialog.ProcessingPage()->AddAction();
  EXPECT_EQ(driver.pending(), 0u);
  EXPECT_EQ((*draft)->ActionNames().size(), 1u);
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
