#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <vector>

#include "console/logic/service_settings.h"
#include "console/ui/entry_list_page.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "Event Trigger": which change of which directory, and what to do. OK
// makes the trigger, or says why the directory is refused and stays open.
class EventTriggerDlg final : public wxDialog {
 public:
  static constexpr int kTriggerControl = 1021;
  static constexpr int kDirectoryControl = 1061;
  static constexpr int kBrowseControl = 1062;
  static constexpr int kSubtreeControl = 1035;
  static constexpr int kActionControl = 208;

  EventTriggerDlg(wxWindow* parent, int32_t jobId);

  // What OK does short of closing: makes the trigger from the controls, or
  // shows why the directory is refused and answers false.
  bool Commit();
  // The trigger made by OK.
  const EventItem& Trigger() const { return trigger_; }

  wxChoice* TriggerList() const { return triggerList_; }
  wxTextCtrl* Directory() const { return directory_; }
  wxCheckBox* Subtree() const { return subtree_; }
  wxChoice* Action() const { return action_; }

 private:
  void OnBrowse(wxCommandEvent& event);

  int32_t jobId_;
  EventItem trigger_;
  wxChoice* triggerList_;
  wxTextCtrl* directory_;
  wxCheckBox* subtree_;
  wxChoice* action_;
};

// "Events": the watchdog's triggers of the chosen job; Add runs "Event
// Trigger". Edits the list it is given.
class ExEventPropPage final : public EntryListPage {
 public:
  static constexpr int kGridControl = 1060;

  ExEventPropPage(wxWindow* parent, std::vector<EventItem>& triggers, std::vector<JobChoice> jobs);

 protected:
  size_t RecordCount() const override { return triggers_.size(); }
  int32_t JobOf(size_t index) const override { return triggers_[index].jobId; }
  std::array<std::string, 4> TextsOf(size_t index) const override;
  void AddFor(int32_t jobId) override;
  void RemoveRecord(size_t index) override;

 private:
  std::vector<EventItem>& triggers_;
};

// "Directory Events": edits a copy of the watchdog's triggers; after OK
// Triggers() holds the edited list, which the caller writes to the running
// service.
class DirEventsDlg final : public PropertySheetDialog {
 public:
  DirEventsDlg(wxWindow* parent, std::vector<EventItem> triggers, std::vector<JobChoice> jobs);
  const std::vector<EventItem>& Triggers() const { return triggers_; }
  ExEventPropPage* EventPage() const { return page_; }

 private:
  std::vector<EventItem> triggers_;
  ExEventPropPage* page_;
};

}  // namespace kestrum::console
