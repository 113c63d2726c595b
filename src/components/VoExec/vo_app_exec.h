#pragma once

#include <cstdint>

#include "components/VoExec/api/ivo_app_exec.h"
#include "components/VoExec/voexec_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voAppExec: starts a program with an argument vector (no
// shell) and waits for it on a pidfd. No exception leaves a method.
class CvoAppExec : public DispatchImpl<IvoAppExec, kIvoAppExecTypeInfo> {
 public:
  // Timeout's default, and the value that waits until the program ends.
  static constexpr int16_t kDefaultTimeout = 5000;
  static constexpr int16_t kWaitForEver = -1;

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_AppName(BSTR* value) override { return appName_.Get(value); }
  HRESULT put_AppName(BSTR value) override { return appName_.Put(value); }
  HRESULT Execute() override;
  HRESULT get_CmdLine(BSTR* value) override { return cmdLine_.Get(value); }
  HRESULT put_CmdLine(BSTR value) override { return cmdLine_.Put(value); }
  HRESULT get_CurrDir(BSTR* value) override { return currDir_.Get(value); }
  HRESULT put_CurrDir(BSTR value) override { return currDir_.Put(value); }
  HRESULT get_Timeout(int16_t* value) override;
  HRESULT put_Timeout(int16_t value) override;
  // The "Execute" dialog.
  HRESULT Configure() override;

 private:
  TextProperty appName_;
  TextProperty cmdLine_;
  TextProperty currDir_;
  int16_t timeout_ = kDefaultTimeout;
};

}  // namespace kestrum
