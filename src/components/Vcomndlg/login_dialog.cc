/*
 * Builds the three login fields and checks them when the user confirms. Accept compares each text
 * with the byte limit shared with the login interface, and its false answer goes with a message
 * from Refuse.
 */
#include "components/Vcomndlg/login_dialog.h"

#include "components/Vcomndlg/api/ivo_login.h"
#include "components/dialog_host/dialog_values.h"

namespace kestrum {

LoginDialog::LoginDialog(wxWindow* owner, const std::string& user, const std::string& password,
                         const std::string& database)
    : SettingsDialog(owner, "Login") {
  user_ = AddEdit(body(), kUserId, "User ID", user);
  password_ = AddEdit(body(), kPasswordId, "Password", password, true);
  database_ = AddEdit(body(), kDatabaseId, "Database", database);
  Finish();
}

bool LoginDialog::Accept() {
  // The checks run in field order and only the first refusal is shown.
  for (auto refusal : {LengthRefusal("user ID", user(), kLoginFieldBytes),
                       LengthRefusal("password", password(), kLoginFieldBytes),
                       LengthRefusal("database", database(), kLoginFieldBytes)}) {
    if (refusal) {
      Refuse(*refusal);
      return false;
    }
  }
  return true;
}

}  // namespace kestrum
