/*
 * Lets the user edit a job's action list directly in the working copy. Buttons and double clicks
 * run through Guarded, which calls the matching command; the command changes the draft, and adding
 * or removing then refills the tree from it. The tree and the page share the same draft by
 * reference, so the draft must outlive the page.
 */
#include "console/ui/user_job_prop_page.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <exception>

#include "console/ui/actions_list_dialog.h"

namespace kestrum::console {

UserJobPropPage::UserJobPropPage(wxWindow* parent, JobDraft& draft)
    : PropertyPage(parent, "Processing"), draft_(draft) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Actions");
  // Controls inside the group are children of the static box itself, not of the page.
  wxWindow* inner = box->GetStaticBox();
  tree_ = new DragTreeCtrl(inner, kTreeControl);
  tree_->SetDraft(&draft_);
  tree_->SetMinSize(FromDIP(wxSize(300, 220)));
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* add = new wxButton(inner, kAddButton, "Add");
  auto* remove = new wxButton(inner, kRemoveButton, "Remove");
  auto* edit = new wxButton(inner, kEditButton, "Edit");
  buttons->Add(add, 0, wxEXPAND | wxBOTTOM, 5);
  buttons->Add(remove, 0, wxEXPAND | wxBOTTOM, 5);
  buttons->Add(edit, 0, wxEXPAND);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(tree_, 1, wxEXPAND | wxRIGHT, 8);
  row->Add(buttons, 0, wxALIGN_TOP);
  box->Add(row, 1, wxEXPAND | wxALL, 6);
  box->Add(new wxStaticText(inner, wxID_ANY, "Use drag/drop to move items"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 10);
  SetSizer(top);

  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Guarded(&UserJobPropPage::AddAction); });
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Guarded(&UserJobPropPage::RemoveAction); });
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Guarded(&UserJobPropPage::EditAction); });
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { Guarded(&UserJobPropPage::EditAction); });
}

// Takes the command as a member pointer so that one try block serves them all; an exception must
// not escape into the event loop.
void UserJobPropPage::Guarded(void (UserJobPropPage::*command)()) {
  try {
    (this->*command)();
  } catch (const std::exception& e) {
    ShowWarning(this, wxString::FromUTF8(e.what()));
  }
}

void UserJobPropPage::AddAction() {
  // The row is copied out so that the picker is destroyed at the end of the inner block, before
  // AddAction runs on the draft.
  std::optional<int> row;
  {
    ActionsListDlg picker(this, draft_.ActionKinds());
    if (picker.ShowModal() != wxID_OK) return;
    row = picker.ChosenRow();
  }
  if (!row) return;
  Result<bool> added = draft_.AddAction(*row);
  // Refilling comes before the error check, so the tree matches the draft even when the command
  // failed and the warning is showing.
  tree_->Refill();
  if (!added.ok()) ShowWarning(this, wxString::FromUTF8(added.status().message()));
}

void UserJobPropPage::RemoveAction() {
  // The index is taken before the draft changes, since Refill rebuilds the list it refers to.
  const std::optional<int> index = tree_->SelectedAction();
  if (!index) return;
  Status removed = draft_.RemoveAction(*index);
  tree_->Refill();
  if (!removed.ok()) ShowWarning(this, wxString::FromUTF8(removed.message()));
}

void UserJobPropPage::EditAction() {
  const std::optional<int> index = tree_->SelectedAction();
  if (!index) return;
  // The names do not change, so the list is not refilled.
  Status edited = draft_.EditAction(*index);
  if (!edited.ok()) ShowWarning(this, wxString::FromUTF8(edited.message()));
}

}  // namespace kestrum::console
