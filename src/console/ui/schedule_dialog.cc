/*
 * Lets the user edit a list of scheduled actions by adding and removing entries. Adding opens a
 * modal dialog for one job: its controls are gathered into a ScheduleForm, MakeScheduleEntry turns
 * that into a ScheduleItem or refuses it, and an accepted item joins the list. The page works by
 * reference on the vector owned by the sheet around it, so changes land there at once, and a
 * caller that gets Cancel has to ignore them.
 */
#include "console/ui/schedule_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "console/logic/service_texts.h"

namespace kestrum::console {
namespace {

// Selecting the first text gives GetSelection a valid index from the start, provided `count` isn't
// zero.
wxChoice* MakeChoice(wxWindow* parent, int id, const char* const* texts, size_t count) {
  auto* choice = new wxChoice(parent, id);
  for (size_t i = 0; i < count; ++i) choice->Append(texts[i]);
  choice->SetSelection(0);
  return choice;
}

}  // namespace

ScheduleDateTimeDlg::ScheduleDateTimeDlg(wxWindow* parent, int32_t jobId)
    : wxDialog(parent, wxID_ANY, "Schedule DateTime"), jobId_(jobId) {
  auto* when = new wxStaticBoxSizer(wxVERTICAL, this, "Date / Time");
  wxWindow* box = when->GetStaticBox();
  // wxRB_GROUP opens a radio group here and another at AM, so choosing AM or PM leaves the period
  // alone.
  monthly_ = new wxRadioButton(box, kMonthlyControl, "Monthly", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  weekly_ = new wxRadioButton(box, kWeeklyControl, "Weekly");
  daily_ = new wxRadioButton(box, kDailyControl, "Daily");
  day_ = new wxTextCtrl(box, kDayControl, "1", wxDefaultPosition, wxSize(60, -1));
  weekday_ = MakeChoice(box, kWeekdayControl, kWeekdayChoices.data(), kWeekdayChoices.size());
  hour_ = new wxTextCtrl(box, kHourControl, "10", wxDefaultPosition, wxSize(60, -1));
  minute_ = new wxTextCtrl(box, kMinuteControl, "0", wxDefaultPosition, wxSize(60, -1));
  am_ = new wxRadioButton(box, kAmControl, "AM", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  pm_ = new wxRadioButton(box, kPmControl, "PM");
  monthly_->SetValue(true);
  am_->SetValue(true);

  auto* periods = new wxBoxSizer(wxHORIZONTAL);
  for (wxRadioButton* r : {monthly_, weekly_, daily_}) periods->Add(r, 0, wxRIGHT, 16);
  auto* grid = new wxFlexGridSizer(4, 6, 8);
  grid->Add(new wxStaticText(box, wxID_ANY, "Day"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(day_, 0);
  grid->Add(new wxStaticText(box, wxID_ANY, "Weekday"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  grid->Add(weekday_, 0);
  grid->Add(new wxStaticText(box, wxID_ANY, "Hour"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(hour_, 0);
  grid->Add(new wxStaticText(box, wxID_ANY, "Minute"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  grid->Add(minute_, 0);
  auto* halves = new wxBoxSizer(wxHORIZONTAL);
  halves->Add(am_, 0, wxRIGHT, 16);
  halves->Add(pm_, 0);
  when->Add(periods, 0, wxALL, 8);
  when->Add(grid, 0, wxLEFT | wxRIGHT, 8);
  when->Add(halves, 0, wxALL, 8);

  auto* what = new wxStaticBoxSizer(wxHORIZONTAL, this, "Action");
  action_ = MakeChoice(what->GetStaticBox(), kActionControl, kActionNames.data(), kActionNames.size());
  what->Add(new wxStaticText(what->GetStaticBox(), wxID_ANY, "Perform :"), 0,
            wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
  what->Add(action_, 1, wxALL, 8);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(when, 0, wxEXPAND | wxALL, 10);
  top->Add(what, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnParent();

  for (wxRadioButton* r : {monthly_, weekly_, daily_}) {
    r->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdatePeriod(); });
  }
  Bind(wxEVT_BUTTON, &ScheduleDateTimeDlg::OnOk, this, wxID_OK);
}

void ScheduleDateTimeDlg::UpdatePeriod() {
  // Disabling a field keeps its contents, and Form still reads them whatever the period is.
  day_->Enable(monthly_->GetValue());
  weekday_->Enable(weekly_->GetValue());
}

ScheduleForm ScheduleDateTimeDlg::Form() const {
  ScheduleForm form;
  form.period = monthly_->GetValue()  ? ScheduleForm::Period::kMonthly
                : weekly_->GetValue() ? ScheduleForm::Period::kWeekly
                                      : ScheduleForm::Period::kDaily;
  form.dayText = day_->GetValue().utf8_string();
  form.weekdayIndex = weekday_->GetSelection();
  form.hourText = hour_->GetValue().utf8_string();
  form.minuteText = minute_->GetValue().utf8_string();
  form.am = am_->GetValue();
  form.actionIndex = action_->GetSelection();
  return form;
}

void ScheduleDateTimeDlg::OnOk(wxCommandEvent&) {
  if (Commit()) EndModal(wxID_OK);
}

bool ScheduleDateTimeDlg::Commit() {
  ScheduleField bad = ScheduleField::kNone;
  Result<ScheduleItem> entry = MakeScheduleEntry(Form(), jobId_, &bad);
  if (!entry.ok()) {
    ShowWarning(this, wxString::FromUTF8(entry.status().message()));
    // `bad` picks the field to correct; a value other than kDay or kHour leads to the minute
    // field.
    wxTextCtrl* field = bad == ScheduleField::kDay ? day_ : bad == ScheduleField::kHour ? hour_ : minute_;
    // The day is checked also while it is unused: let it be corrected.
    if (!field->IsEnabled()) field->Enable();
    // A disabled control can't take the focus, so this has to follow the Enable. With all text
    // selected, the next keystroke replaces the refused value.
    field->SetFocus();
    field->SelectAll();
    return false;
  }
  // Reached on success alone, so Entry() has a meaning only once Commit has answered true.
  entry_ = *entry;
  return true;
}

SchedPropPage::SchedPropPage(wxWindow* parent, std::vector<ScheduleItem>& entries, std::vector<JobChoice> jobs)
    : EntryListPage(parent, "Schedule", kGridControl,
                    {{{"Action", 60}, {"Execution", 60}, {"Day", 70}, {"Time", 60}}}, 400, std::move(jobs)),
      entries_(entries) {}

std::array<std::string, 4> SchedPropPage::TextsOf(size_t index) const { return ScheduleRowTexts(entries_[index]); }

void SchedPropPage::AddFor(int32_t jobId) {
  ScheduleDateTimeDlg dialog(this, jobId);
  // Cancel leaves the list alone. A new entry goes to the end, so the indices of the others stay
  // valid.
  if (dialog.ShowModal() == wxID_OK) entries_.push_back(dialog.Entry());
}

void SchedPropPage::RemoveRecord(size_t index) {
  // `index` counts through the whole list, whatever the job. Later records move down by one: with
  // records 0 to 3, removing 1 puts the old 2 at 1, so an index kept from before is stale. An
  // index past the end is ignored.
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<long>(index));
}

ScheduleDlg::ScheduleDlg(wxWindow* parent, std::vector<ScheduleItem> entries, std::vector<JobChoice> jobs)
    : PropertySheetDialog(parent, "Schedule"), entries_(std::move(entries)) {
  // entries_ is the member here, since the parameter has been moved from and has another name only
  // in the initializer's view of it. On destruction the vector goes before the base class deletes
  // the page window, so a page's destructor must not read it.
  page_ = new SchedPropPage(Book(), entries_, std::move(jobs));
  AddPage(page_);
  FinishLayout();
}

}  // namespace kestrum::console
