// An administrator's whole way to a replicating pair, through the console's
// own windows only: two user jobs on two SQLite databases, their database
// links, tables and file transport, a schedule, the job set saved and
// opened again, and the rows of one database arriving in the other when
// the schedule runs the jobs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "components/VoConfig/dialog_ids.h"
#include "console/logic/command_ids.h"
#include "console/logic/service_settings.h"
#include "console/ui/actions_list_dialog.h"
#include "console/ui/db_link_pages.h"
#include "console/ui/job_properties_dialog.h"
#include "console/ui/schedule_dialog.h"
#include "console/ui/user_job_properties_dialog.h"
#include "console_fixture.h"
#include "expect_modal.h"
#include "gui_support/modal_driver.h"
#include "pick_kind.h"
#include "support/component_registration.h"
#include "support/test_databases.h"
#include "support/test_files.h"

namespace kestrum::console {
namespace {

using test::ExpectDialog;
using test::ExpectFile;

void Choose(wxChoice* choice, const std::string& text) {
  const int index = choice->FindString(wxString::FromUTF8(text));
  ASSERT_NE(index, wxNOT_FOUND) << text << " is not offered";
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->ProcessWindowEvent(event);
}

void Click(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void ChooseRadio(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  radio->ProcessWindowEvent(event);
}

// One job of the pair, as the administrator types it.
struct PairJob {
  int32_t id;
  std::string name;
  std::string dsn;
  std::string databaseId;
  bool master;
  int scheduleAction;  // 0 send, 1 receive
};

// A minute of the day, in the 12-hour form the schedule's dialog takes.
struct ClockMinute {
  int hour12;
  int minute;
  bool am;
};

ClockMinute ToClock(int minuteOfDay) {
  minuteOfDay %= 24 * 60;
  const int hour24 = minuteOfDay / 60;
  ClockMinute c;
  c.minute = minuteOfDay % 60;
  c.am = hour24 < 12;
  c.hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
  return c;
}

// Moves the local time zone by under a minute, as a user sets TZ, so that
// the local clock now shows second `second` of a minute. The schedule
// counts whole local minutes: this sets how far off the next one is.
void ShowSecond(int second) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const int behind = (utc.tm_sec - second + 60) % 60;  // local = UTC - behind
  char zone[32];
  std::snprintf(zone, sizeof zone, "KTZ0:00:%02d", behind);
  setenv("TZ", zone, 1);
  tzset();
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

struct ReplicatingPairTest : ConsoleTest {
  void SetUp() override {
    // TZ exists before any thread does: moving it later only swaps its value.
    ShowSecond(0);
    ConsoleTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(test::RegisterComponentLibrary(KESTRUM_VOCONFIG_PATH), "");
    std::string why;
    master_ = test::TestDatabase::Create(test::DbKind::kSqlite, &why);
    ASSERT_TRUE(master_) << why;
    slave_ = test::TestDatabase::Create(test::DbKind::kSqlite, &why);
    ASSERT_TRUE(slave_) << why;
    for (test::TestDatabase* db : {master_.get(), slave_.get()}) {
      db->Execute(
          "CREATE TABLE CUSTOMERS (ID INTEGER PRIMARY KEY, NAME VARCHAR(60), VOREPL_ID INTEGER, VOREPL_UPD "
          "TIMESTAMP)");
    }
    const std::string now = "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')";
    master_->Execute("INSERT INTO CUSTOMERS VALUES (1, 'Ada Lovelace', NULL, " + now + ")");
    master_->Execute("INSERT INTO CUSTOMERS VALUES (2, 'Blaise Pascal', NULL, " + now + ")");
    mailbox_ = test::GuiHome() + "/mailbox";
    ASSERT_EQ(mkdir(mailbox_.c_str(), 0700), 0);
  }

  // File > Add: the job's name in Job Properties, then OK.
  void AddJob(const PairJob& job) {
    wxTEST_DIALOG(Command(kCmdAdd), ExpectDialog<JobPropertiesDlg>([&](JobPropertiesDlg* dialog) {
                    dialog->JobPage()->NameText()->SetValue(wxString::FromUTF8(job.name));
                    return dialog->CommitPages() ? wxID_OK : wxID_CANCEL;
                  }));
    ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(job.id, job.name + " ("); }, 10000)) << job.name;
  }

  // Job > Processing on the job: the database link and its tables, then
  // Add > "Actions List" > "File Transport" and its settings dialog.
  void SetUpJob(const PairJob& job) {
    View().SelectItem(View().ItemOfNode(job.id));
    ASSERT_TRUE(frame_->IsCommandEnabled(kCmdProcessing));
    std::vector<std::string> tables;
    std::vector<std::string> actions;
    // The dialogs run for real, each step inside its modal loop: the
    // notebook's page events save the login page as a click on a tab does.
    test::ModalDriver driver;
    driver.Then([&](wxDialog* shown) {
      auto* dialog = dynamic_cast<UserJobPropertiesDlg*>(shown);
      ASSERT_NE(dialog, nullptr) << "the dialog is \"" << shown->GetTitle().utf8_string() << "\"";
      DBLinkPropPage* login = nullptr;
      DBLinkPropPage2* tablePage = nullptr;
      int tablesAt = -1;
      for (size_t i = 0; i < dialog->PageCount(); ++i) {
        if (auto* p = dynamic_cast<DBLinkPropPage*>(dialog->Page(i))) login = p;
        if (auto* p = dynamic_cast<DBLinkPropPage2*>(dialog->Page(i))) {
          tablePage = p;
          tablesAt = static_cast<int>(i);
        }
      }
      if (login == nullptr || tablePage == nullptr) {
        ADD_FAILURE() << "User Job Properties lacks the DB pages";
        test::PressButton(dialog, wxID_CANCEL);
        return;
      }
      dialog->Book()->SetSelection(static_cast<size_t>(tablesAt) - 1);
      Choose(login->TypeList(), "ODBC");
      login->DataSource()->ChangeValue(wxString::FromUTF8(job.dsn));
      login->DatabaseId()->ChangeValue(wxString::FromUTF8(job.databaseId));
      login->Master()->SetValue(job.master);
      dialog->Book()->SetSelection(tablesAt);
      test::PressButton(tablePage, DBLinkPropPage2::kReadControl);
      for (unsigned r = 0; r < tablePage->List()->GetCount(); ++r) {
        tablePage->List()->Check(r, true);
        tables.push_back(tablePage->List()->GetString(r).utf8_string());
      }
      dialog->Book()->SetSelection(0);
      test::PressButton(dialog->ProcessingPage(), UserJobPropPage::kAddButton);
      for (const wxTreeItemId& item : dialog->ProcessingPage()->Tree()->Items())
        actions.push_back(dialog->ProcessingPage()->Tree()->GetItemText(item).utf8_string());
      test::PressButton(dialog, wxID_OK);
    });
    driver.Then([](wxDialog* shown) { PickKind(shown, "Transport", "File Transport"); });
    driver.Then([&](wxDialog* dialog) {
      EXPECT_EQ(dialog->GetTitle(), "File Transport Settings");
      test::SetText(dialog, kIdRemoteDirectory, mailbox_);
      test::PressButton(dialog, wxID_OK);
    });
    Command(kCmdProcessing);
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_TRUE(driver.messages().empty()) << driver.messages().front();
    EXPECT_EQ(tables, std::vector<std::string>{"CUSTOMERS"}) << job.name;
    EXPECT_EQ(actions, std::vector<std::string>{"File Transport"}) << job.name;
    frame_->DrainReports();
    EXPECT_EQ(Children(View().ItemOfNode(job.id)), std::vector<std::string>{"File Transport"}) << job.name;
  }

  // Processing on "Internal Schedule": one daily entry per job at `when`.
  void Schedule(const std::vector<std::pair<PairJob, ClockMinute>>& entries) {
    View().SelectItem(View().ItemOfNode(kScheduleServiceId));
    ASSERT_TRUE(test::PumpUntil([&] { return frame_->IsCommandEnabled(kCmdProcessing); }, 10000));
    size_t next = 0;
    auto entry = [&](ScheduleDateTimeDlg* dialog) {
      const auto& [job, when] = entries.at(next++);
      ChooseRadio(dialog->Daily());
      dialog->Hour()->SetValue(std::to_string(when.hour12));
      dialog->Minute()->SetValue(std::to_string(when.minute));
      ChooseRadio(when.am ? dialog->Am() : dialog->Pm());
      dialog->Action()->SetSelection(job.scheduleAction);
      return dialog->Commit() ? wxID_OK : wxID_CANCEL;
    };
    // The hook keeps pointers: the expectations live to the end.
    const ExpectDialog<ScheduleDlg> schedule([&](ScheduleDlg* dialog) {
      for (const auto& e : entries) {
        Choose(dialog->SchedPage()->JobList(), e.first.name);
        Click(dialog->SchedPage()->AddButton());  // served by a date-time expectation
        EXPECT_EQ(dialog->SchedPage()->Grid()->GetItemCount(), 1) << e.first.name;
      }
      return dialog->CommitPages() ? wxID_OK : wxID_CANCEL;
    });
    const ExpectDialog<ScheduleDateTimeDlg> dateTime(entry);
    wxTestingModalHook hook(__FILE__, __LINE__, __func__);
    hook.AddExpectation(schedule);
    for (size_t i = 0; i < entries.size(); ++i) hook.AddExpectation(dateTime);
    Command(kCmdProcessing);
    hook.CheckUnmetExpectations();
  }

  std::vector<test::DbRow> Names(test::TestDatabase& db) {
    return db.Query("SELECT NAME FROM CUSTOMERS ORDER BY NAME");
  }

  std::unique_ptr<test::TestDatabase> master_;
  std::unique_ptr<test::TestDatabase> slave_;
  std::string mailbox_;
};

TEST_F(ReplicatingPairTest, APairSetUpInTheConsoleReplicatesOnSchedule) {
  const PairJob master{1001, "Master", master_->dsn(), "01", true, 0};
  const PairJob slave{1002, "Slave", slave_->dsn(), "02", false, 1};
  ASSERT_TRUE(Children(View().JobsRoot()).empty());
  for (const PairJob& job : {master, slave}) {
    AddJob(job);
    if (HasFatalFailure()) return;
    SetUpJob(job);
    if (HasFatalFailure()) return;
  }

  // The master sends in the next minute, which begins 25 s from now: time
  // to save and open the job set first (the schedule counts whole minutes),
  // and no longer. The slave receives a minute later, after the send has
  // placed its cabinet.
  ShowSecond(35);
  const std::tm now = LocalNow();
  const int sendMinute = now.tm_hour * 60 + now.tm_min + 1;
  Schedule({{master, ToClock(sendMinute)}, {slave, ToClock(sendMinute + 1)}});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(frame_->Document().IsModified());

  const std::string path = test::GuiHome() + "/pair.kst";
  {
    wxTEST_DIALOG(Command(wxID_SAVE), ExpectFile(path));
  }
  ASSERT_FALSE(frame_->Document().IsModified());
  ASSERT_TRUE(test::Exists(path));

  // A fresh set first, so the reopened one is all that runs.
  {
    wxTestingModalHook hook(__FILE__, __LINE__, __func__);  // no dialog may open
    Command(wxID_NEW);
  }
  ASSERT_TRUE(test::PumpUntil([&] { return Children(View().JobsRoot()).empty(); }, 10000));
  {
    wxTEST_DIALOG(Command(wxID_OPEN), ExpectFile(path));
  }
  ASSERT_TRUE(test::PumpUntil([&] { return JobTextHas(1001, "Master (") && JobTextHas(1002, "Slave ("); }, 10000));
  Result<std::vector<ScheduleItem>> schedule = engine_->ReadSchedule();
  ASSERT_TRUE(schedule.ok()) << schedule.status().message();
  ASSERT_EQ(schedule->size(), 2u);
  const std::tm opened = LocalNow();
  ASSERT_LT(opened.tm_hour * 60 + opened.tm_min, sendMinute % (24 * 60) == 0 ? 24 * 60 : sendMinute % (24 * 60))
      << "the set-up took too long for the send's minute; nothing would run";

  EXPECT_TRUE(Names(*slave_).empty());
  // Each job's counter in the tree shows its run; the slave's rows show the
  // data arrived.
  const int waitMs = (3 * 60 + 30) * 1000;
  EXPECT_TRUE(test::PumpUntil([&] { frame_->DrainReports(); return JobTextHas(1001, "(Executed=1,"); }, waitMs))
      << View().GetItemText(View().ItemOfNode(1001)).utf8_string();
  EXPECT_TRUE(test::PumpUntil([&] { frame_->DrainReports(); return JobTextHas(1002, "(Executed=1,"); }, waitMs))
      << View().GetItemText(View().ItemOfNode(1002)).utf8_string();
  EXPECT_TRUE(test::PumpUntil([&] { return Names(*slave_) == Names(*master_); }, 30000));
  EXPECT_EQ(Names(*slave_), (std::vector<test::DbRow>{{std::string("Ada Lovelace")}, {std::string("Blaise Pascal")}}));
  EXPECT_TRUE(JobTextHas(1002, "Rows Inserted=2,")) << View().GetItemText(View().ItemOfNode(1002)).utf8_string();
}

}  // namespace
}  // namespace kestrum::console
