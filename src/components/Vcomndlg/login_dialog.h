#pragma once

#include <string>

#include "components/dialog_host/settings_dialog.h"

namespace kestrum {

// "Login": user id, masked password and database, centred on the screen.
// OK refuses a value longer than its 29-byte field with a message (cutting
// it would log in with another value) and stays open.
class LoginDialog final : public SettingsDialog {
 public:
  static constexpr int kUserId = 201, kPasswordId = 202, kDatabaseId = 203;

  LoginDialog(wxWindow* owner, const std::string& user, const std::string& password, const std::string& database);
  std::string user() const { return TextOf(user_); }
  std::string password() const { return TextOf(password_); }
  std::string database() const { return TextOf(database_); }

 private:
  bool Accept() override;

  wxTextCtrl* user_;
  wxTextCtrl* password_;
  wxTextCtrl* database_;
};

}  // namespace kestrum
