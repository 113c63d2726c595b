#pragma once

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <vector>

#include "console/logic/service_forms.h"
#include "console/logic/service_settings.h"
#include "console/ui/entry_list_page.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "Schedule DateTime": when (monthly on a day, weekly on a weekday, or
// daily, at an hour and minute, AM or PM) and what to do. OK makes the
// entry, or names the value it refuses and stays open.
class ScheduleDateTimeDlg final : public wxDialog {
 public:
  static constexpr int kMonthlyControl = 1029;
  static constexpr int kWeeklyControl = 1028;
  static constexpr int kDailyControl = 1030;
  static constexpr int kDayControl = 204;
  static constexpr int kHourControl = 205;
  static constexpr int kWeekdayControl = 206;
  static constexpr int kMinuteControl = 207;
  static constexpr int kActionControl = 208;
  static constexpr int kAmControl = 1034;
  static constexpr int kPmControl = 1035;

  ScheduleDateTimeDlg(wxWindow* parent, int32_t jobId);

  // What OK does short of closing: makes the entry from the controls, or
  // shows why a value is refused and answers false.
  bool Commit();
  // The entry made by OK.
  const ScheduleItem& Entry() const { return entry_; }
  // What the controls hold now.
  ScheduleForm Form() const;

  wxRadioButton* Monthly() const { return monthly_; }
  wxRadioButton* Weekly() const { return weekly_; }
  wxRadioButton* Daily() const { return daily_; }
  wxTextCtrl* Day() const { return day_; }
  wxChoice* Weekday() const { return weekday_; }
  wxTextCtrl* Hour() const { return hour_; }
  wxTextCtrl* Minute() const { return minute_; }
  wxRadioButton* Am() const { return am_; }
  wxRadioButton* Pm() const { return pm_; }
  wxChoice* Action() const { return action_; }

 private:
  void UpdatePeriod();
  void OnOk(wxCommandEvent& event);

  int32_t jobId_;
  ScheduleItem entry_;
  wxRadioButton* monthly_;
  wxRadioButton* weekly_;
  wxRadioButton* daily_;
  wxTextCtrl* day_;
  wxChoice* weekday_;
  wxTextCtrl* hour_;
  wxTextCtrl* minute_;
  wxRadioButton* am_;
  wxRadioButton* pm_;
  wxChoice* action_;
};

// "Schedule": the schedule's entries of the chosen job; Add runs
// "Schedule DateTime". Edits the list it is given.
class SchedPropPage final : public EntryListPage {
 public:
  static constexpr int kGridControl = 1018;

  SchedPropPage(wxWindow* parent, std::vector<ScheduleItem>& entries, std::vector<JobChoice> jobs);

 protected:
  size_t RecordCount() const override { return entries_.size(); }
  int32_t JobOf(size_t index) const override { return entries_[index].jobId; }
  std::array<std::string, 4> TextsOf(size_t index) const override;
  void AddFor(int32_t jobId) override;
  void RemoveRecord(size_t index) override;

 private:
  std::vector<ScheduleItem>& entries_;
};

// "Schedule": edits a copy of the schedule's entries; after OK Entries()
// holds the edited list, which the caller writes to the running service.
class ScheduleDlg final : public PropertySheetDialog {
 public:
  ScheduleDlg(wxWindow* parent, std::vector<ScheduleItem> entries, std::vector<JobChoice> jobs);
  const std::vector<ScheduleItem>& Entries() const { return entries_; }
  SchedPropPage* SchedPage() const { return page_; }

 private:
  std::vector<ScheduleItem> entries_;
  SchedPropPage* page_;
};

}  // namespace kestrum::console
