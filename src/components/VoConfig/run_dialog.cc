/*
 * Runs a dialog callback on the UI thread and turns its answer, or what it throws, into a result
 * code. The answer comes back through a captured local, which counts only when the callback really
 * ran.
 */
#include "components/VoConfig/run_dialog.h"

#include <exception>
#include <string>

#include "components/dialog_host/dialog_host.h"
#include "platform/com/error_info.h"

namespace kestrum {

HRESULT RunDialog(const IID& iid, std::u16string_view source, const std::function<bool()>& show) {
  try {
    bool ok = false;
    if (RunOnUiThread([&] { ok = show(); }) != UiRun::kRan) return S_FALSE;
    return ok ? S_OK : S_FALSE;
  } catch (const std::exception& e) {
    return ReportError(iid, source, std::string("the settings dialog failed: ") + e.what(), E_FAIL);
  } catch (...) {
    return ReportError(iid, source, "the settings dialog failed", E_FAIL);
  }
}

}  // namespace kestrum
