/*
 * Drives the settings dialogs of three services (schedule, directory events, activity log) in a
 * live console and then reads back what the engine holds. Each test writes a start state through
 * the engine, hands callbacks for the expected dialogs to the fixture's Processing(), and compares
 * the engine's lists and the document's modified flag afterwards. The callbacks run while the
 * command is still on the stack: they check the controls, edit them through small event helpers
 * and return the button code that ends the dialog. A dialog opened from within another is served
 * by the next expectation, so expectations must be listed in the order the dialogs appear.
 */
#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <functional>

#include "console/logic/command_ids.h"
#include "console/ui/dir_events_dialog.h"
#include "console/ui/log_properties_dialog.h"
#include "console/ui/schedule_dialog.h"
#include "console_fixture.h"
#include "expect_modal.h"
#include "support/temp_dir.h"

namespace kestrum::console {
namespace {

using test::ExpectDialog;
using ExpectWarning = test::ExpectMessageHolding;

// The event is handed straight to the button's handlers and is handled before this returns. It
// does not pass through the native control, so it also arrives when the button is disabled.
void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// SetSelection sends no event in wxWidgets, so the event a user's choice would cause is built by
// hand. Without it, whatever the dialog updates on a new choice would stay as it was.
void Choose(wxChoice* choice, int index) {
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->ProcessWindowEvent(event);
}

// As with a choice, SetValue alone notifies nobody; the event lets the dialog react, for instance
// by enabling other fields.
void ChooseRadio(wxRadioButton* radio) {
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
  event.SetEventObject(radio);
  radio->ProcessWindowEvent(event);
}

void SelectRow(GridListCtrl* grid, long row) { grid->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }

std::vector<std::string> Strings(wxChoice* choice) {
  std::vector<std::string> texts;
  for (unsigned i = 0; i < choice->GetCount(); ++i) texts.push_back(choice->GetString(i).utf8_string());
  return texts;
}

// Takes the first four columns of every row as text, so a whole grid can be compared in one
// expectation; an empty grid gives an empty vector.
std::vector<std::array<std::string, 4>> Rows(GridListCtrl* grid) {
  std::vector<std::array<std::string, 4>> rows;
  for (long r = 0; r < grid->GetItemCount(); ++r) {
    rows.push_back({grid->Text(r, 0), grid->Text(r, 1), grid->Text(r, 2), grid->Text(r, 3)});
  }
  return rows;
}

// The console on two user jobs; "Invoices" sorts before "Orders" though
// its id is higher.
struct ServiceSettingsTest : ConsoleTest {
  void SetUp() override {
    ConsoleTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it must be checked here
    // before the frame and engine are used.
    if (HasFatalFailure()) return;
    OpenJobs({{1001, "Orders", 1, test::GuiHome() + "/MBox1001/"},
              {1002, "Invoices", 1, test::GuiHome() + "/MBox1002/"}});
    // The tree item is awaited because Processing() selects services through the tree.
    ASSERT_TRUE(test::PumpUntil([&] { return View().ItemOfNode(kScheduleServiceId).IsOk(); }, 5000));
  }

  // Selects service `id` in the tree and runs "Processing..." on it, its
  // dialogs served by `expectations`.
  template <typename... Expectations>
  void Processing(int id, const Expectations&... expectations) {
    // The selection is made anew on each poll, so it also takes hold if the item or the command's
    // state changes while events are pumped. A failure here leaves only this function, not the
    // calling test.
    ASSERT_TRUE(test::PumpUntil([&] {
      View().SelectItem(View().ItemOfNode(id));
      return frame_->IsCommandEnabled(kCmdProcessing);
    }, 10000)) << "Processing stays disabled for node " << id;
    // Cleared just before the command, so that the flag a test reads afterwards comes from the
    // dialog and not from its setup.
    frame_->Document().SetModified(false);
    // The hook must be alive while the command runs, since it answers modal dialogs in place of a
    // user; the command returns once they have ended.
    wxTestingModalHook hook(__FILE__, __LINE__, __func__);
    (hook.AddExpectation(expectations), ...);
    Command(kCmdProcessing);
    // Reports an expected dialog that never opened, which would otherwise leave the checks in its
    // callback silently unrun.
    hook.CheckUnmetExpectations();
  }

  // Stops service `id` and waits until its thread ended: the watchdog is
  // busy while it watches, and a busy service is not edited.
  void StopService(int id) {
    engine_->StopNode(id);
    // Missing facts count as not yet stopped, so the wait goes on until the state is known.
    ASSERT_TRUE(test::PumpUntil([&] {
      std::optional<NodeFacts> facts = engine_->Facts(id);
      return facts && facts->state == NodeFacts::State::kStopped;
    }, 10000));
  }

  std::vector<ScheduleItem> Schedule() {
    Result<std::vector<ScheduleItem>> items = engine_->ReadSchedule();
    // ASSERT cannot be used in a function that returns a value, so a failed read is recorded and
    // an empty list returned.
    EXPECT_TRUE(items.ok()) << items.status().message();
    return items.ok() ? *items : std::vector<ScheduleItem>{};
  }

  std::vector<EventItem> Events() {
    Result<std::vector<EventItem>> items = engine_->ReadEvents();
    EXPECT_TRUE(items.ok()) << items.status().message();
    return items.ok() ? *items : std::vector<EventItem>{};
  }
};

// day, weekday, am, hour, minute, job, action
const std::vector<ScheduleItem> kSchedule = {
    {-1, -1, 1, 5, 0, 1001, 0},
    {5, -1, 0, 11, 30, 1002, 3},
    {-1, 2, 1, 9, 15, 1001, 2},
};

// Adds a weekly entry for Orders and removes Orders' daily entry, which
// lies before an entry of Invoices; answers `result` for the dialog.
std::function<int(ScheduleDlg*)> EditSchedule(int result) {
  // `result` is captured by value because the callback runs after this function has returned.
  return [result](ScheduleDlg* dialog) {
    EXPECT_EQ(dialog->GetTitle(), "Schedule");
    EXPECT_EQ(dialog->Book()->GetPageText(0), "Schedule");
    SchedPropPage* page = dialog->SchedPage();
    EXPECT_EQ(Strings(page->JobList()), (std::vector<std::string>{"Invoices", "Orders"}));
    using Row = std::array<std::string, 4>;
    // The dialog opens on the first job in the list, Invoices, whose only entry is day 5 at 11:30
    // with am 0, hence "PM".
    EXPECT_EQ(Rows(page->Grid()), (std::vector<Row>{{"Stop", "Monthly", "5", "11:30 PM"}}));
    Choose(page->JobList(), 1);
    // Day and weekday both -1 make an entry daily with an empty third column; weekday 2 counts
    // from Sunday as 0 and gives Tuesday. Minutes are shown without a leading zero, so 5:00 reads
    // "5:0".
    EXPECT_EQ(Rows(page->Grid()),
              (std::vector<Row>{{"Send", "Daily", "", "5:0 AM"}, {"Activate", "Weekly", "Tuesday", "9:15 AM"}}));
    Click(page->AddButton());  // served by the next expectation
    EXPECT_EQ(Rows(page->Grid()).back(), (Row{"Receive", "Weekly", "Thursday", "10:5 AM"}));
    Click(page->RemoveButton());  // no row selected: nothing happens
    EXPECT_EQ(page->Grid()->GetItemCount(), 3);
    // Grid rows count only the chosen job's entries: Orders' rows 0 and 1 are entries 0 and 2 of
    // the whole list, with Invoices' entry between them. Removing row 0 moves the later entries
    // up, and the grid must still show the right two.
    SelectRow(page->Grid(), 0);
    Click(page->RemoveButton());
    EXPECT_EQ(Rows(page->Grid()), (std::vector<Row>{{"Activate", "Weekly", "Tuesday", "9:15 AM"},
                                                    {"Receive", "Weekly", "Thursday", "10:5 AM"}}));
    return result;
  };
}

// "Weekly" on Thursday at 10:05 in the morning, "Receive".
int AddThursdayEntry(ScheduleDateTimeDlg* dialog) {
  EXPECT_EQ(dialog->GetTitle(), "Schedule DateTime");
  EXPECT_TRUE(dialog->Monthly()->GetValue());
  EXPECT_TRUE(dialog->Am()->GetValue());
  EXPECT_EQ(Strings(dialog->Weekday()), (std::vector<std::string>{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                                   "Thrusday", "Friday", "Saturday"}));
  EXPECT_EQ(Strings(dialog->Action()), (std::vector<std::string>{"Send", "Receive", "Activate", "Stop"}));
  // Changed through the event, as the day and weekday fields are switched by the dialog's reaction
  // to it.
  ChooseRadio(dialog->Weekly());
  EXPECT_FALSE(dialog->Day()->IsEnabled());
  EXPECT_TRUE(dialog->Weekday()->IsEnabled());
  // Plain setters are enough from here on, because the values are read at Commit. The hour is left
  // alone, so the 10 expected later is the one the dialog opened with.
  dialog->Weekday()->SetSelection(4);
  dialog->Minute()->SetValue("5");
  dialog->Action()->SetSelection(1);
  return dialog->Commit() ? wxID_OK : wxID_CANCEL;
}

TEST_F(ServiceSettingsTest, ScheduleOkReplacesTheRunningListAndMarksTheDocument) {
  ASSERT_TRUE(engine_->WriteSchedule(kSchedule).ok());
  Processing(kScheduleServiceId, ExpectDialog<ScheduleDlg>(EditSchedule(wxID_OK)),
             ExpectDialog<ScheduleDateTimeDlg>(AddThursdayEntry));
  // Entry 0 is gone, the other two keep their order and the new one comes last: no day, weekday 4,
  // am, 10:05, job 1001, action 1 for "Receive".
  EXPECT_EQ(Schedule(), (std::vector<ScheduleItem>{kSchedule[1], kSchedule[2], {-1, 4, 1, 10, 5, 1001, 1}}));
  EXPECT_TRUE(frame_->Document().IsModified());

  // The document saved now holds the new list.
  const std::string path = test::GuiHome() + "/saved.kst";
  ASSERT_TRUE(frame_->Document().SaveAs(path));
  ASSERT_TRUE(frame_->Document().Open(path));
  EXPECT_EQ(Schedule().size(), 3u);
}

TEST_F(ServiceSettingsTest, ScheduleCancelDiscardsEveryChange) {
  ASSERT_TRUE(engine_->WriteSchedule(kSchedule).ok());
  // The same edits as in the OK case, so only the answer to the outer dialog differs.
  Processing(kScheduleServiceId, ExpectDialog<ScheduleDlg>(EditSchedule(wxID_CANCEL)),
             ExpectDialog<ScheduleDateTimeDlg>(AddThursdayEntry));
  EXPECT_EQ(Schedule(), kSchedule);
  EXPECT_FALSE(frame_->Document().IsModified());
}

// A bad value keeps the date-time dialog open and adds nothing.
TEST_F(ServiceSettingsTest, ABadTimeIsRefusedAndTheDialogStaysOpen) {
  Processing(kScheduleServiceId, ExpectDialog<ScheduleDlg>([](ScheduleDlg* dialog) {
               Click(dialog->SchedPage()->AddButton());
               EXPECT_EQ(dialog->SchedPage()->Grid()->GetItemCount(), 0);
               // OK rather than Cancel, so an entry added by mistake would reach the engine and
               // fail the last check.
               return wxID_OK;
             }),
             ExpectDialog<ScheduleDateTimeDlg>([](ScheduleDateTimeDlg* dialog) {
               dialog->Hour()->SetValue("13");
               // Starts as true, so the check below fails unless Commit really returned false.
               bool committed = true;
               // The inner hook is registered last and is asked first, so it takes the warning
               // while the outer hook still serves the dialogs.
               wxTEST_DIALOG(committed = dialog->Commit(),
                             ExpectWarning("Please enter an integer between 1 and 12."));
               EXPECT_FALSE(committed);
               return wxID_CANCEL;
             }));
  EXPECT_TRUE(Schedule().empty());
}

// With no user job there is no job an entry could act on: Add is disabled,
// and a click that comes in all the same adds nothing.
TEST_F(ServiceSettingsTest, AddIsDisabledWithoutUserJobs) {
  ASSERT_TRUE(frame_->Document().New());
  test::Pump(100);
  StopService(kDirEventServiceId);
  for (int id : {kScheduleServiceId, kDirEventServiceId}) {
    // The common base class is expected, so one callback serves both services' dialogs.
    Processing(id, ExpectDialog<PropertySheetDialog>([](PropertySheetDialog* dialog) {
                 auto* page = dynamic_cast<EntryListPage*>(dialog->Page(0));
                 EXPECT_NE(page, nullptr);
                 if (page == nullptr) return wxID_CANCEL;
                 EXPECT_EQ(page->JobList()->GetCount(), 0u);
                 EXPECT_FALSE(page->AddButton()->IsEnabled());
                 Click(page->AddButton());  // would fail the test by opening a dialog
                 return wxID_OK;
               }));
  }
  EXPECT_TRUE(Schedule().empty());
  EXPECT_TRUE(Events().empty());
}

TEST_F(ServiceSettingsTest, EventsOkAppliesAndCancelDiscards) {
  StopService(kDirEventServiceId);
  test::TempDir watched;
  const std::vector<EventItem> initial = {{test::GuiHome(), 0, 0, 1002, 0}};
  ASSERT_TRUE(engine_->WriteEvents(initial).ok());
  // The service takes no directory that its field would cut.
  EXPECT_FALSE(engine_->WriteEvents({initial[0], {"/" + std::string(249, 'd'), 0, 0, 1001, 0}}).ok());
  // The refused list began with a valid entry, yet nothing of it was taken: a write applies whole
  // or not at all.
  EXPECT_EQ(Events(), initial);
  // Matches the choices made in the trigger dialog: trigger 2, subtree on, job 1001 for Orders,
  // action 3 for "Stop".
  const EventItem added{watched.path(), 2, 1, 1001, 3};
  // Cancel goes first so that both passes start from `initial`; after an OK the added entry would
  // already be in the grid.
  for (int result : {wxID_CANCEL, wxID_OK}) {
    Processing(kDirEventServiceId,
               ExpectDialog<DirEventsDlg>([&](DirEventsDlg* dialog) {
                 EXPECT_EQ(dialog->GetTitle(), "Directory Events");
                 EXPECT_EQ(dialog->Book()->GetPageText(0), "Events");
                 ExEventPropPage* page = dialog->EventPage();
                 using Row = std::array<std::string, 4>;
                 EXPECT_EQ(Rows(page->Grid()),
                           (std::vector<Row>{{"Send", "Rename, create or delete a file", test::GuiHome(), "No"}}));
                 Choose(page->JobList(), 1);  // Orders
                 EXPECT_EQ(page->Grid()->GetItemCount(), 0);
                 Click(page->AddButton());
                 EXPECT_EQ(Rows(page->Grid()),
                           (std::vector<Row>{
                               {"Stop", "File size change in the watched directory", watched.path(), "Yes"}}));
                 return result;
               }),
               ExpectDialog<EventTriggerDlg>([&](EventTriggerDlg* dialog) {
                 EXPECT_EQ(dialog->GetTitle(), "Event Trigger");
                 // A directory longer than a trigger holds is refused, not cut.
                 dialog->Directory()->SetValue(wxString::FromUTF8("/" + std::string(249, 'd')));
                 bool committed = true;
                 wxTEST_DIALOG(committed = dialog->Commit(), ExpectWarning("at most 249"));
                 EXPECT_FALSE(committed);
                 dialog->Directory()->SetValue(wxString::FromUTF8(watched.path()));
                 dialog->TriggerList()->SetSelection(2);
                 dialog->Subtree()->SetValue(true);
                 dialog->Action()->SetSelection(3);
                 return dialog->Commit() ? wxID_OK : wxID_CANCEL;
               }));
    if (result == wxID_CANCEL) {
      EXPECT_EQ(Events(), initial);
      EXPECT_FALSE(frame_->Document().IsModified());
    } else {
      EXPECT_EQ(Events(), (std::vector<EventItem>{initial[0], added}));
      EXPECT_TRUE(frame_->Document().IsModified());
    }
  }
}

// A size a document holds outside the range is shown as it is and refused
// on OK; the live settings change only on an OK that passed.
TEST_F(ServiceSettingsTest, LogSettingsAreCheckedWholeAndWrittenOnOk) {
  // The engine accepts the size -5 but refuses a name of 128 characters, so only the size can be
  // out of range when the dialog opens.
  const LogSettingsValues stored{"log1.txt", -5, 1};
  ASSERT_TRUE(engine_->WriteLogSettings(stored).ok());
  EXPECT_FALSE(engine_->WriteLogSettings({std::string(128, 'f'), 600, 1}).ok());
  auto live = [&] {
    Result<LogSettingsValues> values = engine_->ReadLogSettings();
    EXPECT_TRUE(values.ok());
    return values.ok() ? *values : LogSettingsValues{};
  };

  Processing(kActivityLogServiceId, ExpectDialog<LogPropertiesDlg>([](LogPropertiesDlg* dialog) {
               EXPECT_EQ(dialog->GetTitle(), "Activity Log Properties");
               EXPECT_EQ(dialog->Book()->GetPageText(0), "Log Files");
               LogJobPropPage* page = dialog->LogPage();
               EXPECT_EQ(page->Size()->Text()->GetValue(), "-5");
               EXPECT_EQ(page->FileName()->GetValue(), "log1.txt");
               EXPECT_TRUE(page->TempDir()->GetValue());
               // A valid new name beside the bad size shows whether a page is taken in part when
               // one of its fields is refused.
               page->FileName()->SetValue("kestrum.log");
               bool committed = true;
               wxTEST_DIALOG(committed = dialog->CommitPages(),
                             ExpectWarning("Please enter an integer between 0 and 2147483647."));
               EXPECT_FALSE(committed);
               EXPECT_EQ(dialog->Values().fileName, "log1.txt") << "nothing is taken from a page refused";
               page->FileName()->SetValue(std::string(128, 'f'));
               // The size is made valid so that the second refusal can only come from the name,
               // one character over 127.
               page->Size()->Text()->SetValue("5000");
               wxTEST_DIALOG(committed = dialog->CommitPages(), ExpectWarning("at most 127"));
               EXPECT_FALSE(committed);
               return wxID_CANCEL;
             }));
  // Neither refused commit nor the Cancel after them touched the engine.
  EXPECT_EQ(live(), stored);
  EXPECT_FALSE(frame_->Document().IsModified());

  Processing(kActivityLogServiceId, ExpectDialog<LogPropertiesDlg>([](LogPropertiesDlg* dialog) {
               LogJobPropPage* page = dialog->LogPage();
               page->FileName()->SetValue("kestrum.log");
               // More than a spin control's default range holds.
               page->Size()->Text()->SetValue("5000");
               page->TempDir()->SetValue(false);
               return dialog->CommitPages() ? wxID_OK : wxID_CANCEL;
             }));
  // The cleared temporary directory box is stored as 0, in place of the 1 set at the start.
  EXPECT_EQ(live(), (LogSettingsValues{"kestrum.log", 5000, 0}));
  EXPECT_TRUE(frame_->Document().IsModified());
}

}  // namespace
}  // namespace kestrum::console
