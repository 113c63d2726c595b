#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "console/logic/db_link_model.h"
#include "console/ui/property_sheet.h"

namespace kestrum::console {

// "Data Link Properties": chooses the data source of database type 2 by its
// items (provider, server, port, database, user name) and its password,
// and tests it. On OK, DataSource() holds the text without the password
// and Password() the password, each for its own field.
class DataLinkDialog final : public wxDialog {
 public:
  static constexpr int kTestControl = 1101;

  // Starts from the data source text and password of `login`; one that
  // cannot be read starts empty (with the reason shown on the dialog).
  DataLinkDialog(wxWindow* parent, DbLinkModel& model, const DbLogin& login);

  const std::string& DataSource() const { return dataSource_; }
  const std::string& Password() const { return password_; }

  wxTextCtrl* Provider() const { return provider_; }
  wxTextCtrl* Server() const { return server_; }
  IntEntry* Port() const { return port_; }
  wxTextCtrl* Database() const { return database_; }
  wxTextCtrl* UserName() const { return userName_; }
  wxTextCtrl* PasswordText() const { return passwordText_; }
  wxButton* TestButton() const { return test_; }

  // What "Test Connection" does.
  void TestConnection();
  // What OK does short of closing: checks and composes; false (after
  // showing why) keeps the dialog open.
  bool Commit();

 private:
  // The fields the controls hold; the reason when one is bad (shown when
  // `report`).
  Result<DataLinkFields> ControlsFields(bool report);

  DbLinkModel& model_;
  wxTextCtrl* provider_;
  wxTextCtrl* server_;
  IntEntry* port_;
  wxTextCtrl* database_;
  wxTextCtrl* userName_;
  wxTextCtrl* passwordText_;
  wxButton* test_;
  DataLinkFields start_;  // what the dialog began with, for the items it does not show
  std::string dataSource_;
  std::string password_;
};

}  // namespace kestrum::console
