/*
 * Drives the "User Job Properties" dialog from the console's main window and checks what its two
 * database pages leave in the saved job set. SetUp makes a SQLite database and a job set file with
 * one job, opens the file and selects the job. A test then sends kCmdProcessing, and ExpectUserJob
 * acts as the user while the modal dialog is up. Saved() reads the outcome back from disk, so the
 * path from page to job to file is covered, and the first test goes on to run the job with it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/testing.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/logic/command_ids.h"
#include "console/ui/db_link_pages.h"
#include "console/ui/user_job_properties_dialog.h"
#include "console_fixture.h"
#include "engine/document/job_set_document.h"
#include "engine/job/job_action.h"
#include "engine/record/transport_params.h"
#include "platform/text_field.h"
#include "support/test_databases.h"
#include "support/test_files.h"

namespace kestrum::console {
namespace {

constexpr int kFileTransport = 45;

// "User Job Properties" as the Processing command shows it: `drive` gets
// its database pages; OK is pressed when it answers true, else Cancel.
class ExpectUserJob final : public wxExpectModalBase<UserJobPropertiesDlg, ExpectUserJob> {
 public:
  using Drive = std::function<bool(UserJobPropertiesDlg*, DBLinkPropPage*, DBLinkPropPage2*)>;
  explicit ExpectUserJob(Drive drive) : drive_(std::move(drive)) {}

 protected:
  int OnInvoked(UserJobPropertiesDlg* dialog) const override {
    DBLinkPropPage* login = nullptr;
    DBLinkPropPage2* tables = nullptr;
    for (size_t i = 0; i < dialog->PageCount(); ++i) {
      // The pages are found by their type, not by index, so the order of the tabs does not matter
      // here.
      if (auto* p = dynamic_cast<DBLinkPropPage*>(dialog->Page(i))) login = p;
      if (auto* p = dynamic_cast<DBLinkPropPage2*>(dialog->Page(i))) tables = p;
    }
    EXPECT_TRUE(login != nullptr && tables != nullptr) << "the dialog hosts both database pages";
    // EXPECT_TRUE records a failure but does not stop, so a missing page must end the dialog here
    // before drive_ uses the null pointer.
    if (login == nullptr || tables == nullptr) return wxID_CANCEL;
    if (!drive_(dialog, login, tables)) return wxID_CANCEL;
    // No button is really pressed, so the check and save that belong to OK are run here. When a
    // page refuses its values, the dialog ends as cancelled.
    return dialog->CommitPages() ? wxID_OK : wxID_CANCEL;
  }

 private:
  Drive drive_;
};

// A job set of one job, 1001 "Orders", whose only action places its
// exchange file in a mailbox directory; its database is not set up yet.
struct DbLinkHostTest : ConsoleTest {
  void SetUp() override {
    ConsoleTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone; without this check the
    // code below would go on with a window that may not exist.
    if (HasFatalFailure()) return;
    std::string why;
    db_ = test::TestDatabase::Create(test::DbKind::kSqlite, &why);
    ASSERT_TRUE(db_) << why;
    // Both tables have the VOREPL_ID and VOREPL_UPD columns that replication needs, hence the two
    // rows the tables page is expected to list.
    db_->Execute("CREATE TABLE ORDERS (N INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    db_->Execute("CREATE TABLE LINES (L INTEGER, VOREPL_ID INTEGER, VOREPL_UPD TIMESTAMP)");
    // The NULL in VOREPL_ID marks a row not yet exported; the first test checks that the send
    // fills it in.
    db_->Execute("INSERT INTO ORDERS VALUES (7, NULL, '2024-01-02 03:04:05')");

    mailbox_ = test::GuiHome() + "/mailbox";
    const std::string local = test::GuiHome() + "/MBox1001/";
    std::filesystem::create_directories(mailbox_);
    std::filesystem::create_directories(local);
    JobSetDocument doc;
    StoredJob job;
    job.identity.SetId(1001);
    job.identity.SetName("Orders");
    // Assigned after the id and the name are set, so that the record's own identity holds the same
    // values.
    job.record.identity = job.identity;
    auto transport = std::make_unique<CFileTransportParams>();
    // Has to be filled before the move into the action, which leaves transport null.
    CopyToField(transport->remoteDirectory, CTransportParams::kRemoteDirectoryWidth, mailbox_);
    job.record.actions.push_back(std::make_unique<CJobAction>(kFileTransport, std::move(transport)));
    CopyToField(job.record.settings.localDir, CJobSettings::kLocalDirWidth, local);
    CopyToField(job.record.settings.idIndexPath, CJobSettings::kIdIndexPathWidth, local + "kestrum.st");
    doc.jobs.push_back(std::move(job));
    path_ = test::GuiHome() + "/jobs.kst";
    ASSERT_TRUE(doc.SaveFile(path_).ok());
    ASSERT_TRUE(frame_->Document().Open(path_));
    // The job's tree item may appear some time after Open returns, so the test pumps events for up
    // to 5 seconds before it selects the item.
    ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Orders ("); }, 5000));
    // The menu command carries no job id, so the selection tells it which job to edit.
    View().SelectItem(View().ItemOfNode(1001));
  }

  // The job as the saved job set holds it.
  StoredJob Saved() {
    frame_->Document().SetModified(true);
    // The document was opened from path_, so it has a path to save to and no file prompt comes up.
    EXPECT_TRUE(frame_->Document().OnSave());
    // A fresh document is loaded from the file, so the tests compare what was stored, not what the
    // window holds in memory.
    JobSetDocument doc;
    EXPECT_TRUE(doc.LoadFile(path_).ok());
    EXPECT_EQ(doc.jobs.size(), 1u);
    return doc.jobs.empty() ? StoredJob() : std::move(doc.jobs[0]);
  }

  std::unique_ptr<test::TestDatabase> db_;
  std::string mailbox_;
  std::string path_;
};

// An administrator sets the link up in the console: OK puts it into the
// job, the job set keeps it, and the job's send exports the ticked tables
// into a cabinet in the mailbox.
TEST_F(DbLinkHostTest, OkSavesTheLinkAndTheJobReplicates) {
  {
    wxTEST_DIALOG(Command(kCmdProcessing), ExpectUserJob([&](UserJobPropertiesDlg*, DBLinkPropPage* login,
                                                             DBLinkPropPage2* tables) {
                    login->TypeList()->SetSelection(0);
                    login->DataSource()->ChangeValue(wxString::FromUTF8(db_->dsn()));
                    login->DatabaseId()->ChangeValue("01");
                    login->Master()->SetValue(true);
                    if (!login->CheckControls(false)) return false;
                    // Must come before ReadFromDb: the tables page connects with the login saved
                    // in the job's working copy, not with the text still in the edits.
                    login->SaveControls();  // as leaving the page does
                    tables->ReadFromDb();
                    EXPECT_EQ(tables->List()->GetCount(), 2u);
                    tables->List()->Check(tables->List()->FindString("LINES"), false);
                    return true;
                  }));
  }
  const StoredJob saved = Saved();
  EXPECT_EQ(FieldText(saved.record.settings.address, CJobSettings::kAddressWidth), db_->dsn());
  EXPECT_EQ(FieldText(saved.record.settings.databaseId, CJobSettings::kDatabaseIdWidth), "01");
  EXPECT_EQ(saved.record.settings.master, 1);
  // LINES was unticked, yet the count is 2: an unticked table stays in the list and is just marked
  // as not selected.
  ASSERT_EQ(saved.record.tables.size(), 2u);

  ASSERT_TRUE(engine_->RunNode(1001, ConsoleEngine::kSend).ok());
  // The cabinet is written under a name ending in "_" and then renamed.
  std::string cabinet;
  // The send may still be working when RunNode returns, so the mailbox is looked at repeatedly for
  // up to 20 seconds.
  ASSERT_TRUE(test::PumpUntil(
      [&] {
        frame_->DrainReports();
        for (const auto& entry : std::filesystem::directory_iterator(mailbox_)) {
          const std::string name = entry.path().string();
          // Taking the temporary name could hand cabextract a file that is incomplete or already
          // renamed.
          if (name.back() != '_') cabinet = name;
        }
        return !cabinet.empty();
      },
      20000));
  std::string output;
  // With -t cabextract tests the archive without unpacking it, and 0 means that it could be read.
  EXPECT_EQ(test::RunTool({"cabextract", "-t", cabinet}, &output), 0) << output;
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM ORDERS WHERE VOREPL_ID IS NULL"), "0") << "the row was exported";
}

// Cancel undoes a type change: the job keeps its type and its tables.
TEST_F(DbLinkHostTest, CancelUndoesATypeChange) {
  {
    wxTEST_DIALOG(Command(kCmdProcessing), ExpectUserJob([&](UserJobPropertiesDlg*, DBLinkPropPage* login,
                                                             DBLinkPropPage2* tables) {
                    login->DataSource()->ChangeValue(wxString::FromUTF8(db_->dsn()));
                    login->SaveControls();
                    tables->ReadFromDb();
                    return true;
                  }));
  }
  // The first dialog ends with OK so that the job has two tables to lose; otherwise the check
  // after Cancel would prove nothing.
  ASSERT_EQ(Saved().record.tables.size(), 2u);
  {
    wxTEST_DIALOG(Command(kCmdProcessing), ExpectUserJob([&](UserJobPropertiesDlg*, DBLinkPropPage* login,
                                                             DBLinkPropPage2* tables) {
                    login->TypeList()->SetSelection(1);
                    // Saving the new type empties the table list of the dialog's working copy,
                    // which LoadControls then shows.
                    login->SaveControls();
                    tables->LoadControls();
                    EXPECT_TRUE(tables->List()->IsEmpty());
                    // Answers Cancel after the working copy has already changed, so type 0 and
                    // both tables below show that the job itself was not touched.
                    return false;
                  }));
  }
  const StoredJob saved = Saved();
  EXPECT_EQ(saved.record.settings.databaseType, 0);
  EXPECT_EQ(saved.record.tables.size(), 2u);
}

}  // namespace
}  // namespace kestrum::console
