#pragma once

#include <cstdint>

#include "components/Vcomndlg/api/vcomndlg_lib.h"
#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

namespace kestrum {

inline constexpr IID IID_IvoLogin = MakeGuid("{3EDBD99B-50CF-11D3-9158-0004AC780A2A}");

// The longest user id, password and database a login holds, in bytes.
inline constexpr size_t kLoginFieldBytes = 29;

// A login dialog asking for user id, password and database, primed from a
// profile file.
class IvoLogin : public IDispatch {
 public:
  virtual HRESULT get_Username(BSTR* value) = 0;
  virtual HRESULT put_Username(BSTR value) = 0;
  virtual HRESULT get_Password(BSTR* value) = 0;
  virtual HRESULT put_Password(BSTR value) = 0;
  virtual HRESULT get_Database(BSTR* value) = 0;
  virtual HRESULT put_Database(BSTR value) = 0;
  // Replaces Username and Database by the keys "UserId" and "Database" of
  // section "SQLCA" of the profile file `lpszInitData` (empty when missing;
  // at most 29 bytes, never cut inside a character), then runs the "Login"
  // dialog. S_OK when it ended with OK: Valid is then 1 when user id and
  // password are both non-empty, else 0. S_FALSE when it was cancelled or
  // cannot be shown: Valid is then 0.
  virtual HRESULT Login(char* lpszInitData) = 0;
  virtual HRESULT get_Valid(int32_t* value) = 0;
  virtual HRESULT put_Valid(int32_t value) = 0;

 protected:
  ~IvoLogin() = default;
};

}  // namespace kestrum
