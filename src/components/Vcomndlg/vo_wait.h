#pragma once

#include <memory>

#include "components/Vcomndlg/api/ivo_wait.h"
#include "components/Vcomndlg/vcomndlg_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voWait. Its window lives on the UI thread; the object
// may be used from another thread, whose calls go there through the dialog
// host. Destroying the object removes the window.
class CvoWait : public DispatchImpl<IvoWait, kIvoWaitTypeInfo> {
 public:
  CvoWait();
  ~CvoWait();

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT Show() override;
  HRESULT get_Message(BSTR* value) override { return message_.Get(value); }
  HRESULT put_Message(BSTR value) override { return message_.Put(value); }
  HRESULT Hide() override;

 private:
  struct Window;
  TextProperty message_;
  std::shared_ptr<Window> window_;
};

}  // namespace kestrum
