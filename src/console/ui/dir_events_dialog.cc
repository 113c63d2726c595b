/*
 * Lets a user view, add and remove directory triggers, one job at a time. The sheet owns the
 * working list and lends it to its page by reference, so additions and removals land there at once
 * and a caller reads them back through Triggers(). Adding runs a second dialog, which validates
 * its controls into a single record before the page appends that record to the list.
 */
#include "console/ui/dir_events_dialog.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "console/logic/service_forms.h"
#include "console/logic/service_texts.h"

namespace kestrum::console {

EventTriggerDlg::EventTriggerDlg(wxWindow* parent, int32_t jobId)
    : wxDialog(parent, wxID_ANY, "Event Trigger"), jobId_(jobId) {
  auto* event = new wxStaticBoxSizer(wxVERTICAL, this, "Event");
  wxWindow* box = event->GetStaticBox();
  triggerList_ = new wxChoice(box, kTriggerControl);
  // The list position is what Commit stores as the trigger type, so the order of kTriggerTexts
  // fixes the saved values: picking the second text stores 1.
  for (const char* text : kTriggerTexts) triggerList_->Append(text);
  // A preselected first entry keeps GetSelection from answering wxNOT_FOUND (-1) when the user
  // leaves the list alone.
  triggerList_->SetSelection(0);
  directory_ = new wxTextCtrl(box, kDirectoryControl, "", wxDefaultPosition, wxSize(300, -1));
  auto* browse = new wxButton(box, kBrowseControl, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  subtree_ = new wxCheckBox(box, kSubtreeControl, "Watch subdirectories");

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(box, wxID_ANY, "Trigger :"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(triggerList_, 1, wxEXPAND);
  grid->Add(new wxStaticText(box, wxID_ANY, "Directory :"), 0, wxALIGN_CENTER_VERTICAL);
  auto* dirRow = new wxBoxSizer(wxHORIZONTAL);
  dirRow->Add(directory_, 1, wxALIGN_CENTER_VERTICAL);
  dirRow->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  grid->Add(dirRow, 1, wxEXPAND);
  // The empty cell fills the label column, so the check box lands under the directory field.
  grid->AddSpacer(0);
  grid->Add(subtree_, 0);
  event->Add(grid, 0, wxEXPAND | wxALL, 8);

  auto* what = new wxStaticBoxSizer(wxHORIZONTAL, this, "Action");
  action_ = new wxChoice(what->GetStaticBox(), kActionControl);
  for (const char* name : kActionNames) action_->Append(name);
  action_->SetSelection(0);
  what->Add(new wxStaticText(what->GetStaticBox(), wxID_ANY, "Perform :"), 0,
            wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
  what->Add(action_, 1, wxALL, 8);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(event, 0, wxEXPAND | wxALL, 10);
  top->Add(what, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  CentreOnParent();

  browse->Bind(wxEVT_BUTTON, &EventTriggerDlg::OnBrowse, this);
  // This handler takes the place of wxDialog's own OK handling; as it does not call Skip, a
  // refused directory leaves the dialog open. Cancel keeps the default behaviour.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Commit()) EndModal(wxID_OK);
      }, wxID_OK);
}

void EventTriggerDlg::OnBrowse(wxCommandEvent&) {
  // The chooser opens at the text already typed. wxDD_DIR_MUST_EXIST binds only the chooser, so a
  // path typed by hand meets its check in Commit.
  wxDirDialog chooser(this, "Directory to watch", directory_->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (chooser.ShowModal() == wxID_OK) directory_->ChangeValue(chooser.GetPath());
}

bool EventTriggerDlg::Commit() {
  const std::string directory = directory_->GetValue().utf8_string();
  Status checked = CheckEventDirectory(directory);
  if (!checked.ok()) {
    ShowWarning(this, wxString::FromUTF8(checked.message()));
    directory_->SetFocus();
    return false;
  }
  // The record is written only after the check has passed, so a refused attempt leaves trigger_ as
  // it was.
  trigger_.directory = directory;
  trigger_.triggerType = triggerList_->GetSelection();
  trigger_.watchSubtree = subtree_->GetValue() ? 1 : 0;
  trigger_.jobId = jobId_;
  trigger_.action = action_->GetSelection();
  return true;
}

ExEventPropPage::ExEventPropPage(wxWindow* parent, std::vector<EventItem>& triggers, std::vector<JobChoice> jobs)
    : EntryListPage(parent, "Events", kGridControl,
                    {{{"Action", 60}, {"Event Trigger", 80}, {"Directory", 110}, {"SubDirectories", 80}}},
                    640, std::move(jobs)),
      triggers_(triggers) {}

std::array<std::string, 4> ExEventPropPage::TextsOf(size_t index) const { return EventRowTexts(triggers_[index]); }

void ExEventPropPage::AddFor(int32_t jobId) {
  EventTriggerDlg dialog(this, jobId);
  // The record is copied into the list before the dialog that owns it goes out of scope. Appending
  // at the end leaves the indexes of the earlier records unchanged.
  if (dialog.ShowModal() == wxID_OK) triggers_.push_back(dialog.Trigger());
}

void ExEventPropPage::RemoveRecord(size_t index) {
  // An index past the end is ignored. Erasing moves later records down by one, so the grid must be
  // refilled before its row data is used again.
  if (index < triggers_.size()) triggers_.erase(triggers_.begin() + static_cast<long>(index));
}

DirEventsDlg::DirEventsDlg(wxWindow* parent, std::vector<EventItem> triggers, std::vector<JobChoice> jobs)
    : PropertySheetDialog(parent, "Directory Events"), triggers_(std::move(triggers)) {
  // The page keeps a reference to the member, not to the constructor's parameter, which has been
  // moved from and ends with this call.
  page_ = new ExEventPropPage(Book(), triggers_, std::move(jobs));
  AddPage(page_);
  FinishLayout();
}

}  // namespace kestrum::console
