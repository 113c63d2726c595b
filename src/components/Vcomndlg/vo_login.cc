/*
 * Fills the login from a profile's SQLCA section, lets the user edit it in a dialog and records
 * whether the outcome counts as valid. Database and user name are replaced before the dialog
 * opens, while the password shown is the one still held. OK copies all three fields back, and each
 * way out of Login sets valid_.
 */
#include "components/Vcomndlg/vo_login.h"

#include "components/Vcomndlg/login_dialog.h"
#include "components/Vcomndlg/profile_file.h"

namespace kestrum {

HRESULT CvoLogin::Login(char* lpszInitData) {
  try {
    const std::string profile = lpszInitData ? lpszInitData : "";
    (void)database_.Put(BString::FromUtf8(ReadProfileString(profile, "SQLCA", "Database", kLoginFieldBytes)).get());
    (void)username_.Put(BString::FromUtf8(ReadProfileString(profile, "SQLCA", "UserId", kLoginFieldBytes)).get());
    const HRESULT hr = RunSettingsDialog([&](wxWindow* owner) {
      LoginDialog dialog(owner, username_.Utf8(), password_.Utf8(), database_.Utf8());
      if (dialog.ShowModal() != wxID_OK) return false;
      (void)username_.Put(BString::FromUtf8(dialog.user()).get());
      (void)password_.Put(BString::FromUtf8(dialog.password()).get());
      (void)database_.Put(BString::FromUtf8(dialog.database()).get());
      return true;
    });
    if (hr != S_OK) {
      // User id and database were already replaced from the profile: a
      // cancelled login must not pass as the last valid one.
      valid_ = 0;
      return S_FALSE;
    }
    // The database has no say here: a user name and password with an empty database still give 1.
    valid_ = !username_.Utf8().empty() && !password_.Utf8().empty() ? 1 : 0;
    return S_OK;
  } catch (...) {
    valid_ = 0;
    return E_FAIL;
  }
}

HRESULT CvoLogin::get_Valid(int32_t* value) {
  if (!value) return E_POINTER;
  *value = valid_;
  return S_OK;
}

HRESULT CvoLogin::put_Valid(int32_t value) {
  valid_ = value;
  return S_OK;
}

}  // namespace kestrum
