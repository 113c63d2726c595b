/*
 * Shows the activity log's settings on a single page and edits the dialog's own copy of them. The
 * page refers to that copy: LoadControls fills the controls from it, CheckControls tests the input
 * without changing it, and SaveControls writes it back, counting on a check that passed before.
 */
#include "console/ui/log_properties_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "console/logic/service_forms.h"

namespace kestrum::console {

LogJobPropPage::LogJobPropPage(wxWindow* parent, LogSettingsValues& values)
    : PropertyPage(parent, "Log Files"), values_(values) {
  fileName_ = new wxTextCtrl(this, kFileNameControl, "", wxDefaultPosition, wxSize(260, -1));
  // The range comes before any value, so a stored size is never clamped.
  size_ = new IntEntry(this, kSizeControl, kLogSizeRange);
  tempDir_ = new wxCheckBox(this, kTempDirControl, "Use system temporary directory");

  auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
  sizeRow->Add(new wxStaticText(this, wxID_ANY, "Flush logs when file grows"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  sizeRow->Add(size_, 0, wxALIGN_CENTER_VERTICAL);
  sizeRow->Add(new wxStaticText(this, wxID_ANY, "KB"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Log file name"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(fileName_, 0, wxEXPAND | wxALL, 10);
  top->Add(sizeRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  top->Add(tempDir_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizer(top);
}

void LogJobPropPage::LoadControls() {
  // ChangeValue sends no text event, so loading is not taken for typing.
  fileName_->ChangeValue(wxString::FromUTF8(values_.fileName));
  // A size outside the range (from a document) is shown as it is; OK then
  // refuses it rather than writing another value.
  size_->SetValue(values_.sizeLimitKb);
  tempDir_->SetValue(values_.inTempDirectory != 0);
}

// Stops at the first field that fails, name before size, so at most one warning appears. With
// report false the verdict is the same, without a message or a change of focus.
bool LogJobPropPage::CheckControls(bool report) {
  Status name = CheckLogFileName(fileName_->GetValue().utf8_string());
  if (!name.ok()) {
    if (report) {
      ShowWarning(this, wxString::FromUTF8(name.message()));
      fileName_->SetFocus();
    }
    return false;
  }
  Result<int32_t> size = size_->Check();
  if (!size.ok()) {
    if (report) {
      ShowWarning(this, wxString::FromUTF8(size.status().message()));
      size_->Text()->SetFocus();
      size_->Text()->SelectAll();
    }
    return false;
  }
  return true;
}

void LogJobPropPage::SaveControls() {
  values_.fileName = fileName_->GetValue().utf8_string();
  // The result is used without a test, so the size must have passed CheckControls with no edit in
  // between.
  values_.sizeLimitKb = *size_->Check();
  // Any nonzero stored value ticks the box, but only 0 or 1 is written: a stored 5 comes back as
  // 1.
  values_.inTempDirectory = tempDir_->GetValue() ? 1 : 0;
}

LogPropertiesDlg::LogPropertiesDlg(wxWindow* parent, const LogSettingsValues& values)
    : PropertySheetDialog(parent, "Activity Log Properties"), values_(values) {
  // The page keeps a reference, so it is given the member, which lives as long as the dialog, and
  // not the constructor's parameter.
  page_ = new LogJobPropPage(Book(), values_);
  AddPage(page_);
  FinishLayout();
}

}  // namespace kestrum::console
