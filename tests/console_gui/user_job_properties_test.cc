/*
 * Tests how edits to a job's action list travel from the properties dialog to the job. Two tests
 * open the dialog by command and the others build it over a draft from the engine; in both cases
 * the edits reach the job only when OK or CommitPages copies them back. A ModalDriver holds the
 * answers to the modal dialogs, queued before the call that opens them. Results are compared in
 * the dialog's tree, the draft, the console's tree and, for a run, the activity log.
 */
#include "user_job_fixture.h"

namespace kestrum::console {
namespace {

// The Processing command edits a working copy: a removed action is back
// after Cancel, in the job and in the tree.
TEST_F(UserJobTest, RemoveThenCancelLeavesTheActionsUnchanged) {
  OpenJob({{kWriteLog, "one"}, {kSleep, "", 10}, {kWriteLog, "two"}});
  test::ModalDriver driver;
  std::vector<std::string> shown;
  // Queued before the command below, which opens the dialog this step answers.
  driver.Then([&](wxDialog* dialog) {
    EXPECT_EQ(dialog->GetTitle(), "User Job Properties");
    UserJobPropPage* page = ProcessingOf(dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Title(), "Processing");
    // Index 1 is the "Sleep" between the two "Write Log" actions, so its removal leaves two equal
    // names.
    page->Tree()->SelectItem(page->Tree()->Items()[1]);
    test::PressButton(page, UserJobPropPage::kRemoveButton);
    // Taken before Cancel, while the page and its tree still exist; compared after the command
    // returns.
    shown = TreeTexts(page->Tree());
    test::PressButton(dialog, wxID_CANCEL);
  });
  Command(kCmdProcessing);
  EXPECT_EQ(driver.pending(), 0u);
  EXPECT_EQ(shown, (std::vector<std::string>{"Write Log", "Write Log"}));
  // Reports still waiting are applied first, so a change that leaked out of the dialog would show
  // in the tree.
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Write Log", "Sleep", "Write Log"}));
  // A fresh draft shows the list the engine holds, which the console's tree alone would not prove.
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

// A copy-back refused because the job runs keeps the dialog open with a
// message naming the job; the edits stay and a later OK copies them.
TEST_F(UserJobTest, CopyBackWhileTheJobRunsKeepsTheDialogAndTheEdits) {
  ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOEXEC_PATH), "");
  // The sleep of 1500 ms keeps the job busy while the copy-back is tried.
  OpenJob({{kSleep, "", 1500}, {kWriteLog, "after the sleep"}});
  Result<std::unique_ptr<JobDraft>> draft = engine_->DraftJob(1001);
  ASSERT_TRUE(draft.ok());
  UserJobPropertiesDlg dialog(frame_, **draft);
  UserJobPropPage* page = dialog.ProcessingPage();
  page->Tree()->SelectItem(page->Tree()->Items()[1]);
  page->RemoveAction();

  ASSERT_TRUE(engine_->RunNode(1001, ConsoleEngine::kRun).ok());
  // The commit must not be tried before the run has begun, or it would not be refused.
  ASSERT_TRUE(test::PumpUntil([&] { return engine_->Facts(1001)->state == NodeFacts::State::kBusy; }, 5000));
  {
    // This driver covers the refused commit only; the later one is expected to succeed without a
    // message.
    test::ModalDriver driver;
    driver.ThenMessageBox();
    EXPECT_FALSE(dialog.CommitPages());
    ASSERT_EQ(driver.messages().size(), 1u);
    EXPECT_NE(driver.messages()[0].find("\"Orders\" is running"), std::string::npos) << driver.messages()[0];
  }
  // The two lists differ now: the dialog has lost "Write Log", while the job below still has both
  // actions.
  EXPECT_EQ(TreeTexts(page->Tree()), (std::vector<std::string>{"Sleep"}));
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Sleep", "Write Log"}));

  // Waits for the sleep to end; the limit of 10000 ms leaves ample room over its 1500 ms.
  ASSERT_TRUE(test::PumpUntil([&] { return engine_->Facts(1001)->state != NodeFacts::State::kBusy; }, 10000));
  EXPECT_TRUE(dialog.CommitPages());
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Sleep"}));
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
  // This step is still running while its button presses open further dialogs, which take the later
  // steps in order: Add uses the picker and the first text dialog, the first Edit uses the
  // cancelled one and the second Edit the confirmed one. Changing the order of presses means
  // changing the order of steps.
  driver.Then([&](wxDialog* dialog) {
    UserJobPropPage* page = ProcessingOf(dialog);
    ASSERT_NE(page, nullptr);
    test::PressButton(page, UserJobPropPage::kAddButton);
    afterAdd = TreeTexts(page->Tree());
    // Item 0 is the original "one"; the added action stands at index 1. Both edits therefore apply
    // to the first action.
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
    // Read before the text is overwritten, to show that the dialog opened with the action's stored
    // text.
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
  // The streamed operand is evaluated only when the check fails, so an empty list is never
  // indexed.
  EXPECT_TRUE(driver.messages().empty()) << driver.messages()[0];
  EXPECT_EQ(afterAdd, (std::vector<std::string>{"Write Log", "Write Log"}));
  EXPECT_EQ(shownForEdit, "one");
  frame_->DrainReports();
  EXPECT_EQ(JobActionItems(), (std::vector<std::string>{"Write Log", "Write Log"}));
  EXPECT_TRUE(frame_->Document().IsModified());

  RunJobOnce();
  // "one" and "dropped" are searched for as well, so that a lost edit or a cancelled text that got
  // through would appear in the result.
  const std::vector<std::string> texts = {"one", "added", "dropped", "edited"};
  // The lines may reach the file after the run has ended, so the log is polled until two texts are
  // found. The order expected is "edited", then "added", as in the list.
  test::PumpUntil([&] { return LoggedTexts(texts).size() >= 2; }, 10000);
  EXPECT_EQ(LoggedTexts(texts), (std::vector<std::string>{"edited", "added"}));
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
  // The picker is answered first; the refusal then comes as a message box and no settings dialog
  // is expected.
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
  // The only step queued: cancelling the picker must not lead on to a settings dialog.
  driver.Then([](wxDialog* d) { test::PressButton(d, wxID_CANCEL); });
  dialog.ProcessingPage()->AddAction();
  EXPECT_EQ(driver.pending(), 0u);
  EXPECT_EQ((*draft)->ActionNames().size(), 1u);
}

}  // namespace
}  // namespace kestrum::console
