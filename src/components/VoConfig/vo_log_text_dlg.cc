/*
 * Lets the user edit the stored log text, working on a UTF-8 copy that replaces the property only
 * after OK.
 */
#include "components/VoConfig/vo_log_text_dlg.h"

#include <string>

#include "components/VoConfig/run_dialog.h"
#include "components/VoConfig/settings_dialogs.h"

namespace kestrum {

HRESULT CvoLogTextDlg::Configure() {
  std::string text = text_.Utf8();
  HRESULT hr = RunDialog(IID_IvoLogTextDlg, u"VoConfig.voLogTextDlg.1", [&] { return ShowLogTextDialog(&text); });
  if (hr == S_OK) (void)text_.Put(BString::FromUtf8(text).get());
  return hr;
}

}  // namespace kestrum
