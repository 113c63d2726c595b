#pragma once

#include "components/VoConfig/api/ivo_log_text_dlg.h"
#include "components/VoConfig/voconfig_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voLogTextDlg: a log line's text and its dialog.
class CvoLogTextDlg : public DispatchImpl<IvoLogTextDlg, kIvoLogTextDlgTypeInfo> {
 public:
  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT Configure() override;
  HRESULT get_Text(BSTR* value) override { return text_.Get(value); }
  HRESULT put_Text(BSTR value) override { return text_.Put(value); }

 private:
  TextProperty text_;
};

}  // namespace kestrum
