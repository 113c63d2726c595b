/*
 * Splits a data source text into editable fields, lets the user test them, and puts them together
 * again on OK. The model does the parsing, testing and composing; the dialog moves values between
 * it and the controls. Testing and OK both read the controls through ControlsFields(), so they
 * accept and refuse the same input. The results are stored only after composing has succeeded, so
 * callers should read them after the dialog ended with OK.
 */
#include "console/ui/data_link_dialog.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "console/logic/db_login_check.h"

namespace kestrum::console {

namespace {

// 0 lies outside the range on purpose: in DataLinkFields it means that no port is given, and the
// user expresses that by leaving the entry empty.
constexpr IntRange kPortRange{1, 65535};

}  // namespace

DataLinkDialog::DataLinkDialog(wxWindow* parent, DbLinkModel& model, const DbLogin& login)
    : wxDialog(parent, wxID_ANY, "Data Link Properties"), model_(model) {
  provider_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
  server_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
  port_ = new IntEntry(this, wxID_ANY, kPortRange);
  database_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
  userName_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1));
  passwordText_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(220, -1), wxTE_PASSWORD);
  test_ = new wxButton(this, kTestControl, "Test Connection");

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->AddGrowableCol(1);
  auto row = [&](const char* label, wxWindow* control) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
  };
  row("Provider :", provider_);
  row("Server :", server_);
  row("Port :", port_);
  row("Database :", database_);
  row("Username :", userName_);
  row("Password :", passwordText_);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);

  Result<DataLinkFields> fields = model_.ParseDataLink(login.dataSource, login.password);
  if (fields.ok()) {
    // The whole parse result is kept, since ControlsFields() builds on it later.
    start_ = *fields;
    provider_->ChangeValue(wxString::FromUTF8(fields->provider));
    server_->ChangeValue(wxString::FromUTF8(fields->server));
    // Port 0 leaves the entry empty, so it reads back as 0 if the user does not touch it.
    if (fields->port != 0) port_->SetValue(fields->port);
    database_->ChangeValue(wxString::FromUTF8(fields->database));
    userName_->ChangeValue(wxString::FromUTF8(fields->userName));
    passwordText_->ChangeValue(wxString::FromUTF8(fields->password));
  } else {
    // After a failed parse start_ keeps its defaults and the controls stay empty, so OK composes a
    // text from what the user types alone. The old text is not carried over.
    auto* why = new wxStaticText(this, wxID_ANY,
                                 wxString::FromUTF8("The current data source cannot be read: " +
                                                    fields.status().message()));
    why->Wrap(320);
    top->Add(why, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  }
  top->Add(test_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  CentreOnParent();

  test_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TestConnection(); });
  // Not skipping the event keeps the default OK handling from closing the dialog when Commit()
  // answers false.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (Commit()) EndModal(wxID_OK);
  }, wxID_OK);
}

Result<DataLinkFields> DataLinkDialog::ControlsFields(bool report) {
  // Starting from the parsed fields carries the items without a control through to the composed
  // text. The port is cleared because the entry may now be empty, and the old number would
  // otherwise survive.
  DataLinkFields fields = start_;
  fields.port = 0;
  fields.provider = provider_->GetValue().utf8_string();
  fields.server = server_->GetValue().utf8_string();
  fields.database = database_->GetValue().utf8_string();
  fields.userName = userName_->GetValue().utf8_string();
  fields.password = passwordText_->GetValue().utf8_string();
  // An empty port is the server's default.
  if (!port_->Text()->GetValue().Strip(wxString::both).empty()) {
    Result<int32_t> port = port_->Check();
    if (!port.ok()) {
      if (report) {
        ShowWarning(this, wxString::FromUTF8(port.status().message()));
        port_->Text()->SetFocus();
      }
      return port.status();
    }
    fields.port = *port;
  }
  // Only the password is filled in, so that it meets the same CheckDbLogin() here as on the login
  // page. Any problem found is therefore put down to the password field.
  DbLogin login;
  login.password = fields.password;
  if (const DbLoginProblem problem = CheckDbLogin(login); problem.field != DbLoginField::kNone) {
    if (report) {
      ShowWarning(this, wxString::FromUTF8(problem.message));
      passwordText_->SetFocus();
    }
    return Status::Error(problem.message);
  }
  return fields;
}

void DataLinkDialog::TestConnection() {
  Result<DataLinkFields> fields = ControlsFields(true);
  if (!fields.ok()) return;
  wxBusyCursor busy;
  // The typed fields are tested directly; dataSource_ and password_ are not touched, whatever the
  // outcome.
  const Status linked = model_.TestDataLink(*fields);
  wxMessageDialog box(this, linked.ok() ? "Test connection succeeded." : "Test connection failed.", "Kestrum",
                      wxOK | (linked.ok() ? wxICON_INFORMATION : wxICON_EXCLAMATION));
  if (!linked.ok()) box.SetExtendedMessage(wxString::FromUTF8(linked.message()));
  box.ShowModal();
}

bool DataLinkDialog::Commit() {
  Result<DataLinkFields> fields = ControlsFields(true);
  if (!fields.ok()) return false;
  Result<std::string> text = model_.ComposeDataLink(*fields);
  if (!text.ok()) {
    ShowWarning(this, wxString::FromUTF8(text.status().message()));
    return false;
  }
  // Both are set together and only here, so a refused Commit() leaves the earlier pair intact.
  dataSource_ = *text;
  password_ = fields->password;
  return true;
}

}  // namespace kestrum::console
