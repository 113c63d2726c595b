/*
 * Holds the login's texts and its valid flag, which Login, get_Valid and put_Valid share.
 */
#pragma once

#include <cstdint>

#include "components/Vcomndlg/api/ivo_login.h"
#include "components/Vcomndlg/vcomndlg_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voLogin.
class CvoLogin : public DispatchImpl<IvoLogin, kIvoLoginTypeInfo> {
 public:
  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_Username(BSTR* value) override { return username_.Get(value); }
  // A name put before Login does not reach the dialog, since Login first replaces it from the
  // profile.
  HRESULT put_Username(BSTR value) override { return username_.Put(value); }
  HRESULT get_Password(BSTR* value) override { return password_.Get(value); }
  // Unlike the name, a password put here prefills the dialog.
  HRESULT put_Password(BSTR value) override { return password_.Put(value); }
  HRESULT get_Database(BSTR* value) override { return database_.Get(value); }
  HRESULT put_Database(BSTR value) override { return database_.Put(value); }
  HRESULT Login(char* lpszInitData) override;
  HRESULT get_Valid(int32_t* value) override;
  HRESULT put_Valid(int32_t value) override;

 private:
  TextProperty username_;
  TextProperty password_;
  TextProperty database_;
  // Starts as 0, so an object is not valid before its first Login unless put_Valid says so.
  int32_t valid_ = 0;
};

}  // namespace kestrum
