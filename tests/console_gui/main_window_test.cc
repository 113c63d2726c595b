/*
 * Drives the main window by its commands and checks the tree, the title, the document and the
 * engine behind them. A typical test opens a job set or adds a job, selects a tree item, sends a
 * command and compares what the tree and the engine then say. The engine's changes reach the tree
 * later, so they are polled with a time limit while events are pumped. Modal dialogs are answered
 * by the expectation classes here, which are handed over together with the call that opens the
 * dialog.
 */
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>

#include "console/logic/command_ids.h"
#include "console/ui/art.h"
#include "console/ui/job_properties_dialog.h"
#include "console/ui/tray_icon.h"
#include "console_fixture.h"
#include "expect_modal.h"
#include "support/test_files.h"

namespace kestrum::console {
namespace {

using ExpectMessage = test::ExpectMessageHolding;

// A message box that must not come.
class NoQuestion final : public wxExpectModalBase<wxMessageDialog, NoQuestion> {
 protected:
  // Reports the failure but still answers, so that an unexpected box ends the test instead of
  // waiting for a user.
  int OnInvoked(wxMessageDialog* dialog) const override {
    ADD_FAILURE() << "unexpected message: " << dialog->GetMessage().utf8_string();
    return wxID_CANCEL;
  }
};

// The Job Properties dialog of an Add: checks what it shows, types a name
// and presses OK (or Cancel).
class AddJobDialog final : public wxExpectModalBase<JobPropertiesDlg, AddJobDialog> {
 public:
  AddJobDialog(std::string name, int answer) : name_(std::move(name)), answer_(answer) {}

 protected:
  // Runs in place of the dialog's modal loop, so CommitPages() does the work of the OK button. If
  // the pages refuse their values, the answer becomes Cancel and no job is added.
  int OnInvoked(JobPropertiesDlg* dialog) const override {
    EXPECT_EQ(dialog->JobPage()->NameText()->GetValue(), "My job");
    EXPECT_TRUE(dialog->JobPage()->NameText()->IsEnabled());
    // The name is typed before the answer is looked at, so a cancelled Add also has an edit to
    // discard.
    dialog->JobPage()->NameText()->SetValue(wxString::FromUTF8(name_));
    if (answer_ != wxID_OK) return wxID_CANCEL;
    return dialog->CommitPages() ? wxID_OK : wxID_CANCEL;
  }

 private:
  std::string name_;
  int answer_;
};

// Renames the job and sets its retry timeout in the Properties dialog.
class RenameDialog final : public wxExpectModalBase<JobPropertiesDlg, RenameDialog> {
 protected:
  int OnInvoked(JobPropertiesDlg* d) const override {
    EXPECT_EQ(d->JobPage()->IdText()->GetValue(), "1001");
    d->JobPage()->NameText()->SetValue("New name");
    // The same number is read back from the engine as retryDelayMs, so the field and the setting
    // share one unit.
    d->RecoveryPage()->Timeout()->Text()->SetValue("250");
    return d->CommitPages() ? wxID_OK : wxID_CANCEL;
  }
};

TEST_F(ConsoleTest, StartUpShowsTheRootsAndTheServices) {
  EXPECT_EQ(View().GetItemText(View().ServicesRoot()), "Build-in Services");
  EXPECT_EQ(View().GetItemText(View().JobsRoot()), "Jobs");
  EXPECT_EQ(View().GetItemImage(View().ServicesRoot()), kImageServicesRoot);
  EXPECT_EQ(View().GetItemImage(View().JobsRoot()), kImageJobsRoot);
  // Compared as a whole list, so the order of the services counts as well as their names.
  const std::vector<std::string> services = {"Internal Schedule", "Activity Log", "Directory Event Watchdog",
                                             "Node Terminator Service", "Node Core Service"};
  EXPECT_TRUE(test::PumpUntil([&] { return Children(View().ServicesRoot()) == services; }, 5000))
      << Children(View().ServicesRoot()).size();
  EXPECT_TRUE(Children(View().JobsRoot()).empty());
  EXPECT_EQ(frame_->GetTitle(), "Untitled - Kestrum");
  // The terminator and the core service show "started while marked".
  EXPECT_TRUE(test::PumpUntil([&] { return View().GetItemImage(View().ItemOfNode(30)) == kImageStartedMarked; }, 5000));
  EXPECT_TRUE(test::PumpUntil([&] { return View().GetItemImage(View().ItemOfNode(11)) == kImageStarted; }, 5000));
  // The menus and the toolbar carry the job commands.
  wxMenuBar* bar = frame_->GetMenuBar();
  // Fatal, because the lookup by menu index that follows needs the menus to be there.
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  EXPECT_EQ(bar->GetMenuLabelText(1), "Job");
  EXPECT_EQ(bar->FindItem(kCmdProcessing)->GetItemLabelText(), "Processing...");
  EXPECT_EQ(frame_->GetToolBar()->GetToolShortHelp(kCmdSend), "Send Data");
  EXPECT_EQ(frame_->GetToolBar()->GetToolLongHelp(kCmdStop), "Stop current selected job");
}

TEST_F(ConsoleTest, AJobRunChangesItsImagesAndCounters) {
  // Two actions are enough to look at the first and the last of a run separately.
  OpenJobs({{1001, "Orders", 2, test::GuiHome() + "/MBox1001/"}});
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "(Executed=0, Rows Inserted=0, Updated=0, Deleted=0)"); }, 5000));
  EXPECT_EQ(View().GetItemText(View().ItemOfNode(1001)).utf8_string(),
            "Orders (Executed=0, Rows Inserted=0, Updated=0, Deleted=0)");
  std::vector<wxTreeItemId> actions = View().ActionItems(1001);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(View().GetItemText(actions[0]), "Write Log");
  EXPECT_EQ(View().ItemDataOf(actions[1]), 101);
  EXPECT_EQ(View().GetItemImage(actions[0]), kImageActionIdle);
  EXPECT_EQ(frame_->GetTitle(), "jobs.kst - Kestrum");

  // Commands act on the selected item, so the job is selected before its commands are asked about
  // or sent.
  View().SelectItem(View().ItemOfNode(1001));
  EXPECT_TRUE(frame_->IsCommandEnabled(kCmdSend));
  Command(kCmdSend);
  // The comma ends the number: "(Executed=1," does not match "(Executed=10,".
  EXPECT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "(Executed=1,"); }, 10000));
  EXPECT_TRUE(test::PumpUntil([&] { return View().GetItemImage(View().ItemOfNode(1001)) == kImageStarted; }, 5000));
  Command(kCmdReceive);
  EXPECT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "(Executed=2,"); }, 10000));
  // Checked without waiting: once the counter shows the second run, the last action has to be idle
  // again.
  EXPECT_EQ(View().GetItemImage(actions[1]), kImageActionIdle);

  Command(kCmdStop);
  EXPECT_TRUE(test::PumpUntil([&] { return View().GetItemImage(View().ItemOfNode(1001)) == kImageStopped; }, 10000));
  // Polled apart from the image, as the command's state may follow a little later.
  EXPECT_TRUE(test::PumpUntil([&] { return frame_->IsCommandEnabled(kCmdActivate); }, 5000));
}

TEST_F(ConsoleTest, AddMakesTheJobAndItsDirectoryAndRemoveTakesItAway) {
  {
    wxTEST_DIALOG(Command(kCmdAdd), AddJobDialog("Cancelled", wxID_CANCEL));
  }
  EXPECT_TRUE(Children(View().JobsRoot()).empty());
  EXPECT_FALSE(frame_->Document().IsModified());
  {
    wxTEST_DIALOG(Command(kCmdAdd), AddJobDialog("Invoices", wxID_OK));
  }
  // The cancelled Add used up id 1001.
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1002, "Invoices (Executed=0"); }, 5000));
  // An exchange directory belongs to an accepted Add only: the cancelled one used the id but left
  // nothing on disk.
  EXPECT_FALSE(test::Exists(test::GuiHome() + "/MBox1001"));
  EXPECT_TRUE(test::Exists(test::GuiHome() + "/MBox1002"));
  EXPECT_TRUE(frame_->Document().IsModified());
  // Read from the engine, which shows that the typed name reached the running job and not just the
  // tree.
  std::optional<NodeSettings> added = engine_->ReadSettings(1002);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->name, "Invoices");

  View().SelectItem(View().ItemOfNode(1002));
  Command(kCmdRemove);
  EXPECT_TRUE(test::PumpUntil([&] { return Children(View().JobsRoot()).empty(); }, 10000));
  // No facts means that the engine has dropped the job, beyond its item leaving the tree.
  EXPECT_FALSE(engine_->Facts(1002).has_value());
}

// A file in the way of the exchange directory refuses the Add, naming it.
TEST_F(ConsoleTest, AddIsRefusedWhenTheExchangeDirectoryCannotBeMade) {
  // The first Add of a fresh job set gets id 1001, so this file takes the very path its directory
  // needs.
  test::WriteFile(test::GuiHome() + "/MBox1001", "not a directory");
  {
    // The expectations are met in order: the properties dialog is accepted first, then the message
    // box reports the refusal.
    wxTEST_DIALOG(Command(kCmdAdd), AddJobDialog("Blocked", wxID_OK),
                  ExpectMessage(test::GuiHome() + "/MBox1001\": a file of that name is in the way", wxID_OK));
  }
  // An absence cannot be polled for, so a wrongly added job gets a moment to appear before the
  // checks.
  test::Pump(200);
  EXPECT_TRUE(Children(View().JobsRoot()).empty());
  EXPECT_FALSE(engine_->Facts(1001).has_value());
}

TEST_F(ConsoleTest, AModifiedDocumentAsksBeforeClosingAndCancelChangesNothing) {
  OpenJobs({{1001, "Edited", 1, test::GuiHome() + "/MBox1001/"}});
  // The flag alone brings the question; no setting has to differ from the file.
  frame_->Document().SetModified();
  {
    wxTEST_DIALOG(frame_->Close(), ExpectMessage("Save changes to jobs.kst?", wxID_CANCEL));
  }
  // Lets a close that went ahead in spite of Cancel show itself before the checks.
  test::Pump(100);
  EXPECT_FALSE(frameGone_);
  EXPECT_TRUE(stopAlls_.empty());
  EXPECT_TRUE(frame_->Tray().IsPresent());
  std::optional<NodeFacts> job = engine_->Facts(1001);
  ASSERT_TRUE(job);
  // Neither a stop request nor a mark: the question comes before any job is told to end.
  EXPECT_FALSE(job->stopRequested);
  EXPECT_FALSE(job->marked);
  {
    wxTEST_DIALOG(frame_->Close(), ExpectMessage("Save changes to jobs.kst?", wxID_NO));
  }
  EXPECT_TRUE(test::PumpUntil([&] { return frameGone_; }, 60000));
  // Exactly one stop was recorded over both closes, so the cancelled one added none.
  ASSERT_EQ(stopAlls_.size(), 1u);
  EXPECT_FALSE(stopAlls_[0].timedOut);
  EXPECT_TRUE(waitWindowShown_);
}

TEST_F(ConsoleTest, AnUnmodifiedDocumentClosesWithoutAsking) {
  OpenJobs({{1001, "Untouched", 1, test::GuiHome() + "/MBox1001/"}});
  {
    // Optional() lets the expectation go unmet; otherwise the missing message box would itself
    // count as a failure.
    wxTEST_DIALOG(frame_->Close(), NoQuestion().Optional());
  }
  EXPECT_TRUE(test::PumpUntil([&] { return frameGone_; }, 60000));
  ASSERT_EQ(stopAlls_.size(), 1u);
  EXPECT_TRUE(waitWindowShown_);
}

TEST_F(ConsoleTest, ADamagedFileKeepsTheJobSetThatRuns) {
  // The path is kept to check later that the document still points to this file.
  const std::string good = OpenJobs({{1001, "Kept", 1, test::GuiHome() + "/MBox1001/"}});
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Kept ("); }, 5000));
  const std::string bad = test::GuiHome() + "/damaged.kst";
  // The length is given because a plain C string would end at the first zero byte: 8 bytes and the
  // 7 of "garbage" make 15.
  test::WriteFile(bad, std::string("\x6e\x00\x00\x00\x05\x00\x00\x00garbage", 15));
  auto* files = new wxString[1]{wxString::FromUTF8(bad)};  // the event deletes it
  wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
  {
    // The event is processed synchronously, so the message box opens while its expectation is in
    // force.
    wxTEST_DIALOG(frame_->ProcessWindowEvent(drop), ExpectMessage("Cannot open the job set \"" + bad + "\"", wxID_OK));
  }
  test::Pump(200);
  EXPECT_TRUE(View().ItemOfNode(1001).IsOk());
  ASSERT_TRUE(engine_->Facts(1001).has_value());
  EXPECT_FALSE(engine_->Facts(1001)->marked);
  EXPECT_EQ(frame_->Document().Path(), good);
  EXPECT_EQ(frame_->GetTitle(), "jobs.kst - Kestrum");
}

TEST_F(ConsoleTest, EnableRulesFollowTheSelection) {
  OpenJobs({{1001, "Rules", 1, test::GuiHome() + "/MBox1001/"}});
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Executed=0"); }, 5000));
  View().SelectItem(View().JobsRoot());
  EXPECT_TRUE(frame_->IsCommandEnabled(kCmdAdd));
  EXPECT_FALSE(frame_->IsCommandEnabled(kCmdProperties));
  // An action's item is not its job: Stop is off here even though the job above it is running.
  View().SelectItem(View().ActionItems(1001).at(0));
  EXPECT_FALSE(frame_->IsCommandEnabled(kCmdStop));
  // Node 11 is shown as plainly started and can be activated; node 30, started while marked,
  // cannot.
  View().SelectItem(View().ItemOfNode(11));
  EXPECT_FALSE(frame_->IsCommandEnabled(kCmdSend));
  EXPECT_TRUE(frame_->IsCommandEnabled(kCmdActivate));
  View().SelectItem(View().ItemOfNode(30));
  EXPECT_FALSE(frame_->IsCommandEnabled(kCmdActivate));
  EXPECT_TRUE(frame_->IsCommandEnabled(kCmdAdd));
  // A disabled command that still arrives (a key, a stale menu) does nothing.
  View().SelectItem(View().ItemOfNode(30));
  Command(kCmdRemove);
  // Time enough for a removal to reach the tree, so that the item's presence afterwards means
  // something.
  test::Pump(700);
  EXPECT_TRUE(View().ItemOfNode(30).IsOk());
}

TEST_F(ConsoleTest, PropertiesRenameTheJobInPlace) {
  OpenJobs({{1001, "Old name", 1, test::GuiHome() + "/MBox1001/"}});
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Old name ("); }, 5000));
  View().SelectItem(View().ItemOfNode(1001));
  {
    wxTEST_DIALOG(Command(kCmdProperties), RenameDialog());
  }
  // Read right after the dialog without pumping: the item is renamed at once, under the same node
  // id.
  EXPECT_EQ(View().GetItemText(View().ItemOfNode(1001)), "New name");
  std::optional<NodeSettings> s = engine_->ReadSettings(1001);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "New name");
  EXPECT_EQ(s->retryDelayMs, 250);
  EXPECT_TRUE(frame_->Document().IsModified());
}

}  // namespace
}  // namespace kestrum::console
