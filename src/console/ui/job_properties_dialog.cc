/*
 * Edits one job's settings on two pages, one for its name and one for its retry behaviour. The
 * dialog copies the settings it is given and hands both pages that copy; they save different
 * fields, so neither overwrites the other's work. LoadControls fills the controls, CheckControls
 * judges them, and SaveControls writes them back, relying on the check having passed.
 */
#include "console/ui/job_properties_dialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace kestrum::console {
namespace {

// Negative numbers are excluded, and the upper bound is the largest value an int32_t setting can
// hold.
constexpr IntRange kRetryRange{0, INT32_MAX};

}  // namespace

JobPropPage::JobPropPage(wxWindow* parent, NodeSettings& settings)
    : PropertyPage(parent, "Properties"), settings_(settings) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Attributes");
  auto* grid = new wxFlexGridSizer(2, 8, 8);
  grid->AddGrowableCol(1);
  id_ = new wxTextCtrl(box->GetStaticBox(), kIdControl, "", wxDefaultPosition, wxSize(90, -1), wxTE_READONLY);
  name_ = new wxTextCtrl(box->GetStaticBox(), kNameControl, "", wxDefaultPosition, wxSize(260, -1));
  // This limit counts characters while the setting is limited in bytes, so CheckControls has to
  // test again: 30 two-byte letters pass here but take 60 bytes.
  name_->SetMaxLength(NodeSettings::kNameMaxBytes);
  grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Job Id"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(id_, 0);
  grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, "Job Name"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(name_, 1, wxEXPAND);
  box->Add(grid, 1, wxEXPAND | wxALL, 8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 10);
  SetSizer(top);
}

void JobPropPage::LoadControls() {
  id_->ChangeValue(std::to_string(settings_.id));
  name_->ChangeValue(wxString::FromUTF8(settings_.name));
  // The name can be edited only for a user job; for other jobs it is shown but disabled.
  name_->Enable(settings_.userJob);
}

bool JobPropPage::CheckControls(bool report) {
  // The name field holds 49 bytes: a longer name of several-byte
  // characters would be cut, so it is refused.
  if (name_->GetValue().utf8_string().size() > NodeSettings::kNameMaxBytes) {
    // With `report` false the check is silent and leaves the focus alone; the answer is the same
    // either way.
    if (report) {
      ShowWarning(this, "Please enter a job name of at most 49 bytes (letters outside ASCII take 2 to 4).");
      name_->SetFocus();
    }
    return false;
  }
  return true;
}

void JobPropPage::SaveControls() { settings_.name = name_->GetValue().utf8_string(); }

RecoveryPropPage::RecoveryPropPage(wxWindow* parent, NodeSettings& settings)
    : PropertyPage(parent, "Recovery"), settings_(settings) {
  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Recovery");
  wxWindow* inner = box->GetStaticBox();
  auto* grid = new wxFlexGridSizer(3, 8, 8);
  timeout_ = new IntEntry(inner, kTimeoutControl, kRetryRange);
  retries_ = new IntEntry(inner, kRetriesControl, kRetryRange);
  grid->Add(new wxStaticText(inner, wxID_ANY, "Retry Timeout"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(timeout_, 0);
  grid->Add(new wxStaticText(inner, wxID_ANY, "msec."), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(inner, wxID_ANY, "Max Retries"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(retries_, 0);
  // Fills the third cell of the last row, which has no unit label.
  grid->AddSpacer(0);
  box->Add(grid, 1, wxEXPAND | wxALL, 8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 10);
  SetSizer(top);
}

void RecoveryPropPage::LoadControls() {
  timeout_->SetValue(settings_.retryDelayMs);
  retries_->SetValue(settings_.retryCount);
  timeout_->EnableText(settings_.userJob);
  retries_->EnableText(settings_.userJob);
}

bool RecoveryPropPage::CheckControls(bool report) {
  // The timeout is checked before the retries and the first bad entry ends the loop, so at most
  // one warning appears. Its text is selected so that typing replaces it.
  for (IntEntry* entry : {timeout_, retries_}) {
    Result<int32_t> value = entry->Check();
    if (!value.ok()) {
      if (report) {
        ShowWarning(this, wxString::FromUTF8(value.status().message()));
        entry->Text()->SetFocus();
        entry->Text()->SelectAll();
      }
      return false;
    }
  }
  return true;
}

void RecoveryPropPage::SaveControls() {
  // Check parses the text again and its result is used without a test, so this may run only after
  // CheckControls has answered true for the same texts.
  settings_.retryDelayMs = *timeout_->Check();
  settings_.retryCount = *retries_->Check();
}

JobPropertiesDlg::JobPropertiesDlg(wxWindow* parent, const NodeSettings& settings)
    : PropertySheetDialog(parent, "Job Properties"), settings_(settings) {
  // Pages receive the dialog's member, not the caller's const object, so saving changes only the
  // copy. The member is initialised before either page is made.
  jobPage_ = new JobPropPage(Book(), settings_);
  recoveryPage_ = new RecoveryPropPage(Book(), settings_);
  AddPage(jobPage_);
  AddPage(recoveryPage_);
  FinishLayout();
}

}  // namespace kestrum::console
