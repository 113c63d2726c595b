/*
 * Supplies the frame and the row helpers for modal settings dialogs, and the way to run one from
 * any thread. A derived constructor adds its rows to the body and then calls Finish, which puts
 * the buttons below and fits the window. OK goes through OnOk to Accept, and only a true answer
 * ends the modal loop. RunSettingsDialog carries the whole show-and-take step to the UI thread and
 * turns its outcome into an HRESULT.
 */
#include "components/dialog_host/settings_dialog.h"

#include <wx/button.h>

#include <algorithm>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "components/dialog_host/dialog_host.h"

namespace kestrum {

SettingsDialog::SettingsDialog(wxWindow* owner, const std::string& title)
    : wxDialog(owner, wxID_ANY, ToWx(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  outer_ = new wxBoxSizer(wxVERTICAL);
  body_ = new wxBoxSizer(wxVERTICAL);
  outer_->Add(body_, 1, wxEXPAND | wxALL, 10);
  // Takes the place of wxDialog's own handling of OK, which would close the dialog without asking
  // Accept. Cancel keeps the default handling.
  Bind(wxEVT_BUTTON, &SettingsDialog::OnOk, this, wxID_OK);
}

void SettingsDialog::Refuse(const std::string& message) {
  wxMessageBox(ToWx(message), "Validation Error", wxOK | wxICON_EXCLAMATION, this);
}

wxStaticBoxSizer* SettingsDialog::AddGroup(wxSizer* into, const std::string& label) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, this, ToWx(label));
  into->Add(group, 0, wxEXPAND | wxBOTTOM, 8);
  return group;
}

wxTextCtrl* SettingsDialog::AddEdit(wxSizer* into, int id, const std::string& label, const std::string& value,
                                    bool masked, bool above, const std::string& after) {
  wxWindow* parent = this;
  // Controls laid out by a static box sizer are made children of its box, not of the dialog; for a
  // plain sizer the dialog is the parent.
  if (auto* group = dynamic_cast<wxStaticBoxSizer*>(into)) parent = group->GetStaticBox();
  auto* edit = new wxTextCtrl(parent, id, ToWx(value), wxDefaultPosition, wxDefaultSize,
                              masked ? wxTE_PASSWORD : 0);
  auto* caption = new wxStaticText(parent, wxID_ANY, ToWx(label));
  if (above) {
    edit->SetMinSize(wxSize(FromDIP(320), -1));
    into->Add(caption, 0, wxLEFT | wxRIGHT | wxTOP, 4);
    into->Add(edit, 0, wxEXPAND | wxALL, 4);
    return edit;
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Captions line the edits up; a longer caption widens its row.
  caption->SetMinSize(wxSize(std::max(caption->GetBestSize().x, FromDIP(150)), -1));
  row->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  edit->SetMinSize(wxSize(FromDIP(after.empty() ? 220 : 120), -1));
  // Without a text after it the edit takes the row's spare width; with one it keeps its 120 units,
  // so the text stays beside it.
  row->Add(edit, after.empty() ? 1 : 0, wxALIGN_CENTER_VERTICAL);
  if (!after.empty()) row->Add(new wxStaticText(parent, wxID_ANY, ToWx(after)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  into->Add(row, 0, wxEXPAND | wxALL, 4);
  return edit;
}

wxCheckBox* SettingsDialog::AddCheck(wxSizer* into, int id, const std::string& label, bool checked) {
  wxWindow* parent = this;
  if (auto* group = dynamic_cast<wxStaticBoxSizer*>(into)) parent = group->GetStaticBox();
  auto* box = new wxCheckBox(parent, id, ToWx(label));
  box->SetValue(checked);
  into->Add(box, 0, wxALL, 4);
  return box;
}

wxRadioButton* SettingsDialog::AddRadio(wxSizer* into, int id, const std::string& label, bool selected, bool first) {
  wxWindow* parent = this;
  if (auto* group = dynamic_cast<wxStaticBoxSizer*>(into)) parent = group->GetStaticBox();
  // wxRB_GROUP starts a group, and later buttons without it join that group, so the buttons must
  // be added in order with the first one flagged.
  auto* radio = new wxRadioButton(parent, id, ToWx(label), wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
  if (selected) radio->SetValue(true);
  into->Add(radio, 0, wxALL, 4);
  return radio;
}

void SettingsDialog::Finish() {
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  buttons->AddButton(ok);
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
  buttons->Realize();
  outer_->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // Hands the sizer tree to the dialog, which owns it from here on; rows added later would not be
  // counted in this fit.
  SetSizerAndFit(outer_);
  CentreOnScreen();
}

std::string SettingsDialog::TextOf(const wxTextCtrl* edit) { return edit->GetValue().utf8_string(); }

void SettingsDialog::OnOk(wxCommandEvent&) {
  if (Accept()) EndModal(wxID_OK);
}

wxString ToWx(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

HRESULT RunSettingsDialog(const std::function<bool(wxWindow* owner)>& show) {
  bool accepted = false;
  try {
    // The active window is looked up inside the function, so that this too happens on the UI
    // thread. Capturing the local by reference holds because RunOnUiThread returns only after the
    // function ended or was given up unstarted.
    const UiRun run = RunOnUiThread([&] { accepted = show(wxGetActiveWindow()); });
    if (run != UiRun::kRan) return S_FALSE;
  } catch (...) {
    return S_FALSE;
  }
  return accepted ? S_OK : S_FALSE;
}

}  // namespace kestrum
