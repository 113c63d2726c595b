#include "components/VoExec/vo_sleep.h"

#include "components/VoExec/exec_dialogs.h"
#include "platform/com/thread_stop_slot.h"

namespace kestrum {

HRESULT CvoSleep::get_Timeout(int16_t* value) {
  if (!value) return E_POINTER;
  *value = timeout_;
  return S_OK;
}

HRESULT CvoSleep::put_Timeout(int16_t value) {
  timeout_ = value;
  return S_OK;
}

HRESULT CvoSleep::Sleep() {
  // A negative pause is none: it must never become an endless one.
  if (timeout_ > 0) WaitForStopOr(-1, 0, timeout_);
  return S_OK;
}

HRESULT CvoSleep::Configure() {
  return RunSettingsDialog([&](wxWindow* owner) {
    SleepDialog dialog(owner, timeout_);
    if (dialog.ShowModal() != wxID_OK) return false;
    timeout_ = dialog.timeout();
    return true;
  });
}

}  // namespace kestrum
